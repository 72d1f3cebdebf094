/*
 * Plays the ActivitySandbox scene for levels 0, 1 and 2 and checks the log, the unlock pref and
 * the scene's objects at chosen moments. Each level test goes through one helper that stores the
 * level, loads the scene and advances time, so later steps add to the seconds already played. A
 * separate test runs the content check and expects no errors.
 */
#include "GameTestSupport.h"
#include "engine/scene/SceneManager.h"
#include "game/core/PrefKeys.h"
#include "game/flow/Fading.h"
#include "game/missions/ActivityManager.h"

namespace Prefs = game::Prefs;
using game::PrefKeys::Activity;
using game::PrefKeys::UnlockLevel;

namespace {

class Sandbox : public test::GameTest {
protected:
    // The level is handed over through the Activity pref, so it is stored before the load.
    void Play(int level, float seconds) {
        Prefs::SetInt(Activity, level);
        ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("ActivitySandbox"));
        rt.StepSeconds(seconds);
    }
};

} // namespace

TEST_F(Sandbox, EveryContentFileLoadsCleanly) {
    const auto errors = engine::CheckContent(rt.World(), VELMORA_CONTENT);
    // GoogleTest evaluates the streamed message only on failure, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Sandbox, LevelZeroCompletesAfterItsWiredDelaysAndUnlocksTheNextLevel) {
    Play(0, 2.9f);
    EXPECT_TRUE(log.Contains("FlyAround Activity Start"));
    EXPECT_FALSE(log.Contains("FlyAround Activity Completed"));
    // Now 3.1 s in: completion must fall between 2.9 and 3.1 s.
    rt.StepSeconds(0.2f);
    EXPECT_TRUE(log.Contains("FlyAround Activity Completed"));
    EXPECT_EQ(Prefs::GetInt(UnlockLevel), 1);
    EXPECT_FALSE(log.Contains("GatherTwo Activity Start"));
}

TEST_F(Sandbox, LevelOneCountsTwoTasksThenCompletesAndPlacesThePlayer) {
    Play(1, 1.0f);
    const auto* player = rt.World().Find("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetTransform().Position(), engine::math::Vector3(25, 2, -40));
    rt.StepSeconds(4.1f);
    EXPECT_TRUE(log.Contains("GatherTwo Activity Completed"));
    EXPECT_EQ(rt.World().Find("Canvas/MissionComplete/Reward")->GetComponent<engine::ui::Text>()->text,
              "X250");
    EXPECT_EQ(Prefs::GetInt(UnlockLevel), 0) << "level 1 is not the highest unlocked one";
}

TEST_F(Sandbox, LevelTwoFallsInTheWaterFadesAndFails) {
    // The scene's own fade on load is black for its first second and clear by 2 s; the water's
    // fade starts half a second later, when the activity drops the player in.
    Play(2, 0.6f);
    EXPECT_TRUE(rt.World().Find("Canvas/MissionFailed") != nullptr);
    EXPECT_EQ(rt.World().Find("Player")->GetTransform().Position(),
              rt.World().Find("Markers/Water")->GetTransform().Position())
        << "put back on the level's marker";
    auto* fader = rt.World().Find("Canvas/Fader")->GetComponent<engine::ui::CanvasGroup>();
    // Now 1.3 s in, when the load fade alone would already be clearing.
    rt.StepSeconds(0.7f);
    EXPECT_FLOAT_EQ(fader->alpha, 1.0f) << "the water fade starts from black, after the load fade's";
    EXPECT_TRUE(fader->blocksRaycasts);
    rt.StepSeconds(1.4f);
    EXPECT_FLOAT_EQ(fader->alpha, 0.0f);
    EXPECT_FALSE(fader->blocksRaycasts);
}
