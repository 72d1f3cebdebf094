/*
 * Records input while it is fed to Input and TouchControls, turns the recording into an input
 * script and plays that script back. The main test attaches the recorder just for the feeding step
 * of a frame, takes a text snapshot after TouchControls::Update, and compares it with the snapshot
 * of the same frame in the replay. The other tests cover what must stay out of a recording, the
 * exact lookup of frame times, and the refusal to write a file too large to be read again.
 */
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputScript.h"
#include "engine/input/TouchControls.h"
#include "engine/io/Log.h"

#include <SDL.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace engine::input {
namespace {

/// Everything the game can read from the input layer and the touch controls in one frame.
std::string State(const Input& in, const TouchControls& controls) {
    std::ostringstream s;
    // Hex floats print the exact value, so equal strings mean equal numbers. The default six
    // digits would hide a small drift between recording and replay.
    s << std::hexfloat;
    for (std::size_t k = 0; k < k_KeyCount; ++k) {
        const Key key = static_cast<Key>(k);
        // Idle keys are left out to keep a failure readable. The digits are held, down and up:
        // E110 is a key pressed in this frame, E100 one held since an earlier frame.
        if (in.GetKey(key) || in.GetKeyDown(key) || in.GetKeyUp(key))
            s << KeyName(key) << in.GetKey(key) << in.GetKeyDown(key) << in.GetKeyUp(key) << ' ';
    }
    s << "mouse " << in.MousePosition().x << ',' << in.MousePosition().y << " d " << in.MouseDelta().x << ','
      << in.MouseDelta().y << " w " << in.MouseScrollDelta().x << ',' << in.MouseScrollDelta().y << ' ';
    for (int b = 0; b < Input::k_MouseButtonCount; ++b)
        s << in.GetMouseButton(b) << in.GetMouseButtonDown(b) << in.GetMouseButtonUp(b);
    for (int i = 0; i < in.TouchCount(); ++i) {
        const Touch& t = in.GetTouch(i);
        s << " touch " << t.fingerId << ' ' << static_cast<int>(t.phase) << ' ' << t.position.x << ','
          << t.position.y << ' ' << t.deltaPosition.x << ',' << t.deltaPosition.y;
    }
    s << " pad " << in.PadConnected();
    for (std::size_t b = 0; b < k_PadButtonCount; ++b) {
        const PadButton button = static_cast<PadButton>(b);
        s << in.GetPadButton(button) << in.GetPadButtonDown(button) << in.GetPadButtonUp(button);
    }
    for (std::size_t a = 0; a < k_PadAxisCount; ++a)
        s << ' ' << in.GetPadAxis(static_cast<PadAxis>(a));
    s << " focus " << in.HasFocus() << in.FocusChanged() << " device " << static_cast<int>(in.LastDevice());
    // Axes and buttons are compared by these two lists, so one that is not named here can differ
    // unnoticed.
    for (std::string_view axis : {TouchControls::k_Horizontal, TouchControls::k_Vertical,
                                  TouchControls::k_MouseX, TouchControls::k_MouseY})
        s << ' ' << axis << '=' << controls.GetAxis(axis);
    for (std::string_view button :
         {TouchControls::k_Jump, TouchControls::k_Run, TouchControls::k_E, TouchControls::k_Pointer0})
        s << ' ' << button << controls.GetButton(button) << controls.GetButtonDown(button)
          << controls.GetButtonUp(button);
    return s.str();
}

SDL_Event KeyEvent(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    return e;
}

SDL_Event MouseButtonEvent(int x, int y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event MotionEvent(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window, while its mouse events use pixels: 0.25,
// 0.5 on the 800 by 600 screen of these tests is the point 200, 300.
SDL_Event FingerEvent(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event FocusLost() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    return e;
}

struct RecordedFrame {
    float dt;
    std::function<void(Input&, TouchControls&)> feed;
};

class InputRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::Set(800, 600, 96.0f);
        io::SetLogToStderr(false);
    }
    void TearDown() override { io::SetLogToStderr(true); }
    // Lives as long as the test, so an empty log at the end covers the recording, the parsing and
    // the replay.
    io::LogCapture log;
};

// A run's device events and driver writes, recorded, written, read back and replayed at the recorded
// frame times, leave the input layer and the touch controls in the same state in every frame.
TEST_F(InputRecorderTest, AReplayReadsBackEveryFrameAsRecorded) {
    // The last frame feeds nothing, yet it has to come back with its own frame time and the state
    // that earlier frames left.
    const std::vector<RecordedFrame> frames = {
        {1.0f / 60.0f,
         [](Input& in, TouchControls& c) {
             in.HandleEvent(KeyEvent(SDL_SCANCODE_W, true));
             in.HandleEvent(MotionEvent(100, 50));
             c.SetAxis(TouchControls::k_Vertical, 0.4f);
         }},
        {1.0f / 60.0f,
         [](Input& in, TouchControls& c) {
             in.HandleEvent(MouseButtonEvent(120, 60, true));
             in.HandleEvent(MotionEvent(130, 70));
             c.SetAxis(TouchControls::k_Vertical, 0.4f); // the same value again: nothing to write
             c.SetButton(TouchControls::k_Jump, true);
             c.SetButton(TouchControls::k_Jump, false); // pressed and let go within the frame
         }},
        {0.0123f,
         [](Input& in, TouchControls& c) {
             in.HandleEvent(MouseButtonEvent(130, 70, false));
             in.InjectMouseWheel({0.0f, -1.5f});
             in.HandleEvent(KeyEvent(SDL_SCANCODE_SPACE, true));
             in.HandleEvent(KeyEvent(SDL_SCANCODE_SPACE, false)); // a tap inside one frame
             c.SetAxis(TouchControls::k_MouseX, -3.25f);
         }},
        {0.05f,
         [](Input& in, TouchControls&) {
             in.InjectPadConnected(true);
             // A script with a padAxis value outside -1..1 is refused when parsed, so the
             // recording has to hold the clamped 1 and not the 1.2 passed in.
             in.InjectPadAxis(PadAxis::LeftY, 1.2f); // clamped to 1 when it arrives
             in.InjectPadButton(PadButton::A, true);
             in.HandleEvent(FingerEvent(SDL_FINGERDOWN, 11, 0.25f, 0.5f));
         }},
        {0.05f,
         [](Input& in, TouchControls&) {
             in.HandleEvent(FingerEvent(SDL_FINGERMOTION, 11, 0.3f, 0.4f));
             in.InjectTouch(5, {10.0f, 20.0f}, TouchPhase::Began);
         }},
        {1.0f / 30.0f, [](Input& in, TouchControls&) { in.HandleEvent(FocusLost()); }},
        {1.0f / 30.0f,
         [](Input& in, TouchControls&) {
             in.InjectFocus(true);
             in.InjectPadConnected(false);
         }},
        {1.0f / 30.0f, [](Input&, TouchControls&) {}},
    };

    InputRecorder recorder;
    recorder.SetContentVersion("0123456789abcdef");
    recorder.SetScreen(800, 600, 96.0f);
    Input input;
    TouchControls controls;
    std::vector<std::string> recorded;
    double now = 0.0;
    for (const RecordedFrame& frame : frames) {
        // The recorder gets both ends of the frame: its frame time holds from the start, its
        // events belong to the end. The replay adds up the same floats in the same order and so
        // arrives at identical doubles, which the exact frame time lookup depends on.
        const double start = now;
        now += frame.dt;
        input.BeginFrame();
        recorder.BeginFrame(start, frame.dt, now);
        // Attached after BeginFrame and detached before Update, so the recording holds what was
        // fed and not what Update derives from it. The replay runs Update itself and would
        // otherwise get those changes twice.
        input.SetRecorder(&recorder);
        controls.SetRecorder(&recorder);
        frame.feed(input, controls);
        input.SetRecorder(nullptr);
        controls.SetRecorder(nullptr);
        controls.Update(input);
        recorded.push_back(State(input, controls));
    }

    std::vector<std::string> errors;
    // The end time passed here is where the script asks to quit. The last Feed runs at that same
    // time, so the request is seen after the last frame and not before it.
    std::optional<InputScript> script = InputScript::Parse(recorder.Script(now), "replay.json", errors);
    ASSERT_TRUE(script) << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(script->ContentVersion(), "0123456789abcdef");
    ASSERT_TRUE(script->Screen());
    EXPECT_EQ(script->Screen()->width, 800);
    EXPECT_EQ(script->Screen()->height, 600);

    Input replayed;
    TouchControls replayedControls;
    double replayNow = 0.0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Asked with the frame's start, before the time moves on, because the answer is what moves
        // it.
        const std::optional<float> dt = script->FrameTimeAt(replayNow);
        ASSERT_TRUE(dt) << "frame " << i;
        EXPECT_EQ(*dt, frames[i].dt) << "frame " << i;
        EXPECT_FALSE(script->QuitRequested()) << "frame " << i;
        replayNow += *dt;
        replayed.BeginFrame();
        // No widget locator is needed: widgets are looked up for tap events, and these frames hold
        // plain touches.
        script->Feed(replayed, replayedControls, replayNow, nullptr);
        replayedControls.Update(replayed);
        EXPECT_EQ(State(replayed, replayedControls), recorded[i]) << "frame " << i;
    }
    EXPECT_TRUE(script->QuitRequested()) << "the replay ends after the last recorded frame";
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(InputRecorderTest, OnlyTheInputStepIsWrittenDown) {
    InputRecorder recorder;
    Input input;
    TouchControls controls;
    recorder.BeginFrame(0.0, 0.02f, 0.02);
    input.SetRecorder(&recorder);
    controls.SetRecorder(&recorder);
    input.InjectKey(Key::E, true);
    controls.SetAxis(TouchControls::k_Horizontal, 0.0f); // already 0: nothing changes
    controls.SetButton(TouchControls::k_Run, false);     // already up
    // An unknown axis must not be written down: parsing refuses such a name, and one bad event
    // costs the whole script.
    controls.SetAxis("NoSuchAxis", 1.0f);
    input.SetRecorder(nullptr);
    controls.SetRecorder(nullptr);
    input.InjectKey(Key::Q, true);        // the game's own code, after the input step
    EXPECT_EQ(recorder.EventCount(), 2u); // the frame time and E
    const std::string script = recorder.Script(0.02);
    // The search text includes the space after the colon, so it depends on how Script lays out its
    // JSON.
    EXPECT_NE(script.find("\"key\": \"E\""), std::string::npos) << script;
    EXPECT_EQ(script.find("\"Q\""), std::string::npos) << script;
}

TEST_F(InputRecorderTest, FrameTimesHoldFromTheirStartOnExactly) {
    std::vector<std::string> errors;
    auto script = InputScript::Parse(
        R"({"events":[{"t":0.5,"dt":0.01},{"t":1,"dt":0.02},{"t":1,"quit":true}]})", "s.json", errors);
    ASSERT_TRUE(script);
    EXPECT_TRUE(script->HasFrameTimes());
    EXPECT_EQ(script->EventCount(), 1u) << "frame times are not input events";
    EXPECT_FALSE(script->FrameTimeAt(0.4999999)) << "before the first frame time the run chooses";
    EXPECT_EQ(script->FrameTimeAt(0.5), 0.01f);
    EXPECT_EQ(script->FrameTimeAt(0.9999999), 0.01f) << "no slack: the next one starts at 1 exactly";
    EXPECT_EQ(script->FrameTimeAt(1.0), 0.02f);
    EXPECT_EQ(script->FrameTimeAt(50.0), 0.02f);
}

TEST_F(InputRecorderTest, AReplayTooLargeToPlayBackIsNotWritten) {
    InputRecorder recorder;
    recorder.BeginFrame(0.0, 0.02f, 0.02);
    // Calls the recorder directly, alternating press and release. The cap is passed as long as an
    // event takes 34 bytes or more of text on average: 500000 times 34 is 17000000.
    for (int i = 0; i < 500000; ++i)
        recorder.OnKey(Key::Space, i % 2 == 0);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("velmora-replay-" + std::to_string(::getpid()) + ".json");
    std::string error;
    EXPECT_FALSE(recorder.Write(file, 0.02, &error));
    EXPECT_NE(error.find("more than the 16777216 an input script may have"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
} // namespace engine::input
