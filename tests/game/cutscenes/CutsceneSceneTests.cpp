#include "GameRuntime.h"
#include "engine/audio/AudioSource.h"
#include "engine/io/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Layout.h"
#include "game/GameTypes.h"
#include "game/cutscenes/TimelineController.h"
#include "game/cutscenes/TimelineManager.h"
#include "game/minigames/ThrowFishes.h"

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
        // Taken before the opening starts: a hand-over detaches the model from the player, and the
        // path would then no longer find it.
        engine::Transform* model =
            level.Find("Player/Model") ? &level.Find("Player/Model")->GetTransform() : nullptr;
        engine::timeline::PlayableDirector* director = nullptr; // found once its object is shown
        // Steps one frame at a time so the loop ends on the very frame the opening appears, when
        // the director's time is still 0. The limit of 200 frames is 10 s at 0.05 s a frame.
        for (int i = 0; i < 200 && !director; ++i) {
            level.rt->Step(1, dt);
            if (engine::GameObject* go = level.Find("Activities/Level0/Opening"))
                director = go->GetComponent<engine::timeline::PlayableDirector>();
        }
        EXPECT_NE(director, nullptr);
        EXPECT_NEAR(director ? director->Time() : -1.0, 0.0, 1e-9);
        // Adding 0.5 rounds to the nearest whole frame before the cast cuts off the fraction: 360
        // steps at 1/60 s and 120 steps at 0.05 s, both six seconds.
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
    // A null controller marks the cutscene that starts without a Play call. The seconds must
    // outlast what is left of the cutscene after the half second already run.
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
            // A dot product above 0.95 allows about 18 degrees between the two headings.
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
    // Searched from the Game transform because the baby is still hidden at this point.
    engine::Transform* hidden = level.Find("Activities/Level4/Game")->GetTransform().Find("Baby");
    ASSERT_NE(hidden, nullptr);
    engine::GameObject* baby = &hidden->GetGameObject();
    baby->SetActive(true); // as the hatch leaves it
    // Recorded before Play, so both the hover and the landing are measured against the untouched
    // nest position.
    const engine::math::Vector3 rest = baby->GetTransform().Position();
    level.Find("Activities/Level4/PlayHatching")->GetComponent<AS::TimelineController>()->Play();
    level.Run(3.2f); // the middle of its hover
    EXPECT_GT(baby->GetTransform().Position().y, rest.y + 1.0f);
    EXPECT_TRUE(level.Find("Activities/Level4/Game/Nest")->ActiveInHierarchy());
    // Brings the total to 10.2 s after Play, by which time the baby must be down again.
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

// Where `p` falls in the main camera's view at `aspect` (width / height): x and y from -1 to 1
// across it, z below 0 behind the camera.
engine::math::Vector3 InView(const engine::math::Vector3& p, float aspect) {
    const engine::render::Camera* camera = engine::render::Camera::Main();
    if (!camera)
        return {0.0f, 0.0f, -1.0f};
    const glm::vec4 clip = camera->ProjectionMatrix(aspect) * camera->ViewMatrix() * glm::vec4(p, 1.0f);
    return {clip.x / clip.w, clip.y / clip.w, clip.w};
}

// Both fish levels frame the fisherman and the catching dragon from a phone's 16:9 to a 4:3
// window, the fisherman with a margin at the release, so every throw is seen to come from him.
TEST(LevelStaging, TheFishShotFramesTheFishermanAndTheCatcherAtTheThrow) {
    for (const int activity : {2, 8}) {
        SCOPED_TRACE("level " + std::to_string(activity + 1));
        Level level(activity, 1.0f / 30.0f);
        ASSERT_TRUE(level.ok);
        engine::GameObject* start = nullptr;
        for (int i = 0; i < 60 * 30 && !(start && start->ActiveInHierarchy()); ++i) {
            level.rt->Step(1, level.dt);
            start = level.Find("Canvas/FishUI/Start");
        }
        ASSERT_TRUE(start && start->ActiveInHierarchy());
        level.Run(2.0f); // the shot has blended in
        auto* referee = engine::FindObjectOfType<game::ThrowFishes>();
        ASSERT_TRUE(referee && referee->Viking && referee->Dragon);
        referee->ThrowFish();
        const engine::Transform& viking = referee->Viking->GetTransform();
        const engine::Transform& catcher = referee->Dragon->GetTransform();
        level.Run(1.0f);
        for (int frame = 0; frame < 15; ++frame) { // the wind-up and the release
            level.rt->Step(1, level.dt);
            for (const float aspect : {16.0f / 9.0f, 4.0f / 3.0f}) {
                for (const float up : {0.2f, 1.7f}) { // his feet and his head
                    const engine::math::Vector3 v =
                        InView(viking.Position() + engine::math::Vector3(0, up, 0), aspect);
                    EXPECT_GT(v.z, 0.0f);
                    EXPECT_LT(std::abs(v.x), 0.85f)
                        << "the fisherman, aspect " << aspect << ", frame " << frame;
                    EXPECT_LT(std::abs(v.y), 0.9f)
                        << "the fisherman, aspect " << aspect << ", frame " << frame;
                }
                const engine::math::Vector3 c =
                    InView(catcher.Position() + engine::math::Vector3(0, 1.0f, 0), aspect);
                EXPECT_LT(std::abs(c.x), 0.85f) << "the catcher, aspect " << aspect;
                EXPECT_LT(std::abs(c.y), 0.9f) << "the catcher, aspect " << aspect;
            }
        }
    }
}

// The peak course starts on a slope facing the first ring: the camera stands behind the dragon
// in the open, well clear of it, through the start and on the failed panel when time runs out.
TEST(LevelStaging, ThePeakCourseKeepsTheCameraClearOfTheDragonFromTheStartToTheFailedPanel) {
    Level level(6, 1.0f / 30.0f);
    ASSERT_TRUE(level.ok);
    const engine::Transform& player = level.Find("Player")->GetTransform();
    const auto clearance = [&] {
        const engine::render::Camera* camera = engine::render::Camera::Main();
        return camera ? glm::distance(camera->GetTransform().Position(),
                                      player.Position() + engine::math::Vector3(0, 0.9f, 0))
                      : 0.0f;
    };
    for (int second = 1; second <= 10; ++second) {
        level.Run(1.0f);
        EXPECT_GT(clearance(), 6.0f) << second << " s";
        const engine::math::Vector3 look = engine::render::Camera::Main()->GetTransform().Forward();
        EXPECT_GT(glm::dot(glm::normalize(glm::vec2(look.x, look.z)),
                           glm::normalize(glm::vec2(player.Forward().x, player.Forward().z))),
                  0.8f)
            << "the camera looks the way the dragon faces, " << second << " s";
    }
    level.Run(63.0f); // the 70-second countdown has run out
    ASSERT_TRUE(level.Find("Canvas/MissionFailed") &&
                level.Find("Canvas/MissionFailed")->ActiveInHierarchy());
    EXPECT_GT(clearance(), 6.0f) << "on the failed panel";
}

// The festival's lanterns read as lamps from wherever its cameras stand once they are lit: each
// one in the picture is at least 12 px across in a 1280x720 frame, to the end of the pull-out.
TEST(LevelStaging, TheFestivalLanternsAreReadableFromItsCameras) {
    Level level(9, 0.05f);
    ASSERT_TRUE(level.ok);
    level.Run(1.5f);
    level.Find("Activities/Level9/PlayFestival")->GetComponent<AS::TimelineController>()->Play();
    level.Run(9.5f); // the last lantern is lit
    const glm::ivec2 frame(1280, 720);
    float smallest = 1e9f;
    for (int step = 0; step < 20; ++step) {
        level.Run(0.5f);
        const engine::render::Camera* camera = engine::render::Camera::Main();
        ASSERT_NE(camera, nullptr);
        for (int i = 1; i <= 8; ++i) {
            const engine::GameObject* lamp = level.Find(
                ("Activities/Level9/Festival/Lanterns/Lantern" + std::to_string(i) + "/Lamp").c_str());
            ASSERT_NE(lamp, nullptr);
            const engine::math::Vector3 centre = lamp->GetTransform().Position();
            const engine::math::Vector3 at = camera->WorldToScreenPoint(centre, frame);
            if (at.z <= 0.0f || at.x < 0.0f || at.y < 0.0f || at.x > frame.x || at.y > frame.y)
                continue; // out of the picture
            const float radius = lamp->GetTransform().LossyScale().x *
                                 lamp->GetComponent<engine::render::MeshRenderer>()->radius;
            const engine::math::Vector3 edge =
                camera->WorldToScreenPoint(centre + camera->GetTransform().Up() * radius, frame);
            smallest = std::min(smallest, 2.0f * glm::distance(glm::vec2(at), glm::vec2(edge)));
        }
    }
    EXPECT_GT(smallest, 12.0f);
}

} // namespace
