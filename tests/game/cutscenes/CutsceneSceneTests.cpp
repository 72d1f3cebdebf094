#include "GameRuntime.h"
#include "engine/audio/AudioSource.h"
#include "engine/io/Log.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Layout.h"
#include "game/GameTypes.h"
#include "game/cutscenes/TimelineController.h"
#include "game/cutscenes/TimelineManager.h"

#include <gtest/gtest.h>

namespace {

// A level of the real Gameplay scene on a headless runtime.
struct Level {
    explicit Level(int activity, float dt) : dt(dt) {
        engine::RuntimeConfig config;
        config.prefs = {{"Activity", activity}};
        rt = std::make_unique<test::GameRuntime>(VELMORA_CONTENT, config);
        ok = (*rt)->GetSceneManager().LoadSceneNow("Gameplay");
    }
    engine::GameObject* Find(const char* path) { return rt->World().Find(path); }
    void Run(float seconds) { rt->StepSeconds(seconds, dt); }

    float dt;
    engine::io::LogCapture log;
    std::unique_ptr<test::GameRuntime> rt;
    bool ok = false;
};

TEST(CutsceneScenes, TheOpeningShowsTheSameMomentAtAnyFrameTime) {
    struct Pose {
        engine::math::Vector3 model, camera;
        engine::math::Quaternion bone;
    };
    // Six seconds into the opening, counted from the frame it started in.
    auto poseAt = [](float dt) {
        Level level(0, dt);
        EXPECT_TRUE(level.ok);
        engine::Transform* model =
            level.Find("Player/Model") ? &level.Find("Player/Model")->GetTransform() : nullptr;
        engine::timeline::PlayableDirector* director = nullptr; // found once its object is shown
        for (int i = 0; i < 200 && !director; ++i) {
            level.rt->Step(1, dt);
            if (engine::GameObject* go = level.Find("Activities/Level0/Opening"))
                director = go->GetComponent<engine::timeline::PlayableDirector>();
        }
        EXPECT_NE(director, nullptr);
        EXPECT_NEAR(director ? director->Time() : -1.0, 0.0, 1e-9);
        level.rt->Step(static_cast<int>(6.0f / dt + 0.5f), dt);
        EXPECT_NEAR(director->Time(), 6.0, 1e-3);
        return Pose{model->Position(), level.Find("Camera")->GetTransform().Position(),
                    model->Find("Hips/Spine/Chest/LeftWing")->LocalRotation()};
    };
    const Pose a = poseAt(1.0f / 60.0f);
    const Pose b = poseAt(0.05f);
    EXPECT_LT(glm::distance(a.model, b.model), 0.01f);
    EXPECT_LT(glm::distance(a.camera, b.camera), 0.01f);
    EXPECT_LT(engine::math::Angle(a.bone, b.bone), 0.1f);
    EXPECT_GT(a.model.y, 20.0f); // still in the air over the sea
}

TEST(CutsceneScenes, EachCutscenePlaysToItsEndWithoutAProblem) {
    struct Case {
        int activity;
        const char* controller;
        const char* name;
        float seconds;
    } cases[] = {{0, nullptr, "Opening", 21.0f},
                 {4, "Activities/Level4/PlayHatching", "Hatching", 14.0f},
                 {9, "Activities/Level9/PlayFestival", "Festival", 22.0f}};
    for (const Case& c : cases) {
        Level level(c.activity, 0.05f);
        ASSERT_TRUE(level.ok);
        level.Run(1.5f);
        if (c.controller)
            level.Find(c.controller)->GetComponent<AS::TimelineController>()->Play();
        level.Run(0.5f);
        EXPECT_TRUE(AS::TimelineManager::Instance()->IsTimelinePlaying()) << c.name;
        EXPECT_TRUE(level.log.Contains(std::string("Cutscene ") + c.name + " starts")) << c.name;
        level.Run(c.seconds);
        EXPECT_FALSE(AS::TimelineManager::Instance()->IsTimelinePlaying()) << c.name;
        EXPECT_TRUE(level.log.Contains(std::string("Cutscene ") + c.name + " ends")) << c.name;
        EXPECT_EQ(level.log.Count(engine::io::LogLevel::Error), 0u) << c.name;
        // The player's model is back under the player, who stands where the model landed, facing
        // the way it faced (up the street, away from the sea it came from).
        EXPECT_NE(level.Find("Player/Model"), nullptr) << c.name;
        if (c.activity == 0) {
            const engine::Transform& player = level.Find("Player")->GetTransform();
            EXPECT_LT(glm::distance(player.Position(), engine::math::Vector3(569.0f, 4.0f, -503.8f)), 0.5f);
            EXPECT_GT(glm::dot(player.Forward(), glm::normalize(engine::math::Vector3(-7.5f, 0.0f, 6.6f))),
                      0.95f);
        }
    }
}

// The festival is heard over the music player's music, which runs on the music channel through
// every level: nothing in the cutscene starts a second copy of it on an effects source.
TEST(CutsceneScenes, TheFestivalLeavesTheMusicToTheMusicChannel) {
    Level level(9, 0.05f);
    ASSERT_TRUE(level.ok);
    level.Run(1.5f);
    level.Find("Activities/Level9/PlayFestival")->GetComponent<AS::TimelineController>()->Play();
    for (float t = 0.5f; t < 21.0f; t += 2.0f) {
        level.Run(t == 0.5f ? 0.5f : 2.0f);
        for (const engine::audio::AudioSource* source :
             level.rt->World().FindObjectsOfType<engine::audio::AudioSource>())
            EXPECT_FALSE(!source->IsMusic() && source->IsPlaying() && source->ClipName() == "music")
                << source->GetGameObject().GetName() << " at " << t << " s";
    }
}

TEST(CutsceneScenes, TheHatchingFliesTheHatchedBabyOverTheNestItHatchedIn) {
    Level level(4, 0.05f);
    ASSERT_TRUE(level.ok);
    level.Run(1.5f);
    engine::Transform* hidden = level.Find("Activities/Level4/Game")->GetTransform().Find("Baby");
    ASSERT_NE(hidden, nullptr);
    engine::GameObject* baby = &hidden->GetGameObject();
    baby->SetActive(true); // as the hatch leaves it
    const engine::math::Vector3 rest = baby->GetTransform().Position();
    level.Find("Activities/Level4/PlayHatching")->GetComponent<AS::TimelineController>()->Play();
    level.Run(3.2f); // the middle of its hover
    EXPECT_GT(baby->GetTransform().Position().y, rest.y + 1.0f);
    EXPECT_TRUE(level.Find("Activities/Level4/Game/Nest")->ActiveInHierarchy());
    level.Run(7.0f);
    EXPECT_LT(glm::distance(baby->GetTransform().Position(), rest), 0.01f); // landed back in the nest
}

} // namespace

namespace {

// Every level's own canvases sit under the fader and the result panels of the shared HUD canvas,
// and the baby dragon only follows the player once it has hatched (level 5 hatches it).
TEST(LevelStaging, LevelHudsDrawUnderTheFaderAndTheCompanionJoinsAfterTheHatching) {
    for (int activity = 0; activity < 10; ++activity) {
        SCOPED_TRACE("level " + std::to_string(activity + 1));
        Level level(activity, 1.0f / 30.0f);
        ASSERT_TRUE(level.ok);
        level.Run(1.5f);
        engine::GameObject* hud = level.Find("Canvas");
        engine::GameObject* own =
            level.Find(("Activities/Level" + std::to_string(activity) + "/LevelHUD").c_str());
        ASSERT_NE(hud, nullptr);
        ASSERT_NE(own, nullptr);
        ASSERT_NE(level.Find("Canvas/Fader"), nullptr);
        EXPECT_LT(own->GetComponent<engine::ui::Canvas>()->sortingOrder,
                  hud->GetComponent<engine::ui::Canvas>()->sortingOrder);
        // Every other canvas of the level too: the egg's flash is no brighter than the fade.
        engine::GameObject* activityRoot =
            own->GetTransform().Parent() ? &own->GetTransform().Parent()->GetGameObject() : nullptr;
        ASSERT_NE(activityRoot, nullptr);
        for (const engine::ui::Canvas* canvas :
             activityRoot->GetComponentsInChildren<engine::ui::Canvas>(true))
            EXPECT_LT(canvas->sortingOrder, hud->GetComponent<engine::ui::Canvas>()->sortingOrder)
                << canvas->GetGameObject().GetName();
        engine::GameObject* companion = level.rt->World().Find("Companion");
        const bool hatched = activity >= 5;
        EXPECT_EQ(companion && companion->ActiveInHierarchy(), hatched);
    }
}

} // namespace
