// The autopilot's touch-only play: what a bot asks of the touch controls reaches the game only as
// fingers on the on-screen controls of the real HUD, on the phone layout.
#include "GameRuntime.h"
#include "engine/core/Screen.h"
#include "engine/io/Log.h"
#include "game/autopilot/TouchPilot.h"

#include <gtest/gtest.h>

namespace {

using engine::input::TouchControls;

/// A bot that holds whatever the test sets.
class AskingBot final : public engine::input::InputDriver {
public:
    void Feed(engine::input::Input&, TouchControls& controls, double) override {
        controls.SetAxis(TouchControls::k_Horizontal, move.x);
        controls.SetAxis(TouchControls::k_Vertical, move.y);
        controls.SetAxis(TouchControls::k_MouseX, look.x);
        controls.SetAxis(TouchControls::k_MouseY, look.y);
        controls.SetButton(TouchControls::k_Run, run);
    }
    engine::math::Vector2 move{0.0f};
    engine::math::Vector2 look{0.0f};
    bool run = false;
};

class TouchPlay : public ::testing::Test {
protected:
    TouchPlay() {
        engine::RuntimeConfig config;
        config.prefs = {{"Activity", 1}};
        rt = std::make_unique<test::GameRuntime>(VELMORA_CONTENT, config);
        engine::Screen::Set(2400, 1080, 400.0f);
        auto bot = std::make_unique<AskingBot>();
        asked = bot.get();
        pilot = std::make_unique<game::TouchPilot>(std::move(bot));
        ok = (*rt)->GetSceneManager().LoadSceneNow("Gameplay");
        (*rt)->AddInputDriver(pilot.get());
    }
    ~TouchPlay() override { engine::Screen::Set(1280, 720, 96.0f); }

    const TouchControls& Controls() { return (*rt)->GetTouchControls(); }
    int Fingers() { return (*rt)->GetInput().TouchCount(); }

    engine::io::LogCapture log;
    std::unique_ptr<test::GameRuntime> rt;
    AskingBot* asked = nullptr;
    std::unique_ptr<game::TouchPilot> pilot;
    bool ok = false;
};

TEST_F(TouchPlay, StickCameraAndButtonsAreWorkedByFingersOnly) {
    ASSERT_TRUE(ok);
    rt->StepSeconds(4.0f); // past the level's fade-in

    asked->move = {0.3f, 0.6f};
    rt->Step();
    EXPECT_NEAR(Controls().GetAxis("Horizontal"), 0.3f, 1e-3f) << "a finger on the stick where it gives that";
    EXPECT_NEAR(Controls().GetAxis("Vertical"), 0.6f, 1e-3f);
    EXPECT_EQ(Fingers(), 1);

    // The camera drag and the stick at once; the drag's landing frame turns nothing.
    asked->look = {2.5f, -1.0f};
    asked->run = true;
    rt->Step();
    EXPECT_EQ(Fingers(), 3);
    EXPECT_TRUE(Controls().GetButtonDown("Run"));
    rt->Step();
    EXPECT_NEAR(Controls().GetAxis("Mouse X"), 2.5f, 1e-3f);
    EXPECT_NEAR(Controls().GetAxis("Mouse Y"), -1.0f, 1e-3f);
    EXPECT_NEAR(Controls().GetAxis("Vertical"), 0.6f, 1e-3f);
    // A long drag lifts and lands again inside the camera area and goes on turning.
    int turning = 0;
    for (int i = 0; i < 120; ++i) {
        rt->Step();
        turning += std::abs(Controls().GetAxis("Mouse X") - 2.5f) < 1e-3f ? 1 : 0;
    }
    EXPECT_GE(turning, 110) << "one still frame a sweep of the camera area";

    asked->move = {0.0f, 0.0f};
    asked->look = {0.0f, 0.0f};
    asked->run = false;
    rt->Step();
    EXPECT_FLOAT_EQ(Controls().GetAxis("Vertical"), 0.0f);
    EXPECT_FALSE(Controls().GetButton("Run"));

    // Nothing reaches the game past the screen: without the stick on it the bot cannot walk.
    rt->World().Find("Canvas/Controls/Stick")->SetActive(false);
    asked->move = {0.0f, 1.0f};
    rt->Step(3);
    EXPECT_FLOAT_EQ(Controls().GetAxis("Vertical"), 0.0f);
    EXPECT_FALSE((*rt)->GetInput().GetKey(engine::input::Key::W));
}

} // namespace
