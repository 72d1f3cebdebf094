/*
 * Merges keys, mouse, a game controller and values written by on-screen controls into named axes
 * and buttons, and checks the result. A frame runs in a fixed order: the input begins a frame, the
 * events are injected, and Update then reads the input, so the getters are asked after Update.
 * Sources for an axis are combined by magnitude, while a button is held as long as one of its
 * sources holds it. Table cases build their own input and controls, so that nothing held in one
 * row reaches the next.
 */
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/io/Log.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace engine::input {
namespace {

class TouchControlsTest : public ::testing::Test {
protected:
    // Some tests cause log reports on purpose, so the log is kept off stderr while a test runs.
    void SetUp() override {
        Screen::Set(800, 600, 96.0f);
        io::SetLogToStderr(false);
    }
    // The switch belongs to no fixture object and would stay off for later tests, so it is put
    // back here.
    void TearDown() override { io::SetLogToStderr(true); }

    /// One frame in runtime order: begin, the frame's input, then the controls' update.
    void Frame(const std::function<void()>& events = {}) {
        input.BeginFrame();
        // Calling an empty std::function throws, and a frame without events passes none.
        if (events) {
            events();
        }
        controls.Update(input);
    }

    Input input;
    TouchControls controls;
    // Gathers the logged texts so that a test can compare the exact reports and how many there
    // were.
    io::LogCapture log;
};

TEST_F(TouchControlsTest, KeysMapToStickAxesCombinedAndClamped) {
    // The row with A, LeftArrow and D shows the order of the steps: the keys add up to -1 - 1 + 1
    // = -1, and clamping comes after the sum. Clamping left and right separately first would give
    // 0. W with D gives 1 on both axes, since a diagonal is not shortened.
    struct Case {
        std::vector<Key> keys;
        float horizontal;
        float vertical;
    };
    const std::vector<Case> cases = {
        {{}, 0.0f, 0.0f},
        {{Key::D}, 1.0f, 0.0f},
        {{Key::LeftArrow}, -1.0f, 0.0f},
        {{Key::W}, 0.0f, 1.0f},
        {{Key::DownArrow}, 0.0f, -1.0f},
        {{Key::W, Key::UpArrow}, 0.0f, 1.0f}, // two keys for one direction stay at 1
        {{Key::A, Key::D}, 0.0f, 0.0f},       // opposite keys cancel
        {{Key::A, Key::LeftArrow, Key::D}, -1.0f, 0.0f},
        {{Key::W, Key::D}, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        Input keys;
        TouchControls rig;
        for (Key k : c.keys) {
            keys.InjectKey(k, true);
        }
        rig.Update(keys);
        EXPECT_EQ(rig.GetAxis("Horizontal"), c.horizontal) << c.keys.size() << " keys";
        EXPECT_EQ(rig.GetAxis("Vertical"), c.vertical) << c.keys.size() << " keys";
    }
}

TEST_F(TouchControlsTest, DeviceAndOnScreenAxisMergeByLargerMagnitude) {
    // The two sources are compared and not added: D gives 1 and the screen -0.4, and the result is
    // 1 rather than 0.6. The winner keeps its sign, so A against 0.9 gives -1.
    struct Case {
        std::vector<Key> keys;
        float screen;
        float expected;
    };
    const std::vector<Case> cases = {
        {{}, 0.4f, 0.4f},        {{}, -0.7f, -0.7f}, {{Key::D}, 0.4f, 1.0f}, {{Key::D}, -0.4f, 1.0f},
        {{Key::A}, 0.9f, -1.0f}, {{}, 3.0f, 1.0f}, // on-screen stick values are clamped
        {{}, -3.0f, -1.0f},
    };
    for (const Case& c : cases) {
        Input keys;
        TouchControls rig;
        for (Key k : c.keys) {
            keys.InjectKey(k, true);
        }
        rig.Update(keys);
        // Written after Update and read straight away, so a screen value counts without another
        // Update.
        rig.SetAxis("Horizontal", c.screen);
        EXPECT_EQ(rig.GetAxis("Horizontal"), c.expected) << "screen " << c.screen;
    }
    // An on-screen value stays until it is written again.
    controls.SetAxis("Vertical", 0.5f);
    Frame();
    Frame();
    EXPECT_EQ(controls.GetAxis("Vertical"), 0.5f);
}

TEST_F(TouchControlsTest, ButtonsFromKeysAndScreenHaveEdgesOncePerPress) {
    Frame([&] { input.InjectKey(Key::Space, true); });
    EXPECT_TRUE(controls.GetButtonDown("Jump"));
    EXPECT_TRUE(controls.GetButton("Jump"));

    // A fresh press from a second source is a new down even while the first still holds the button.
    Frame([&] { controls.SetButton("Jump", true); });
    EXPECT_TRUE(controls.GetButtonDown("Jump"));
    // Space is let go while the screen still holds Jump, so there is no release edge. That edge
    // comes when the last source lets go, in the next frame.
    Frame([&] { input.InjectKey(Key::Space, false); });
    EXPECT_FALSE(controls.GetButtonDown("Jump"));
    EXPECT_TRUE(controls.GetButton("Jump")); // still held on screen
    EXPECT_FALSE(controls.GetButtonUp("Jump"));

    Frame([&] { controls.SetButton("Jump", false); });
    EXPECT_TRUE(controls.GetButtonUp("Jump"));
    EXPECT_FALSE(controls.GetButton("Jump"));

    Frame([&] { input.InjectKey(Key::RightShift, true); });
    EXPECT_TRUE(controls.GetButtonDown("Run"));
    // The E key answers both as the button named E and through GetKeyDown, which takes a key and
    // not a name.
    Frame([&] { input.InjectKey(Key::E, true); });
    EXPECT_TRUE(controls.GetButtonDown("E"));
    EXPECT_TRUE(controls.GetKeyDown(Key::E));
    EXPECT_FALSE(controls.GetKeyDown(Key::Q));
}

// The press and the release both come before Update, so comparing just the held state between two
// updates would show no change. The press is reported first and the release in the frame after.
TEST_F(TouchControlsTest, ShortPressesBetweenUpdatesAreNotLost) {
    Frame([&] {
        controls.SetButton("Run", true);
        controls.SetButton("Run", false);
    });
    EXPECT_TRUE(controls.GetButtonDown("Run"));
    Frame();
    EXPECT_TRUE(controls.GetButtonUp("Run"));

    Frame([&] {
        input.InjectKey(Key::Space, true);
        input.InjectKey(Key::Space, false);
    });
    EXPECT_TRUE(controls.GetButtonDown("Jump"));
    // Tapped again while the first tap's release is being reported: a second down.
    Frame([&] {
        // The release of the first tap is due in this frame. The new press must still come through
        // as a down.
        input.InjectKey(Key::Space, true);
        input.InjectKey(Key::Space, false);
    });
    EXPECT_TRUE(controls.GetButtonDown("Jump"));
}

TEST_F(TouchControlsTest, MouseLooksWithRightButtonOrLeftButtonOnEmptyScreen) {
    // Runs one drag with the given button: press at (100, 100), then move in a second frame. It
    // returns both look axes and how the left button read in each frame. The UI flag is set before
    // the press because ownership is decided at that moment.
    const auto drag = [&](int button, bool takenByUi) {
        Input mouse;
        TouchControls rig;
        mouse.InjectMouseMove({100.0f, 100.0f});
        rig.SetPointerTakenByUi(takenByUi);
        mouse.InjectMouseButton(button, true);
        rig.Update(mouse);
        // Read before the next Update, because the down edge lasts for one update.
        const bool pointerDown = rig.GetMouseButtonDown(0);
        mouse.BeginFrame();
        rig.SetPointerTakenByUi(false); // the press keeps the owner it started with
        mouse.InjectMouseMove({110.0f, 95.0f});
        rig.Update(mouse);
        return std::tuple{rig.GetAxis("Mouse X"), rig.GetAxis("Mouse Y"), pointerDown, rig.GetMouseButton(0)};
    };
    // The drag is +10 across and -5 up, which gives 1.0 and -0.5 at the default sensitivity, so a
    // pixel counts 0.1. The right button looks whether or not the UI has the pointer. The left one
    // looks just when the UI did not take its press, and a taken press also hides the button. The
    // middle button does not look.
    EXPECT_EQ(drag(1, false), std::tuple(1.0f, -0.5f, false, false));
    EXPECT_EQ(drag(1, true), std::tuple(1.0f, -0.5f, false, false));
    EXPECT_EQ(drag(0, false), std::tuple(1.0f, -0.5f, true, true));
    EXPECT_EQ(drag(0, true), std::tuple(0.0f, 0.0f, false, false));
    EXPECT_EQ(drag(2, false), std::tuple(0.0f, 0.0f, false, false));

    // Moving without a button does not look; sensitivity scales the deltas.
    controls.SetLookSensitivity(0.5f);
    Frame([&] { input.InjectMouseMove({10.0f, 10.0f}); });
    Frame([&] { input.InjectMouseMove({30.0f, 10.0f}); });
    EXPECT_EQ(controls.GetAxis("Mouse X"), 0.0f);
    Frame([&] {
        input.InjectMouseButton(1, true);
        input.InjectMouseMove({40.0f, 10.0f});
    });
    // The press and the move share a frame, and the move still counts: (40 - 30) * 0.5 = 5.
    EXPECT_EQ(controls.GetAxis("Mouse X"), 5.0f);
}

TEST_F(TouchControlsTest, RigOffSilencesEverySourceUntilSwitchedOnAndHeldButtonsMustBeReleased) {
    controls.SetAxis("Vertical", 0.8f);
    Frame([&] {
        input.InjectKey(Key::D, true);
        input.InjectKey(Key::Space, true);
        input.InjectMouseButton(1, true);
    });
    ASSERT_TRUE(controls.GetButton("Jump"));

    controls.SetRigEnabled(false);
    EXPECT_FALSE(controls.RigEnabled());
    EXPECT_EQ(controls.GetAxis("Horizontal"), 0.0f); // at once, not only after the next update
    // Frames keep running while the controls are off, so Update still follows what is held. Run is
    // pressed here and is still down when the controls come back.
    Frame([&] {
        input.InjectMouseMove({50.0f, 50.0f});
        input.InjectMouseMove({80.0f, 50.0f});
        controls.SetButton("Run", true);
    });
    for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"}) {
        EXPECT_EQ(controls.GetAxis(axis), 0.0f) << axis;
    }
    // Jump was held at the switch-off, yet no release is reported for it, so code that waits for
    // that edge must not count on it here.
    for (const char* button : {"Jump", "Run", "E", "Mouse0"}) {
        EXPECT_FALSE(controls.GetButton(button)) << button;
        EXPECT_FALSE(controls.GetButtonDown(button)) << button;
        EXPECT_FALSE(controls.GetButtonUp(button)) << button;
    }

    controls.SetRigEnabled(true);
    Frame();
    // An axis takes up a held key again at once, as D does here. Held buttons differ: they stay
    // silent until they are let go and pressed again.
    EXPECT_EQ(controls.GetAxis("Horizontal"), 1.0f);
    EXPECT_EQ(controls.GetAxis("Vertical"), 0.8f); // written before the switch-off, kept
    EXPECT_FALSE(controls.GetButton("Jump"));      // Space was held through: not a new press
    EXPECT_FALSE(controls.GetButtonDown("Run"));

    // Release and new press lie in separate frames, so the controls see Space up before it goes
    // down again.
    Frame([&] {
        input.InjectKey(Key::Space, false);
        controls.SetButton("Run", false);
    });
    Frame([&] { input.InjectKey(Key::Space, true); });
    EXPECT_TRUE(controls.GetButtonDown("Jump"));
}

TEST_F(TouchControlsTest, UnknownNamesReadAsNothingAndAreReportedOncePerName) {
    // The name is misspelt on purpose and asked for twice, and the log below holds it once. The
    // same goes for Fire, which is first written and then read.
    EXPECT_EQ(controls.GetAxis("Horizonal"), 0.0f);
    EXPECT_EQ(controls.GetAxis("Horizonal"), 0.0f);
    controls.SetButton("Fire", true);
    Frame();
    EXPECT_FALSE(controls.GetButton("Fire"));
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"touch controls: no axis named 'Horizonal'",
                                                     "touch controls: no button named 'Fire'"}));
}

} // namespace
} // namespace engine::input

namespace engine::input {
namespace {

TEST_F(TouchControlsTest, AReboundActionAnswersToItsNewKeyOnly) {
    // The key table is indexed by Action, so a rebinding replaces one entry and leaves the other
    // actions on their default keys.
    KeyBindings bindings;
    bindings.keys[static_cast<std::size_t>(Action::MoveForward)] = Key::I;
    bindings.keys[static_cast<std::size_t>(Action::Jump)] = Key::J;
    controls.SetBindings(bindings);

    Frame([&] { input.InjectKey(Key::W, true); });
    EXPECT_EQ(controls.GetAxis(TouchControls::k_Vertical), 0.0f);
    Frame([&] { input.InjectKey(Key::I, true); });
    EXPECT_EQ(controls.GetAxis(TouchControls::k_Vertical), 1.0f);
    Frame([&] { input.InjectKey(Key::UpArrow, true); }); // the arrows always move
    EXPECT_EQ(controls.GetAxis(TouchControls::k_Vertical), 1.0f);

    Frame([&] { input.InjectKey(Key::Space, true); });
    EXPECT_FALSE(controls.GetButtonDown(TouchControls::k_Jump));
    Frame([&] { input.InjectKey(Key::J, true); });
    EXPECT_TRUE(controls.GetButtonDown(TouchControls::k_Jump));

    // The reverse lookup follows the table: J now leads to Jump, and Space leads to no action
    // because its entry was replaced. Reserved is asked on the type and does not depend on a
    // table.
    EXPECT_EQ(bindings.ActionOf(Key::J), Action::Jump);
    EXPECT_EQ(bindings.ActionOf(Key::Space), std::nullopt);
    EXPECT_TRUE(KeyBindings::Reserved(Key::Escape));
    EXPECT_FALSE(KeyBindings::Reserved(Key::Q));
}

TEST_F(TouchControlsTest, AGameControllerMovesLooksAndPressesWhileEnabled) {
    Frame([&] {
        input.InjectPadConnected(true);
        input.InjectPadAxis(PadAxis::LeftY, 1.0f);
        input.InjectPadAxis(PadAxis::LeftX, 0.1f); // inside the dead zone
        input.InjectPadAxis(PadAxis::RightX, 1.0f);
        input.InjectPadButton(PadButton::A, true);
        input.InjectPadButton(PadButton::Y, true);
    });
    // A full stick gives the full axis, while 0.1 lies within the dead zone and reads as exactly
    // 0, not as a small drift.
    EXPECT_EQ(controls.GetAxis(TouchControls::k_Vertical), 1.0f);
    EXPECT_EQ(controls.GetAxis(TouchControls::k_Horizontal), 0.0f);
    EXPECT_GT(controls.GetAxis(TouchControls::k_MouseX), 0.0f);
    EXPECT_TRUE(controls.GetButtonDown(TouchControls::k_Jump));
    // No keyboard key was injected. The pad's Y button is reported as the E key, so code that asks
    // for that key also answers to the pad.
    EXPECT_TRUE(controls.GetKeyDown(Key::E));
    EXPECT_EQ(input.LastDevice(), InputDevice::Gamepad);

    controls.SetInvertLookY(true);
    Frame([&] { input.InjectPadAxis(PadAxis::RightY, 1.0f); });
    EXPECT_LT(controls.GetAxis(TouchControls::k_MouseY), 0.0f);

    // The pad's stick and buttons are still held in the input. The controls stop counting them,
    // which shows after the next Update.
    controls.SetGamepadEnabled(false);
    Frame();
    EXPECT_EQ(controls.GetAxis(TouchControls::k_Vertical), 0.0f);
    EXPECT_FALSE(controls.GetButton(TouchControls::k_Jump));

    // Unplugged: everything it held is let go.
    controls.SetGamepadEnabled(true);
    // The pad is allowed again in the same step, so the zero comes from unplugging and not from
    // the switch. Unplugging clears the held state in the input itself, as the last check shows.
    Frame([&] { input.InjectPadConnected(false); });
    EXPECT_EQ(controls.GetAxis(TouchControls::k_Vertical), 0.0f);
    EXPECT_FALSE(input.GetPadButton(PadButton::A));
}

} // namespace
} // namespace engine::input
