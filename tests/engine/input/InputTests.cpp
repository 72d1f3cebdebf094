/*
 * Feeds hand-built SDL events and injected input into an Input object and checks what a game would
 * read back from it: keys, mouse, touches, wheel, focus and app state. Time moves in frames:
 * BeginFrame closes the previous frame, the events follow, and the reads after them describe the
 * new frame. Positions go in as SDL gives them, measured from the top left and as fractions for
 * fingers, and come out as pixels from the bottom left. That conversion needs the screen size, so
 * the fixture sets it before each test.
 */
#include "engine/core/Screen.h"
#include "engine/input/Input.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <vector>

namespace engine::input {
namespace {

constexpr int k_Width = 800;
constexpr int k_Height = 600;

// Fills in the scancode but no keycode, so a key is found by its place on the keyboard and not by
// the layout's letter. A nonzero repeat marks the event as auto-repeat of a key already down.
SDL_Event KeyEvent(SDL_Scancode code, bool down, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    return e;
}

// Takes window pixels with y growing downwards, as SDL reports them. The which argument names the
// mouse; SDL_TOUCH_MOUSEID there marks motion that SDL derived from a finger.
SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
}

SDL_Event MouseButton(Uint8 button, bool down, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}

// Takes x and y as fractions of the window with y growing downwards, not pixels. The default
// device only has to differ from SDL_MOUSE_TOUCHID, which marks touches made up from the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

class InputTest : public ::testing::Test {
protected:
    // Screen is set through a static call and not through the Input object, so it is set again for
    // each test and does not depend on what ran before.
    void SetUp() override { Screen::Set(k_Width, k_Height, 96.0f); }

    /// One frame: BeginFrame, then the events.
    void Frame(const std::vector<SDL_Event>& events = {}) {
        // Must come before the events: it ends the one-frame states (down, up, deltas, finished
        // touches), so calling it after them would wipe out what the test wants to read. With no
        // events, a frame just lets the state age.
        input.BeginFrame();
        for (const SDL_Event& e : events) {
            input.HandleEvent(e);
        }
    }

    // Lists phases in touch index order, so comparing against a PhaseList checks the number of
    // touches and their order as well as the phases.
    std::vector<TouchPhase> Phases() const {
        std::vector<TouchPhase> phases;
        for (int i = 0; i < input.TouchCount(); ++i) {
            phases.push_back(input.GetTouch(i).phase);
        }
        return phases;
    }

    Input input;
};

using PhaseList = std::vector<TouchPhase>;

TEST_F(InputTest, KeyPressedAndHeldReadsDownOnceThenHeldThenUp) {
    Frame({KeyEvent(SDL_SCANCODE_SPACE, true)});
    EXPECT_TRUE(input.GetKeyDown(Key::Space));
    EXPECT_TRUE(input.GetKey(Key::Space));

    Frame({KeyEvent(SDL_SCANCODE_SPACE, true, 1)}); // key repeat is not a new press
    EXPECT_FALSE(input.GetKeyDown(Key::Space));
    EXPECT_TRUE(input.GetKey(Key::Space));

    Frame({KeyEvent(SDL_SCANCODE_SPACE, false)});
    // In the release frame the up edge is set while the held state is already false; the two are
    // never both true here.
    EXPECT_TRUE(input.GetKeyUp(Key::Space));
    EXPECT_FALSE(input.GetKey(Key::Space));

    Frame();
    EXPECT_FALSE(input.GetKeyUp(Key::Space));
}

// A press and release between two polls would be invisible if the release were applied at once. It
// is held back instead: frame one reads down and held, frame two reads up.
TEST_F(InputTest, KeyTappedWithinOneFrameReadsDownThatFrameAndUpTheNext) {
    Frame({KeyEvent(SDL_SCANCODE_E, true), KeyEvent(SDL_SCANCODE_E, false)});
    EXPECT_TRUE(input.GetKeyDown(Key::E));
    EXPECT_TRUE(input.GetKey(Key::E));
    EXPECT_FALSE(input.GetKeyUp(Key::E));

    Frame();
    EXPECT_FALSE(input.GetKeyDown(Key::E));
    EXPECT_FALSE(input.GetKey(Key::E));
    EXPECT_TRUE(input.GetKeyUp(Key::E));

    // Tapped again in the frame its delayed release is reported: a second press, not lost.
    Frame({KeyEvent(SDL_SCANCODE_E, true), KeyEvent(SDL_SCANCODE_E, false)});
    EXPECT_TRUE(input.GetKeyDown(Key::E));
}

TEST_F(InputTest, ScancodesMapToKeysAndInjectionMatchesTheDevice) {
    const std::vector<std::pair<SDL_Scancode, Key>> table = {
        {SDL_SCANCODE_A, Key::A},
        {SDL_SCANCODE_Z, Key::Z},
        {SDL_SCANCODE_0, Key::Alpha0},
        {SDL_SCANCODE_1, Key::Alpha1},
        {SDL_SCANCODE_9, Key::Alpha9},
        {SDL_SCANCODE_F1, Key::F1},
        {SDL_SCANCODE_F12, Key::F12},
        {SDL_SCANCODE_LSHIFT, Key::LeftShift},
        {SDL_SCANCODE_RSHIFT, Key::RightShift},
        {SDL_SCANCODE_LCTRL, Key::LeftControl},
        {SDL_SCANCODE_ESCAPE, Key::Escape},
        {SDL_SCANCODE_RETURN, Key::Return},
        {SDL_SCANCODE_TAB, Key::Tab},
        {SDL_SCANCODE_BACKSPACE, Key::Backspace},
        {SDL_SCANCODE_UP, Key::UpArrow},
        {SDL_SCANCODE_DOWN, Key::DownArrow},
        {SDL_SCANCODE_LEFT, Key::LeftArrow},
        {SDL_SCANCODE_RIGHT, Key::RightArrow},
    };
    // Each row gets two new Input objects, so no key carries over from the row before. The edge
    // can be read without a BeginFrame because an event takes effect as soon as it is handled.
    for (const auto& [code, key] : table) {
        Input device;
        device.HandleEvent(KeyEvent(code, true));
        Input injected;
        injected.InjectKey(key, true);
        EXPECT_TRUE(device.GetKeyDown(key)) << KeyName(key);
        EXPECT_TRUE(injected.GetKeyDown(key)) << KeyName(key);
    }
}

TEST_F(InputTest, KeyNamesRoundTripAndUnknownNamesReadAsNothing) {
    // The cast relies on Key values running from 0 to k_KeyCount - 1 without gaps. A key without a
    // name of its own would fail here, since its name could not lead back to it.
    for (std::size_t i = 0; i < k_KeyCount; ++i) {
        const Key key = static_cast<Key>(i);
        EXPECT_EQ(KeyFromName(KeyName(key)), key);
    }
    EXPECT_EQ(Input::KeyFromName("LeftShift"), Key::LeftShift);
    // A name that matches no key gives nullopt and not some default key, so a caller can tell a
    // bad name from a real one.
    EXPECT_EQ(KeyFromName("space"), std::nullopt);
    EXPECT_EQ(KeyFromName(""), std::nullopt);
    EXPECT_EQ(KeyFromName("F13"), std::nullopt);
}

TEST_F(InputTest, MousePositionIsFlippedToBottomLeftAndButtonsAreNumberedLeftRightMiddle) {
    Frame({MouseMotion(100, 50)});
    // The height is 600, so 50 pixels below the top is 600 - 50 = 550 above the bottom.
    EXPECT_EQ(input.MousePosition(), glm::vec2(100.0f, 550.0f));

    Frame({MouseMotion(110, 40), MouseButton(SDL_BUTTON_RIGHT, true, 110, 40)});
    // SDL's y falls from 50 to 40, which is upwards: 550 becomes 560, so the delta is +10 in y as
    // well as in x. The button event repeats the same position and adds nothing.
    EXPECT_EQ(input.MouseDelta(), glm::vec2(10.0f, 10.0f));
    // SDL counts left, middle, right as 1, 2, 3, while Input counts left, right, middle as 0, 1,
    // 2. The numbers have to be mapped, not just lowered by one.
    EXPECT_TRUE(input.GetMouseButtonDown(1));
    EXPECT_FALSE(input.GetMouseButton(0));
    EXPECT_FALSE(input.GetMouseButton(2));

    Frame({MouseButton(SDL_BUTTON_MIDDLE, true, 110, 40)});
    EXPECT_EQ(input.MouseDelta(), glm::vec2(0.0f));
    EXPECT_TRUE(input.GetMouseButtonDown(2));
    EXPECT_TRUE(input.GetMouseButton(1));
    // A button number that does not exist reads as not pressed.
    EXPECT_FALSE(input.GetMouseButton(7));
}

TEST_F(InputTest, MouseLeftButtonIsTouchZeroWithPhasesOverFrames) {
    Frame({MouseMotion(100, 100), MouseButton(SDL_BUTTON_LEFT, true, 100, 100)});
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(100.0f, 500.0f));
    EXPECT_EQ(Phases(), PhaseList{TouchPhase::Began});

    Frame();
    EXPECT_EQ(Phases(), PhaseList{TouchPhase::Stationary});

    Frame({MouseMotion(120, 90)});
    EXPECT_EQ(Phases(), PhaseList{TouchPhase::Moved});
    // From (100, 100) to (120, 90) in SDL's coordinates is (100, 500) to (120, 510) here, hence a
    // delta of (20, 10).
    EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(20.0f, 10.0f));

    Frame();
    EXPECT_EQ(Phases(), PhaseList{TouchPhase::Stationary});
    EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(0.0f));

    // A released touch stays in the list for one frame as Ended, so code that polls once per frame
    // sees the end. The next BeginFrame removes it.
    Frame({MouseButton(SDL_BUTTON_LEFT, false, 120, 90)});
    EXPECT_EQ(Phases(), PhaseList{TouchPhase::Ended});

    Frame();
    EXPECT_EQ(input.TouchCount(), 0);

    // Moving the mouse with no button down is no touch.
    Frame({MouseMotion(10, 10)});
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST_F(InputTest, FingerTouchPhasesOverFramesInPixelsFromBottomLeft) {
    Frame({Finger(SDL_FINGERDOWN, 9001, 0.25f, 0.25f)});
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0); // SDL's large ids become small ones
    // A quarter of 800 is 200; a quarter down from the top is 600 - 150 = 450 from the bottom.
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(200.0f, 450.0f));
    EXPECT_EQ(Phases(), PhaseList{TouchPhase::Began});

    Frame({Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f)});
    ASSERT_EQ(input.TouchCount(), 2);
    // A new finger takes the lowest free id: 0 still belongs to the first finger, so this one gets
    // 1.
    EXPECT_EQ(input.GetTouch(1).fingerId, 1);
    EXPECT_EQ(Phases(), (PhaseList{TouchPhase::Stationary, TouchPhase::Began}));

    Frame({Finger(SDL_FINGERMOTION, 9001, 0.5f, 0.25f), Finger(SDL_FINGERUP, 42, 0.5f, 0.5f)});
    EXPECT_EQ(Phases(), (PhaseList{TouchPhase::Moved, TouchPhase::Ended}));
    // Moving from 0.25 to 0.5 of the width is 0.25 * 800 = 200 pixels. The second finger's release
    // in the same frame leaves this delta untouched.
    EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(200.0f, 0.0f));

    Frame({Finger(SDL_FINGERDOWN, 77, 0.1f, 0.1f)});
    // The ended finger is gone and its id is free again.
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(input.GetTouch(1).fingerId, 1);
    EXPECT_EQ(Phases(), (PhaseList{TouchPhase::Stationary, TouchPhase::Began}));
}

TEST_F(InputTest, TouchBeganAndEndedInOneFrameIsReportedBeganThenEnded) {
    Frame({Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f), Finger(SDL_FINGERMOTION, 5, 0.625f, 0.5f),
           Finger(SDL_FINGERUP, 5, 0.625f, 0.5f)});
    // Down, move and up arrive together, yet the phase stays Began. The position is already the
    // latest one: 0.625 * 800 = 500 and 600 - 0.5 * 600 = 300. The end waits for the next frame.
    EXPECT_EQ(Phases(), PhaseList{TouchPhase::Began});
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(500.0f, 300.0f));

    Frame();
    EXPECT_EQ(Phases(), PhaseList{TouchPhase::Ended});
    Frame();
    EXPECT_EQ(input.TouchCount(), 0);

    // The same for the mouse touch.
    Frame({MouseButton(SDL_BUTTON_LEFT, true, 1, 1), MouseButton(SDL_BUTTON_LEFT, false, 1, 1)});
    EXPECT_EQ(Phases(), PhaseList{TouchPhase::Began});
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    Frame();
    EXPECT_EQ(Phases(), PhaseList{TouchPhase::Ended});
    EXPECT_TRUE(input.GetMouseButtonUp(0));
}

TEST_F(InputTest, RealTouchCancelsTheMouseTouchAndBlocksNewOnes) {
    Frame({MouseButton(SDL_BUTTON_LEFT, true, 10, 10)});
    Frame({Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f)});
    ASSERT_EQ(input.TouchCount(), 2);
    // The mouse touch is cancelled, not ended, so a game does not take it for a finished tap. It
    // keeps its place in the list for this frame, ahead of the finger.
    EXPECT_EQ(Phases(), (PhaseList{TouchPhase::Canceled, TouchPhase::Began}));
    EXPECT_EQ(input.GetTouch(1).fingerId, 1); // 0 is still reported this frame

    // The release and new press come while the finger is down, so no mouse touch starts and the
    // finger is the only touch left.
    Frame({MouseButton(SDL_BUTTON_LEFT, false, 10, 10), MouseButton(SDL_BUTTON_LEFT, true, 10, 10)});
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(Phases(), PhaseList{TouchPhase::Stationary});
    EXPECT_TRUE(input.GetMouseButton(0)); // the mouse itself still works
}

TEST_F(InputTest, CapturingThePointerCancelsTheMouseTouchAndLeavesAFingerAlone) {
    Frame({Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f)});
    input.SetPointerCaptured(true);
    Frame();
    EXPECT_EQ(Phases(), PhaseList{TouchPhase::Stationary}) << "a finger is no pointer";
    input.SetPointerCaptured(false);
    // The finger has to be lifted and its Ended frame has to pass before the second half, because
    // a finger that is down would keep the mouse press from becoming a touch.
    Frame({Finger(SDL_FINGERUP, 3, 0.5f, 0.5f)});
    Frame();
    ASSERT_EQ(input.TouchCount(), 0);

    Frame({MouseButton(SDL_BUTTON_LEFT, true, 10, 10)});
    Frame();
    ASSERT_EQ(Phases(), PhaseList{TouchPhase::Stationary});
    // Capturing cancels the held mouse touch at once; the phase changes without another
    // BeginFrame.
    input.SetPointerCaptured(true);
    EXPECT_EQ(Phases(), PhaseList{TouchPhase::Canceled}) << "the held mouse touch";
}

TEST_F(InputTest, MouseEventsMadeUpFromTouchesMoveTheMouseButAreNoSecondTouch) {
    // SDL sends the made-up mouse press before the finger event.
    Frame({MouseButton(SDL_BUTTON_LEFT, true, 400, 300, SDL_TOUCH_MOUSEID),
           Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f)});
    // A press made up from a finger still counts as mouse button 0, so code that reads only the
    // mouse works on a touch screen. It just does not add a touch beside the finger's own.
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_EQ(input.MousePosition(), glm::vec2(400.0f, 300.0f));
    ASSERT_EQ(input.TouchCount(), 1);

    // Touches made up from the mouse are dropped: the mouse is its own touch already.
    Frame({Finger(SDL_FINGERDOWN, 2, 0.1f, 0.1f, SDL_MOUSE_TOUCHID)});
    // The one touch counted is the finger from the frame before, which is still down.
    EXPECT_EQ(input.TouchCount(), 1);
}

TEST_F(InputTest, InjectedTouchesFollowTheSameRules) {
    input.BeginFrame();
    input.InjectTouch(4, {10.0f, 20.0f}, TouchPhase::Moved); // not down: ignored
    input.InjectTouch(4, {10.0f, 20.0f}, TouchPhase::Began);
    ASSERT_EQ(input.TouchCount(), 1);
    // An injected touch keeps the id its caller gives, unlike an SDL finger, which is given a
    // small one. The caller can ask UnusedFingerId for a free id; with only 4 in use that is 0.
    EXPECT_EQ(input.GetTouch(0).fingerId, 4);
    EXPECT_EQ(input.UnusedFingerId(), 0);

    input.BeginFrame();
    input.InjectTouch(4, {10.0f, 20.0f}, TouchPhase::Moved); // same place: still stationary
    EXPECT_EQ(Phases(), PhaseList{TouchPhase::Stationary});
    input.InjectTouch(4, {10.0f, 20.0f}, TouchPhase::Canceled);
    EXPECT_EQ(Phases(), PhaseList{TouchPhase::Canceled});
    // A cancelled touch can still be found by id until the next BeginFrame; after that FindTouch
    // returns null.
    ASSERT_NE(input.FindTouch(4), nullptr);

    input.BeginFrame();
    EXPECT_EQ(input.TouchCount(), 0);
    EXPECT_EQ(input.FindTouch(4), nullptr);
}

TEST_F(InputTest, LosingFocusReleasesKeysButtonsAndCancelsTouches) {
    Frame({KeyEvent(SDL_SCANCODE_W, true), MouseButton(SDL_BUTTON_RIGHT, true, 0, 0),
           Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f)});
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // No release events are sent here. Input must let go by itself, because a key released while
    // another window has focus may never be reported and would stay held.
    Frame({focus});
    EXPECT_TRUE(input.GetKeyUp(Key::W));
    EXPECT_FALSE(input.GetKey(Key::W));
    EXPECT_TRUE(input.GetMouseButtonUp(1));
    EXPECT_EQ(Phases(), PhaseList{TouchPhase::Canceled});

    // The finger's release arriving later changes nothing.
    Frame({Finger(SDL_FINGERUP, 1, 0.5f, 0.5f)});
    EXPECT_EQ(input.TouchCount(), 0);
}

// A phone may suspend the app right after telling it: the game sees the background, and the lost
// focus, in the same frame, once however many of SDL's "will" and "did" events come.
TEST_F(InputTest, AppLifecycleEventsAreSeenInTheFrameTheyArrive) {
    const auto app = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        return e;
    };
    Frame({KeyEvent(SDL_SCANCODE_W, true), Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f)});
    Frame({app(SDL_APP_WILLENTERBACKGROUND), app(SDL_APP_DIDENTERBACKGROUND)});
    EXPECT_TRUE(input.AppEventThisFrame(AppEvent::Background));
    EXPECT_TRUE(input.InBackground());
    // Entering the background takes the focus away without any window event, with the same
    // releases and cancelled touches as a lost focus.
    EXPECT_TRUE(input.FocusChanged()) << "this frame, not the next";
    EXPECT_FALSE(input.HasFocus());
    EXPECT_TRUE(input.GetKeyUp(Key::W));
    EXPECT_EQ(Phases(), PhaseList{TouchPhase::Canceled});

    Frame({app(SDL_APP_DIDENTERBACKGROUND), app(SDL_APP_LOWMEMORY)});
    EXPECT_FALSE(input.FocusChanged()) << "already in the background";
    EXPECT_FALSE(input.AppEventThisFrame(AppEvent::Background)) << "already there: nothing to report";
    EXPECT_TRUE(input.AppEventThisFrame(AppEvent::LowMemory));

    // Coming to the foreground gives the focus back, again without a window event, and both SDL
    // events together count as one change.
    Frame({app(SDL_APP_WILLENTERFOREGROUND), app(SDL_APP_DIDENTERFOREGROUND)});
    EXPECT_FALSE(input.AppEventThisFrame(AppEvent::Background));
    EXPECT_FALSE(input.AppEventThisFrame(AppEvent::LowMemory));
    EXPECT_TRUE(input.AppEventThisFrame(AppEvent::Foreground));
    EXPECT_TRUE(input.FocusChanged());
    EXPECT_TRUE(input.HasFocus());
    EXPECT_FALSE(input.InBackground());
    Frame();
    EXPECT_FALSE(input.FocusChanged());
    EXPECT_FALSE(input.AppEventThisFrame(AppEvent::Foreground));

    Frame({app(SDL_APP_TERMINATING)});
    EXPECT_TRUE(input.AppEventThisFrame(AppEvent::Terminating));
    // Being told to terminate is only reported; it does not take the focus away.
    EXPECT_TRUE(input.HasFocus());
}

TEST_F(InputTest, WheelNotchesAddUpWithinAFrame) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // Only the precise amount is set, so the wheel has to be read from this field and not from the
    // whole-notch one.
    wheel.wheel.preciseY = 1.0f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_Event flipped = wheel;
    // A flipped wheel has its sign turned round: the same +1 reads as -1.
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    Frame({wheel, wheel});
    EXPECT_EQ(input.MouseScrollDelta(), glm::vec2(0.0f, 2.0f));
    Frame({flipped});
    EXPECT_EQ(input.MouseScrollDelta(), glm::vec2(0.0f, -1.0f));
    Frame();
    // Scroll adds up within one frame only and starts again from zero at the next BeginFrame.
    EXPECT_EQ(input.MouseScrollDelta(), glm::vec2(0.0f));
}

} // namespace
} // namespace engine::input
