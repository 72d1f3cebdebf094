// The start-up and menu scenes of the game's real content, played headless.
#include "GameTestSupport.h"
#include "engine/audio/AudioSystem.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Clock.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/core/PrefKeys.h"
#include "game/flow/AudioManager.h"
#include "game/flow/GameOptions.h"
#include "game/flow/Menus.h"

#include <algorithm>
#include <set>

namespace Prefs = game::Prefs;

namespace {

// Fixture for tests that run the real scenes through the inherited runtime `rt` and read the
// captured `log`. Widgets are found by their path in the scene's object tree, so renaming an
// object in a scene means changing the paths here.
class MenuScenes : public test::GameTest {
protected:
    // The ASSERT returns from this helper, not from the test: a scene that fails to load marks the
    // test failed, but the test body goes on.
    void Load(const std::string& scene) { ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow(scene)); }
    engine::ui::Button& ButtonAt(const std::string& path) {
        engine::GameObject* go = rt.World().Find(path);
        EXPECT_NE(go, nullptr) << path;
        return *go->GetComponent<engine::ui::Button>();
    }
    // A missing object gives a marker text holding its path, so the failed comparison in the test
    // names what was not found.
    std::string TextAt(const std::string& path) {
        engine::GameObject* go = rt.World().Find(path);
        return go ? go->GetComponent<engine::ui::Text>()->text : "<missing " + path + ">";
    }
    // Searches the manager's list of visited scenes and does not ask which one is current.
    bool Visited(const std::string& scene) {
        const auto& v = rt->GetSceneManager().Visited();
        return std::find(v.begin(), v.end(), scene) != v.end();
    }
};

TEST_F(MenuScenes, TheMainMenuFollowsTheSplashAfterEightSecondsOfGameTime) {
    Load("Splash");
    // 7.9 s stays just short of the eight seconds, and the 0.2 s after it brings the total to 8.1
    // s, just past them.
    rt.StepSeconds(7.9f);
    EXPECT_FALSE(Visited("MainMenu"));
    rt.StepSeconds(0.2f);
    EXPECT_TRUE(Visited("MainMenu"));
    EXPECT_TRUE(log.Contains("MainMenu"));
    EXPECT_FALSE(log.Contains("Analytic Error")); // the splash's analytics component survives
}

TEST_F(MenuScenes, TheMenusCameraCirclesTheIslandSlowlyLookingAtItFromTheSamePlaceEachVisit) {
    // Returns copies, so a reading can still be compared after the camera has moved or its scene
    // has been replaced.
    const auto where = [&] {
        const engine::Transform& t = rt.World().Find("Camera")->GetTransform();
        return std::pair{t.Position(), t.Forward()};
    };
    Load("MainMenu");
    rt.Step();
    const auto [start, startForward] = where();
    // The fields as the scene sets them (the component goes with the scene).
    struct Flyover {
        engine::math::Vector3 centre;
        float radius, height, lookHeight, degreesPerSecond, startAngle;
    };
    const game::IslandFlyover& scene = *rt.World().FindObjectOfType<game::IslandFlyover>();
    const Flyover flyover{scene.centre,     scene.radius,           scene.height,
                          scene.lookHeight, scene.degreesPerSecond, scene.startAngle};
    const engine::math::Vector3 target =
        flyover.centre + engine::math::Vector3(0.0f, flyover.lookHeight, 0.0f);
    // Degrees around the centre, measured from +Z towards +X: a point straight out along +X gives
    // atan2(r, 0), which is 90.
    const auto bearing = [&](const engine::math::Vector3& p) {
        return std::atan2(p.x - flyover.centre.x, p.z - flyover.centre.z) * 180.0f / 3.14159265f;
    };
    rt.StepSeconds(10.0f);
    const auto [later, forward] = where();
    for (const engine::math::Vector3& p : {start, later}) {
        EXPECT_NEAR(std::hypot(p.x - flyover.centre.x, p.z - flyover.centre.z), flyover.radius, 0.5f);
        EXPECT_NEAR(p.y, flyover.centre.y + flyover.height, 0.5f);
    }
    // The dot product of two unit vectors is 1 when they agree; this tolerance allows about 0.8
    // degrees between them.
    EXPECT_NEAR(glm::dot(forward, glm::normalize(target - later)), 1.0f, 1e-4f) << "looks at the island";
    EXPECT_NEAR(glm::dot(startForward, glm::normalize(target - start)), 1.0f, 1e-4f);
    // Ten seconds of game time turn it by ten seconds of its rate.
    EXPECT_NEAR(std::remainder(bearing(later) - bearing(start), 360.0f),
                std::remainder(flyover.degreesPerSecond * 10.0f, 360.0f), 0.2f);
    // Without this a camera standing still would pass the turning check, with a turn of 0 against
    // an expected 0.
    EXPECT_GT(std::abs(flyover.degreesPerSecond), 0.0f);
    EXPECT_LE(std::abs(flyover.degreesPerSecond), 6.0f) << "slow enough to sit behind a menu";
    // Game time, not the wall's: a full-screen panel that holds the game holds the view too.
    engine::Time::SetTimeScale(0.0f);
    rt.StepSeconds(2.0f);
    EXPECT_NEAR(glm::distance(where().first, later), 0.0f, 1e-3f);
    engine::Time::SetTimeScale(1.0f);

    // Goes by way of another scene so that the menu is loaded afresh, with a new camera and
    // component.
    Load("LevelSelection");
    Load("MainMenu");
    rt.Step();
    // Each visit opens on the same picture (a frame's turn at most apart).
    for (const engine::math::Vector3& p : {start, where().first})
        EXPECT_NEAR(std::remainder(bearing(p) - flyover.startAngle, 360.0f), 0.0f, 0.1f);
}

TEST_F(MenuScenes, WithoutAnalyticsTheMenuLogsItsHitThenTheError) {
    Load("MainMenu");
    rt.Step(2);
    const long hit = IndexOf("MainMenu"), error = IndexOf("Analytic Error");
    // Stops here when the hit is missing: an index of -1 with the error at 0 would satisfy the
    // next check.
    ASSERT_GE(hit, 0);
    EXPECT_EQ(error, hit + 1);
}

TEST_F(MenuScenes, TheSoundToggleSaysItsStateAndSoundOffSilencesEveryLaterScene) {
    game::GameOptions::Load(rt.DataDir() / "options.json");
    Load("MainMenu");
    rt.Step(2);
    EXPECT_EQ(TextAt("Canvas/Sound/Label"), "Sound: on");
    ASSERT_TRUE(rt->GetUi().Click(ButtonAt("Canvas/Sound")));
    EXPECT_FLOAT_EQ(engine::audio::AudioSystem::MasterVolume(), 0.0f);
    EXPECT_EQ(TextAt("Canvas/Sound/Label"), "Sound: off");
    // The volume is read through a static call and the label from the scene's own widget, so the
    // two are checked separately across scene changes.
    Load("LevelSelection");
    rt.Step(2);
    EXPECT_FLOAT_EQ(engine::audio::AudioSystem::MasterVolume(), 0.0f);
    Load("MainMenu");
    rt.Step(2);
    EXPECT_EQ(TextAt("Canvas/Sound/Label"), "Sound: off");
    ASSERT_TRUE(rt->GetUi().Click(ButtonAt("Canvas/Sound")));
    EXPECT_FLOAT_EQ(engine::audio::AudioSystem::MasterVolume(), 1.0f);
    game::GameOptions::Load({});
}

TEST_F(MenuScenes, PickingALevelShowsTheBarFillingAndStartsItsActivity) {
    // Set before the first scene loads, as the test closes both panels without waiting out a
    // delay.
    rt->GetSettings().Set("ads.closeDelay", "0");
    Load("Splash"); // the scene table and the save live here
    rt.StepSeconds(8.1f);
    ASSERT_TRUE(rt->GetUi().Click(ButtonAt("Canvas/Play")));
    rt.Step(4);
    ASSERT_TRUE(Visited("LevelSelection"));
    // Leaving the menu shows the in-house panel and picking a level a test interstitial; both
    // hold the game until they are closed.
    ASSERT_TRUE(rt->GetUi().Click(ButtonAt("Big(Clone)/Root/Layer/Panel/Close")));
    ASSERT_TRUE(rt->GetUi().Click(ButtonAt("Canvas/Levels/Level0")));
    EXPECT_EQ(Prefs::GetInt(game::PrefKeys::Activity), 0);
    rt.Step(2);
    ASSERT_TRUE(rt->GetUi().Click(ButtonAt("TestAd/Close")));
    // A set, because the same percentage can stay on the label for several frames.
    std::set<std::string> shown;
    // Ends as soon as the gameplay scene is visited; the limit of 240 frames turns a stuck load
    // into a failed expectation instead of an endless loop.
    for (int frame = 0; frame < 240 && !Visited("Gameplay"); ++frame) {
        rt.Step();
        if (engine::GameObject* loading = rt.World().Find("Canvas/Loading");
            loading && loading->ActiveInHierarchy())
            shown.insert(TextAt("Canvas/Loading/Percent"));
    }
    EXPECT_TRUE(shown.contains("100%"));
    rt.StepSeconds(0.5f);
    EXPECT_TRUE(Visited("Environment"));
    EXPECT_TRUE(log.Contains("Level0 Activity Start"));
}

TEST_F(MenuScenes, CuesOverlapAndTheJinglesReplaceEachOther) {
    Load("MainMenu");
    rt.Step();
    game::AudioManager* audio = game::AudioManager::Instance();
    ASSERT_NE(audio, nullptr);
    audio->buttonClick();
    audio->buttonClick();
    // Two clicks in the same frame count as two one-shots, so the second did not cut off the
    // first.
    EXPECT_EQ(audio->aud_Source->OneShotCount(), 2);
    audio->activityWin();
    // Lets the win jingle run on, so that a time of 0 after the next call shows the lose clip
    // started from its beginning and did not inherit the position.
    rt.StepSeconds(0.3f);
    audio->Failed();
    EXPECT_EQ(audio->aud_Source->Clip(), audio->lose);
    EXPECT_TRUE(audio->aud_Source->IsPlaying());
    EXPECT_NEAR(audio->aud_Source->Time(), 0.0, 1e-6);
}

TEST_F(MenuScenes, EachLoadOfTheMusicSceneAddsAPlayerButOnlyTheFirstPlaysAndTheToggleRestartsIt) {
    Load("Splash");
    rt.Step(2);
    Load("Splash");
    rt.Step(2);
    const auto players = rt.World().FindObjectsOfType<game::AudioScript>();
    // The player of the first load outlives the second load, which is why two are found.
    EXPECT_EQ(players.size(), 2u);
    auto* first = game::AudioScript::Instance()->GetComponent<engine::audio::AudioSource>();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsMusic()) << "the scene puts the music on the music channel";
    // Counts the sources playing across both players, because finding the first one playing would
    // not show that the other is silent.
    int playing = 0;
    for (const game::AudioScript* player : players)
        playing += player->GetComponent<engine::audio::AudioSource>()->IsPlaying() ? 1 : 0;
    EXPECT_EQ(playing, 1) << "two music players at once layer the music";
    // True means sound off here: it stops the music, and false starts it again from 0 instead of
    // resuming.
    game::AudioScript::Instance()->SoundHandle(true);
    EXPECT_FALSE(first->IsPlaying());
    game::AudioScript::Instance()->SoundHandle(false);
    EXPECT_TRUE(first->IsPlaying());
    EXPECT_NEAR(first->Time(), 0.0, 1e-6);
}

} // namespace
