/*
 * Checks how TouchControls turns keys, mouse, game controller and on-screen widgets into named
 * axes, buttons and look movement. Input gathers the raw state, TouchControls::Update reads it
 * once per frame, and the getters then answer for that frame. On-screen values are written
 * straight into the controls with SetAxis and SetButton. The order within a frame matters:
 * Input::BeginFrame, then the input, then Update. Tests that run a table of cases build a new
 * Input and TouchControls for each row, so nothing held leaks into the next one.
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
    void SetUp() override {
        Screen::Set(800, 600, 96.0f);
        // Unknown names are logged on purpose in these tests, so the output is kept off stderr;
        // the capture below still receives it. The switch outlives the fixture, so TearDown has to
        // turn it back on.
        io::SetLogToStderr(false);
    }
    void TearDown() override { io::SetLogToStderr(true); }

    /// One frame in runtime order: begin, the frame's input, then the controls' update.
    void Frame(const std::function<void()>& events = {}) {
        input.BeginFrame();
        // Calling an empty std::function throws, so a frame without input has to skip the call.
        if (events) {
            events();
        }
        controls.Update(input);
    }

    Input input;
    TouchControls controls;
    io::LogCapture log;
};

TEST_F(TouchControlsTest, KeysMapToStickAxesCombinedAndClamped) {
    struct Case {
        std::vector<Key> keys;
        float horizontal;
        float vertical;
    };
    // Keys are added up first and clamped afterwards. W and the up arrow make 2, clamped to 1; A,
    // left arrow and D make -1 - 1 + 1 = -1. Clamping each direction before adding would give 0
    // for the last one.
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
    struct Case {
        std::vector<Key> keys;
        float screen;
        float expected;
    };
    // The stronger source wins outright; the two are not added. D with -0.4 on screen gives 1, not
    // 0.6, and A with 0.9 gives -1. The screen value is limited to the range -1 to 1.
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
        // Written after Update and read back without another one, so the merge with the on-screen
        // value takes effect at once.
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
    // Up is reported only when the last source lets go. Releasing Space while the screen still
    // holds Jump changes nothing a game can see.
    Frame([&] { input.InjectKey(Key::Space, false); });
    EXPECT_FALSE(controls.GetButtonDown("Jump"));
    EXPECT_TRUE(controls.GetButton("Jump")); // still held on screen
    EXPECT_FALSE(controls.GetButtonUp("Jump"));

    Frame([&] { controls.SetButton("Jump", false); });
    EXPECT_TRUE(controls.GetButtonUp("Jump"));
    EXPECT_FALSE(controls.GetButton("Jump"));

    Frame([&] { input.InjectKey(Key::RightShift, true); });
    EXPECT_TRUE(controls.GetButtonDown("Run"));
    Frame([&] { input.InjectKey(Key::E, true); });
    EXPECT_TRUE(controls.GetButtonDown("E"));
    EXPECT_TRUE(controls.GetKeyDown(Key::E));
    EXPECT_FALSE(controls.GetKeyDown(Key::Q));
}

TEST_F(TouchControlsTest, ShortPressesBetweenUpdatesAreNotLost) {
    // Both calls come before a single Update, so the final state alone would show nothing. The
    // press is remembered: this update reports down and the next one up.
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
        input.InjectKey(Key::Space, true);
        input.InjectKey(Key::Space, false);
    });
    EXPECT_TRUE(controls.GetButtonDown("Jump"));
}

TEST_F(TouchControlsTest, MouseLooksWithRightButtonOrLeftButtonOnEmptyScreen) {
    // Presses one button, moves by (10, -5) in the next frame, and returns the look x and y,
    // whether button 0 went down in the first frame, and whether it is held in the second.
    const auto drag = [&](int button, bool takenByUi) {
        Input mouse;
        TouchControls rig;
        rig.SetWidgetsShown(false);
        mouse.InjectMouseMove({100.0f, 100.0f});
        rig.SetPointerTakenByUi(takenByUi);
        mouse.InjectMouseButton(button, true);
        rig.Update(mouse);
        // Has to be read here, because the down edge is gone after the second Update.
        const bool pointerDown = rig.GetMouseButtonDown(0);
        mouse.BeginFrame();
        rig.SetPointerTakenByUi(false); // the press keeps the owner it started with
        mouse.InjectMouseMove({110.0f, 95.0f});
        rig.Update(mouse);
        return std::tuple{rig.MouseLook().x, rig.MouseLook().y, pointerDown, rig.GetMouseButton(0)};
    };
    // The right button looks wherever the press began. The left button looks and fires only if it
    // began off the UI, and the middle button does neither.
    EXPECT_EQ(drag(1, false), std::tuple(10.0f, -5.0f, false, false));
    EXPECT_EQ(drag(1, true), std::tuple(10.0f, -5.0f, false, false));
    EXPECT_EQ(drag(0, false), std::tuple(10.0f, -5.0f, true, true));
    EXPECT_EQ(drag(0, true), std::tuple(0.0f, 0.0f, false, false));
    EXPECT_EQ(drag(2, false), std::tuple(0.0f, 0.0f, false, false));

    // Moving without a button does not look while the pointer is free; the mouse never feeds the
    // look axes, which are rates; sensitivity scales the pixels relative to the default.
    controls.SetLookSensitivity(0.5f);
    Frame([&] { input.InjectMouseMove({10.0f, 10.0f}); });
    // Twenty pixels of movement with no button held must not turn the view.
    Frame([&] { input.InjectMouseMove({30.0f, 10.0f}); });
    EXPECT_EQ(controls.MouseLook().x, 0.0f);
    Frame([&] {
        input.InjectMouseButton(1, true);
        input.InjectMouseMove({40.0f, 10.0f});
    });
    // Ten pixels read as 50 at sensitivity 0.5, while the drags above read ten as 10. The scale is
    // the setting divided by its default, here a factor of 5.
    EXPECT_EQ(controls.MouseLook().x, 50.0f);
    EXPECT_EQ(controls.GetAxis("Mouse X"), 0.0f);
}

// The pointer is captured only for frames that ask, with plain mouse-look on, the on-screen
// controls hidden and the window focused; captured, every movement looks and the left button
// fires, whatever the UI says it is over, and the mouse touch is gone.
TEST_F(TouchControlsTest, ACapturedPointerLooksWithoutAButtonAndFiresInsteadOfPressingTheUi) {
    struct Case {
        const char* what;
        bool requested, lookWithoutButton, widgetsShown, focused, captured;
    };
    // The first row meets all four conditions and each other row breaks exactly one, so a failure
    // points to the condition that is not being checked.
    for (const Case& c : {Case{"asked", true, true, false, true, true},
                          Case{"not asked this frame", false, true, false, true, false},
                          Case{"plain mouse-look off", true, false, false, true, false},
                          Case{"touch controls shown", true, true, true, true, false},
                          Case{"window in the background", true, true, false, false, false}}) {
        Input mouse;
        TouchControls rig;
        rig.SetWidgetsShown(c.widgetsShown);
        rig.SetLookWithoutButton(c.lookWithoutButton);
        if (!c.focused)
            mouse.InjectFocus(false);
        mouse.InjectMouseMove({100.0f, 100.0f});
        if (c.requested)
            rig.RequestPointerCapture();
        rig.Update(mouse);
        // TouchControls decides about the capture, but Input has to be told, since it is Input
        // that freezes the pointer and drops the mouse touch.
        mouse.SetPointerCaptured(rig.PointerCaptured());
        EXPECT_EQ(rig.PointerCaptured(), c.captured) << c.what;

        mouse.BeginFrame();
        rig.SetPointerTakenByUi(true);
        // Motion is given as a relative step, not a new position, because a captured pointer does
        // not move and would have no new position to report.
        mouse.InjectMouseMotion({30.0f, 12.0f});
        mouse.InjectMouseButton(0, true);
        // The request covers one Update only, so it is made again for this frame; otherwise the
        // capture would end here.
        if (c.requested)
            rig.RequestPointerCapture();
        rig.Update(mouse);
        // Without the capture, the left press belongs to the UI, so the same movement does not
        // look.
        EXPECT_EQ(rig.MouseLook(), c.captured ? glm::vec2(30.0f, 12.0f) : glm::vec2(0.0f)) << c.what;
        EXPECT_EQ(rig.GetMouseButtonDown(0), c.captured) << c.what << ": fires";
        EXPECT_EQ(mouse.TouchCount(), c.captured ? 0 : 1) << c.what << ": no mouse touch for the UI";
        // The free pointer moves from (100, 100) by (30, 12) to (130, 112).
        EXPECT_EQ(mouse.MousePosition(), c.captured ? glm::vec2(100.0f) : glm::vec2(130.0f, 112.0f))
            << c.what << ": a captured pointer stays put";
    }

    // Without a request the next update lets the pointer go.
    Input mouse;
    TouchControls rig;
    rig.SetWidgetsShown(false);
    rig.RequestPointerCapture();
    rig.Update(mouse);
    ASSERT_TRUE(rig.PointerCaptured());
    // No new request since the last Update, so this one ends the capture. Code that stops asking,
    // for example when a menu opens, needs no separate release call.
    rig.Update(mouse);
    EXPECT_FALSE(rig.PointerCaptured());
}

TEST_F(TouchControlsTest, RigOffSilencesEverySourceUntilSwitchedOnAndHeldButtonsMustBeReleased) {
    // Set before the rig is switched off, to show later that the on-screen value is hidden in the
    // meantime and not erased.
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
    // Input keeps arriving while the rig is off: the right button is still held during the move
    // and Run is pressed on screen. None of it may come through.
    Frame([&] {
        input.InjectMouseMove({50.0f, 50.0f});
        input.InjectMouseMove({80.0f, 50.0f});
        controls.SetButton("Run", true);
    });
    for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"}) {
        EXPECT_EQ(controls.GetAxis(axis), 0.0f) << axis;
    }
    for (const char* button : {"Jump", "Run", "E", "Mouse0"}) {
        EXPECT_FALSE(controls.GetButton(button)) << button;
        EXPECT_FALSE(controls.GetButtonDown(button)) << button;
        // Switching off must not look like a release either, or a game would react to a button the
        // player never let go.
        EXPECT_FALSE(controls.GetButtonUp(button)) << button;
    }

    controls.SetRigEnabled(true);
    Frame();
    // Axes come back as soon as the rig is on, because D is still held. Buttons do not: one held
    // through the switch has to be released first, so a key pressed while the rig was off does not
    // trigger an action later.
    EXPECT_EQ(controls.GetAxis("Horizontal"), 1.0f);
    EXPECT_EQ(controls.GetAxis("Vertical"), 0.8f); // written before the switch-off, kept
    EXPECT_FALSE(controls.GetButton("Jump"));      // Space was held through: not a new press
    EXPECT_FALSE(controls.GetButtonDown("Run"));

    // Space and Run are both let go in this frame, which makes the next press of Space count
    // again.
    Frame([&] {
        input.InjectKey(Key::Space, false);
        controls.SetButton("Run", false);
    });
    Frame([&] { input.InjectKey(Key::Space, true); });
    EXPECT_TRUE(controls.GetButtonDown("Jump"));
}

TEST_F(TouchControlsTest, UnknownNamesReadAsNothingAndAreReportedOncePerName) {
    // The misspelling is intended. An unknown axis reads 0 and an unknown button reads false, so a
    // typing error in game code does not stop the game.
    EXPECT_EQ(controls.GetAxis("Horizonal"), 0.0f);
    EXPECT_EQ(controls.GetAxis("Horizonal"), 0.0f);
    controls.SetButton("Fire", true);
    Frame();
    EXPECT_FALSE(controls.GetButton("Fire"));
    // Each name was used twice, Fire once by SetButton and once by GetButton, yet each is logged
    // once. Otherwise a lookup made every frame would fill the log.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"touch controls: no axis named 'Horizonal'",
                                                     "touch controls: no button named 'Fire'"}));
}

// Fire, Climb and Descend: the bound keys and the pad, Jump and Climb sharing Space by design and
// no other pair allowed to share.
TEST_F(TouchControlsTest, FireClimbAndDescendAnswerTheirKeysAndThePad) {
    struct Case {
        const char* what;
        std::function<void(Input&)> press;
        bool jump, fire, climb, descend;
    };
    const std::vector<Case> cases = {
        {"Space", [](Input& in) { in.InjectKey(Key::Space, true); }, true, false, true, false},
        {"F", [](Input& in) { in.InjectKey(Key::F, true); }, false, true, false, false},
        {"C", [](Input& in) { in.InjectKey(Key::C, true); }, false, false, false, true},
        {"pad RB", [](Input& in) { in.InjectPadButton(PadButton::RightShoulder, true); }, false, false, true,
         false},
        {"pad LB", [](Input& in) { in.InjectPadButton(PadButton::LeftShoulder, true); }, false, false, false,
         true},
        {"pad RT", [](Input& in) { in.InjectPadAxis(PadAxis::RightTrigger, 1.0f); }, false, true, false,
         false},
    };
    for (const Case& c : cases) {
        Input keys;
        TouchControls rig;
        keys.InjectPadConnected(true);
        // An update with the pad connected and nothing pressed comes first, so the press in the
        // next frame is a clear change from up to down.
        rig.Update(keys);
        keys.BeginFrame();
        c.press(keys);
        rig.Update(keys);
        EXPECT_EQ(rig.GetButtonDown(TouchControls::k_Jump), c.jump) << c.what;
        // Fire has no button name of its own here; it is read as mouse button 0, so F and the
        // right trigger show up where a left click would.
        EXPECT_EQ(rig.GetMouseButtonDown(0), c.fire) << c.what;
        EXPECT_EQ(rig.GetButtonDown(TouchControls::k_Climb), c.climb) << c.what;
        EXPECT_EQ(rig.GetButtonDown(TouchControls::k_Descend), c.descend) << c.what;
    }

    // ClashFor names the action that already holds a key, or nullopt if the key may be used. Jump
    // and Climb accept each other on Space, but Descend is told about Jump.
    const KeyBindings defaults;
    EXPECT_EQ(defaults.ClashFor(Action::Climb, Key::Space), std::nullopt) << "shared with Jump";
    EXPECT_EQ(defaults.ClashFor(Action::Jump, Key::Space), std::nullopt);
    EXPECT_EQ(defaults.ClashFor(Action::Descend, Key::Space), Action::Jump);
    EXPECT_EQ(defaults.ClashFor(Action::Fire, Key::E), Action::Fly);
    EXPECT_EQ(defaults.ClashFor(Action::Fly, Key::E), std::nullopt) << "its own key";
}

} // namespace
} // namespace engine::input

namespace engine::input {
namespace {

TEST_F(TouchControlsTest, AReboundActionAnswersToItsNewKeyOnly) {
    KeyBindings bindings;
    // The key table is indexed by the action's number. Actions not written here keep their default
    // key.
    bindings.keys[static_cast<std::size_t>(Action::MoveForward)] = Key::I;
    bindings.keys[static_cast<std::size_t>(Action::Jump)] = Key::J;
    controls.SetBindings(bindings);

    Frame([&] { input.InjectKey(Key::W, true); });
    EXPECT_EQ(controls.GetAxis(TouchControls::k_Vertical), 0.0f);
    Frame([&] { input.InjectKey(Key::I, true); });
    EXPECT_EQ(controls.GetAxis(TouchControls::k_Vertical), 1.0f);
    Frame([&] { input.InjectKey(Key::UpArrow, true); }); // the arrows always move
    EXPECT_EQ(controls.GetAxis(TouchControls::k_Vertical), 1.0f);

    // Space no longer means Jump, though it is still bound to Climb.
    Frame([&] { input.InjectKey(Key::Space, true); });
    EXPECT_FALSE(controls.GetButtonDown(TouchControls::k_Jump));
    Frame([&] { input.InjectKey(Key::J, true); });
    EXPECT_TRUE(controls.GetButtonDown(TouchControls::k_Jump));

    // ActionOf looks from key to action. By default Space serves both Jump and Climb; with Jump
    // moved to J, only Climb is left to find.
    EXPECT_EQ(bindings.ActionOf(Key::J), Action::Jump);
    EXPECT_EQ(bindings.ActionOf(Key::Space), Action::Climb) << "Climb still has Space";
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
    EXPECT_EQ(controls.GetAxis(TouchControls::k_Vertical), 1.0f);
    EXPECT_EQ(controls.GetAxis(TouchControls::k_Horizontal), 0.0f);
    EXPECT_EQ(controls.GetAxis(TouchControls::k_MouseX), 1.0f) << "a rate: full tilt is full speed";
    EXPECT_TRUE(controls.GetButtonDown(TouchControls::k_Jump));
    // No key was injected: the pad's Y button answers as E, so game code that asks for the key
    // works with a controller too.
    EXPECT_TRUE(controls.GetKeyDown(Key::E));
    EXPECT_EQ(input.LastDevice(), InputDevice::Gamepad);

    controls.SetInvertLookY(true);
    Frame([&] { input.InjectPadAxis(PadAxis::RightY, 1.0f); });
    // Only the sign is checked. Pushing the stick fully up reads below zero once the look is
    // inverted.
    EXPECT_LT(controls.GetAxis(TouchControls::k_MouseY), 0.0f);

    // The pad stays connected and its stick and buttons are still held in Input. The controls just
    // stop reading them, so the axis falls to 0 and Jump is let go.
    controls.SetGamepadEnabled(false);
    Frame();
    EXPECT_EQ(controls.GetAxis(TouchControls::k_Vertical), 0.0f);
    EXPECT_FALSE(controls.GetButton(TouchControls::k_Jump));

    // Unplugged: everything it held is let go.
    controls.SetGamepadEnabled(true);
    // No event puts the stick back to the centre or releases A. Unplugging has to clear them, or
    // the player would keep walking with no controller attached.
    Frame([&] { input.InjectPadConnected(false); });
    EXPECT_EQ(controls.GetAxis(TouchControls::k_Vertical), 0.0f);
    EXPECT_FALSE(input.GetPadButton(PadButton::A));
}

} // namespace
} // namespace engine::input
