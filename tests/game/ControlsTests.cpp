// The desktop player's hands on the real game: the mouse turns the camera by a fixed distance per
// pixel, Climb and Descend in flight, the Jump key in the fish level, a camera that keeps out of
// the dragon, and a companion that never holds the player.
#include "GameTestSupport.h"
#include "engine/anim/Animator.h"
#include "engine/input/InputDriver.h"
#include "engine/render/Camera.h"
#include "engine/rig/FreeLookCamera.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"
#include "game/autopilot/Hands.h"
#include "game/autopilot/MiniGameBots.h"
#include "game/camera/CameraManager.h"
#include "game/flow/UIManager.h"
#include "game/minigames/ThrowFishes.h"
#include "game/player/CharacterController.h"

#include <cmath>
#include <functional>
#include <utility>

namespace {

using engine::input::Key;
using engine::math::Vector3;

/// Runs `events` inside each frame, where device events arrive.
struct Hands : engine::input::InputDriver {
    std::function<void(engine::input::Input&)> events;
    void Feed(engine::input::Input& input, engine::input::TouchControls&, double) override {
        if (events)
            events(input);
    }
};

class Controls : public test::GameTest {
protected:
    void FreeRoam() {
        rt->AddInputDriver(&hands);
        ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("FreeRoam"));
        rt.StepSeconds(2.5f); // the environment loads and the fade from black is over
        player = rt.World().Find("Player");
        companion = rt.World().Find("Companion");
        orbit = AS::CameraManager::Instance()->MainCamera.front().Get();
        ASSERT_TRUE(player && companion && orbit);
    }
    /// Holds `key` for `seconds` at frame time `dt`.
    void Hold(Key key, float seconds, float dt = 1.0f / 60.0f) {
        hands.events = [key](engine::input::Input& in) { in.InjectKey(key, true); };
        rt.StepSeconds(seconds, dt);
        hands.events = [key](engine::input::Input& in) { in.InjectKey(key, false); };
        rt.Step(1, dt);
        hands.events = {};
    }
    AS::CharacterController& Dragon() const { return *player->GetComponent<AS::CharacterController>(); }
    Vector3 At(const engine::GameObject* go) const { return go->GetTransform().Position(); }

    Hands hands;
    engine::GameObject* player = nullptr;
    engine::GameObject* companion = nullptr;
    engine::rig::FreeLookCamera* orbit = nullptr;
};

float DegreesBetween(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    if (d < -180.0f)
        d += 360.0f;
    return d;
}

// 600 pixels turn the camera a quarter turn however they come: in one flick or a slow drag, at 30
// or 144 frames a second, with the pointer captured (no button) or dragged with the right button.
TEST_F(Controls, SixHundredPixelsOfMouseTurnTheCameraAQuarterTurnAtAnySpeedAndFrameTime) {
    FreeRoam();
    struct Case {
        int frames;
        float dt;
        bool rightButton;
    };
    for (const Case& c :
         {Case{1, 1.0f / 60.0f, false}, Case{60, 1.0f / 60.0f, false}, Case{10, 1.0f / 30.0f, false},
          Case{200, 1.0f / 144.0f, false}, Case{20, 1.0f / 60.0f, true}}) {
        ASSERT_TRUE(rt->GetTouchControls().PointerCaptured()) << "a level captures the pointer";
        rt->GetTouchControls().SetLookWithoutButton(!c.rightButton);
        rt.Step(2, c.dt);
        ASSERT_EQ(rt->GetTouchControls().PointerCaptured(), !c.rightButton);
        const float before = orbit->m_XAxis.Value;
        const float step = 600.0f / static_cast<float>(c.frames);
        hands.events = [&](engine::input::Input& in) {
            if (c.rightButton)
                in.InjectMouseButton(1, true);
            in.InjectMouseMotion({step, 0.0f});
        };
        rt.Step(c.frames, c.dt);
        hands.events = [&](engine::input::Input& in) { in.InjectMouseButton(1, false); };
        rt.Step(1, c.dt);
        hands.events = {};
        EXPECT_NEAR(DegreesBetween(before, orbit->m_XAxis.Value), 90.0f, 0.01f)
            << c.frames << " frames at " << c.dt << (c.rightButton ? " dragged" : " captured");
        rt->GetTouchControls().SetLookWithoutButton(true);
        rt.Step(2, c.dt);
    }
}

// In flight Space climbs and C descends, on top of the level flight the camera gives.
TEST_F(Controls, ClimbAndDescendLiftAndLowerAFlyingDragon) {
    FreeRoam();
    Hold(Key::E, 0.1f);
    rt.StepSeconds(1.0f);
    ASSERT_TRUE(Dragon().Fly());
    const auto rise = [&](Key key) {
        const float from = At(player).y;
        Hold(key, 2.0f);
        return At(player).y - from;
    };
    const float level = rise(Key::F12); // a key nothing is bound to: the camera's own flight
    const float up = rise(Key::Space);
    const float down = rise(Key::C);
    EXPECT_GT(up - level, 15.0f) << "two seconds of climbing";
    EXPECT_LT(down - level, -15.0f) << "two seconds of descending";
    EXPECT_TRUE(Dragon().Fly()) << "Space climbs in flight, it does not land or jump";
}

// Flying backward at the camera faster than its damping follows, zoomed in, the dragon's head
// never comes nearer the camera than the orbit's minimum distance.
TEST_F(Controls, TheCameraKeepsItsDistanceFromTheDragonComingAtIt) {
    FreeRoam();
    Hold(Key::E, 0.1f);
    Hold(Key::Space, 2.0f); // up in the open, clear of the street
    ASSERT_TRUE(Dragon().Fly());
    orbit->zoom = orbit->minZoom;
    orbit->damping = Vector3(1.0f); // a lazy follow, which the dragon outflies
    const float minimum = orbit->obstruction.minDistance;
    ASSERT_GT(minimum, 1.0f);
    const engine::Transform* head = orbit->follow.Get();
    ASSERT_NE(head, nullptr);
    const auto* camera = engine::render::Camera::Main();
    float nearest = 1e9f;
    hands.events = [](engine::input::Input& in) {
        in.InjectKey(Key::S, true);
        in.InjectKey(Key::LeftShift, true);
    };
    for (int frame = 0; frame < 2 * 60; ++frame) {
        rt.Step();
        const Vector3 aim = head->Position() + head->Rotation() * orbit->composer.trackedObjectOffset;
        nearest = std::min(nearest, engine::math::Distance(camera->GetTransform().Position(), aim));
    }
    hands.events = {};
    EXPECT_GE(nearest, minimum - 0.05f);
}

// The companion in the player's way: the player walks through its spot within a second.
TEST_F(Controls, ThePlayerWalksThroughTheCompanionsSpotWithinASecond) {
    FreeRoam();
    const Vector3 from = At(player);
    Vector3 ahead = player->GetTransform().Forward();
    ahead.y = 0.0f;
    ahead = engine::math::Normalized(ahead);
    companion->GetTransform().SetPosition(from + ahead * 1.2f);
    // The dragon walks along its own forward: the camera looks the same way.
    orbit->m_XAxis.Value = std::atan2(ahead.x, ahead.z) * engine::math::k_Rad2Deg;
    rt.Step(2);
    Hold(Key::W, 1.0f);
    EXPECT_GT(engine::math::Dot(At(player) - from, ahead), 1.2f) << "past the companion's spot";
}

// The fish level on a desktop: Return presses Start, the Jump key makes the catching dragon jump
// through the Jump button's own click, and neither key presses anything else.
TEST(ControlsFishLevel, TheJumpKeyJumpsThroughTheJumpButtonAndPressesNothingElse) {
    engine::RuntimeConfig config;
    config.prefs = {{"Activity", 2}};
    test::GameRuntime rt(VELMORA_CONTENT, config);
    engine::io::LogCapture log;
    Hands hands;
    rt->AddInputDriver(&hands);
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Gameplay"));
    const auto shown = [&](const char* path) {
        const engine::GameObject* go = rt.World().Find(path);
        return go && go->ActiveInHierarchy();
    };
    for (int i = 0; i < 60 * 60 && !shown("Canvas/FishUI/Start"); ++i)
        rt.Step();
    ASSERT_TRUE(shown("Canvas/FishUI/Start"));
    rt.StepSeconds(1.5f); // the panel has come in
    game::UIManager* ui = game::UIManager::Instance();
    ASSERT_TRUE(ui && ui->StartBtn && ui->JumpBtn);
    int starts = 0, jumps = 0;
    ui->StartBtn->onClick.AddListener([&] { ++starts; });
    ui->JumpBtn->onClick.AddListener([&] { ++jumps; });
    const auto press = [&](Key key) {
        hands.events = [key](engine::input::Input& in) { in.InjectKey(key, true); };
        rt.Step();
        hands.events = [key](engine::input::Input& in) { in.InjectKey(key, false); };
        rt.Step();
        hands.events = {};
    };
    EXPECT_FALSE(rt->GetTouchControls().WidgetsShown()) << "the keyboard hides the touch buttons";

    press(Key::Return);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(jumps, 0) << "Return starts, it does not jump";
    rt.StepSeconds(0.5f);
    const auto* referee = engine::FindObjectOfType<game::ThrowFishes>();
    ASSERT_TRUE(referee && referee->Dragon);
    press(Key::Space);
    EXPECT_EQ(jumps, 1);
    EXPECT_EQ(starts, 1) << "Space jumps, it does not start the next throw";
    rt.Step(3);
    EXPECT_TRUE(referee->Dragon->GetCurrentAnimatorStateInfo(0).IsName("Jump") ||
                referee->Dragon->IsInTransition(0));
}

// Jump pressed blindly every 0.3 s from Start to the end of the fish level spends each fish's
// chance before the fish comes: nothing is caught and the level is lost.
TEST(ControlsFishLevel, PressingJumpBlindlyAndOftenCatchesNothing) {
    engine::RuntimeConfig config;
    config.prefs = {{"Activity", 2}};
    test::GameRuntime rt(VELMORA_CONTENT, config);
    Hands hands;
    rt->AddInputDriver(&hands);
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Gameplay"));
    const auto shown = [&](const char* path) {
        const engine::GameObject* go = rt.World().Find(path);
        return go && go->ActiveInHierarchy();
    };
    for (int i = 0; i < 60 * 60 && !shown("Canvas/FishUI/Start"); ++i)
        rt.Step();
    rt.StepSeconds(1.5f);
    const auto press = [&](Key key) {
        hands.events = [key](engine::input::Input& in) { in.InjectKey(key, true); };
        rt.Step();
        hands.events = [key](engine::input::Input& in) { in.InjectKey(key, false); };
        rt.Step();
        hands.events = {};
    };
    const auto* referee = engine::FindObjectOfType<game::ThrowFishes>();
    ASSERT_NE(referee, nullptr);
    press(Key::Return);
    for (int i = 0; i < 400 && !shown("Canvas/MissionFailed") && !shown("Canvas/MissionComplete");
         ++i) { // up to 120 s, twice what ten throws take
        press(Key::Space);
        rt.StepSeconds(0.3f - 2.0f / 60.0f);
    }
    EXPECT_TRUE(shown("Canvas/MissionFailed"));
    EXPECT_EQ(referee->totalChances, 0) << "every fish was thrown";
    EXPECT_EQ(referee->FishCount, 0);
}

} // namespace

// Keys are all or nothing: a course a few degrees off a key direction is walked by holding the side
// key for the share of feeds that puts the average on the stick's angle, and the key of the main
// axis only once the stick leans past the eighth of a turn.
TEST(KeyboardHands, HoldTheSideKeyForTheShareThatPutsTheCourseOnTheStickAngle) {
    using engine::input::Key;
    engine::input::TouchControls controls;
    for (const float h : {0.1f, -0.1f}) {
        engine::input::Input input;
        game::bots::Hands hands(game::bots::Device::Keyboard, 0);
        int forward = 0, side = 0, other = 0;
        for (int i = 0; i < 100; ++i) {
            input.BeginFrame();
            hands.Feed(input, controls, i / 60.0);
            hands.Move(h, 0.99f);
            forward += input.GetKey(Key::W) ? 1 : 0;
            side += input.GetKey(h > 0.0f ? Key::D : Key::A) ? 1 : 0;
            other += input.GetKey(h > 0.0f ? Key::A : Key::D) ? 1 : 0;
        }
        EXPECT_EQ(forward, 100) << h;
        EXPECT_EQ(other, 0) << h;
        // atan2(0.1, 0.99) is 5.8 degrees, 0.128 of the 45 to the diagonal.
        EXPECT_NEAR(side, 13, 1) << h;
    }
    for (const auto& [lean, held] : {std::pair{0.38f, false}, std::pair{0.381f, true}}) {
        engine::input::Input input;
        game::bots::Hands hands(game::bots::Device::Keyboard, 0);
        hands.Feed(input, controls, 10.0);
        hands.Move(0.0f, lean);
        EXPECT_EQ(input.GetKey(Key::W), held) << lean;
    }
}

TEST(BotSight, ACanvasIsSeenByNameOnlyWhileItsObjectIsShown) {
    engine::World world;
    EXPECT_FALSE(game::bots::CanvasShown("TestAd"));
    engine::GameObject& holder = world.CreateGameObject("Holder");
    engine::GameObject& ad = holder.CreateChild("TestAd");
    ad.AddComponent<engine::ui::Canvas>();
    world.CreateGameObject("Other").AddComponent<engine::ui::Canvas>();
    EXPECT_TRUE(game::bots::CanvasShown("TestAd"));
    EXPECT_FALSE(game::bots::CanvasShown("TestA"));
    ad.GetComponent<engine::ui::Canvas>()->SetEnabled(false); // a switched-off canvas is still there
    EXPECT_TRUE(game::bots::CanvasShown("TestAd"));
    holder.SetActive(false);
    EXPECT_FALSE(game::bots::CanvasShown("TestAd"));
    EXPECT_EQ(game::bots::CanvasShown("TestAd"), game::bots::Shown("TestAd"));
}
