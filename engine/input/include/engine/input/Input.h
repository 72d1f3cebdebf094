#pragma once

#include "engine/input/Key.h"

#include <array>
#include <cstddef>
#include <glm/vec2.hpp>
#include <optional>
#include <string_view>
#include <vector>

union SDL_Event;

namespace engine::input {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// Game-controller buttons, in the positions of SDL's game-controller layer (A is the bottom face
/// button whatever the pad prints on it).
// clang-format off
enum class PadButton {
    A, B, X, Y, Back, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight,
};
// clang-format on
inline constexpr std::size_t k_PadButtonCount = static_cast<std::size_t>(PadButton::DpadRight) + 1;
/// Sticks in [-1, 1] with x right and y up positive; triggers in [0, 1].
enum class PadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };
inline constexpr std::size_t k_PadAxisCount = static_cast<std::size_t>(PadAxis::RightTrigger) + 1;
/// The spelling of the enumerator ("A", "Start", "DpadUp", "LeftX"); nothing for other text.
std::optional<PadButton> PadButtonFromName(std::string_view name);
std::optional<PadAxis> PadAxisFromName(std::string_view name);
/// The spelling `PadButtonFromName` / `PadAxisFromName` reads back.
std::string_view PadButtonName(PadButton button);
std::string_view PadAxisName(PadAxis axis);
/// Mouse buttons by name: "Left" 0, "Right" 1, "Middle" 2, "Back" 3, "Forward" 4 (the numbers
/// `Input` uses); nothing for other text, and an empty name for other numbers.
std::optional<int> MouseButtonFromName(std::string_view name);
std::string_view MouseButtonName(int button);

class InputRecorder;

/// What the operating system tells a mobile app about its life (SDL's SDL_APP_* events): it goes
/// to the background (the "will" and "did" events alike), comes back to the foreground, is short
/// of memory, or is about to be ended.
enum class AppEvent { Background, Foreground, LowMemory, Terminating };
/// "background", "foreground", "lowMemory", "terminating"; nothing for other text.
std::optional<AppEvent> AppEventFromName(std::string_view name);

/// What the player used last: the HUD shows touch controls for touch and key hints otherwise.
enum class InputDevice { KeyboardMouse, Touch, Gamepad };

/// One finger on the screen as seen in the current frame.
struct Touch {
    /// Small id, unique among the touches still down; freed once a touch is gone. Within the one frame
    /// that reports a touch's end, a new touch may already reuse its id.
    int fingerId = 0;
    /// Pixels, origin bottom-left, y up.
    glm::vec2 position{0.0f};
    /// Pixels moved since the previous frame (since the touch's start on its Began frame).
    glm::vec2 deltaPosition{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

/// Keyboard, mouse and touch state for one run, refreshed once per frame.
///
/// Frame protocol: `BeginFrame()` first, then `HandleEvent` for every SDL event of the frame and any
/// `Inject*` calls (scripts, the autopilot, tests); everything read afterwards describes this frame.
/// Injection has exactly the effect of the matching device event.
///
/// Edges are never lost: a key, mouse button or touch that goes down and up within one frame reads
/// as down (and held) in that frame and as up (or Ended) in the next.
///
/// Touches: a touch is Began in its first frame, Moved in a frame it moved in, Stationary in a frame it
/// did not, and Ended or Canceled in exactly one frame, after which it is gone. On the desktop the
/// mouse's left button acts as the touch fingerId 0 while no real touch is on the screen; a real touch
/// arriving while that mouse touch is held cancels it.
class Input {
public:
    /// Number of mouse buttons tracked: 0 left, 1 right, 2 middle, 3 and 4 the side buttons.
    static constexpr int k_MouseButtonCount = 5;

    /// The run's input, or null before the runtime installs one.
    static Input* Current();
    static void SetCurrent(Input* input);

    /// Starts a frame: touches age (Began/Moved become Stationary, Ended/Canceled ones are removed, ends
    /// held back from the last frame are reported), down/up flags and the mouse delta and wheel are cleared.
    void BeginFrame();
    /// Applies one SDL event: keyboard, mouse, finger, window focus and app lifecycle events (see
    /// `InjectAppEvent`); others are ignored.
    /// Key repeats are ignored. Mouse events that SDL makes up from touches update the mouse but never
    /// the mouse touch, and touches it makes up from the mouse are ignored. Losing window focus
    /// releases everything (see `ReleaseAll`).
    void HandleEvent(const SDL_Event& event);

    void InjectKey(Key key, bool down);
    /// The pointer moved to `position` (pixels, bottom-left origin).
    void InjectMouseMove(glm::vec2 position);
    /// The mouse moved by `delta` pixels (x right, y up). While the pointer is captured its position
    /// stays where it is (only the movement counts); otherwise the same as moving to position + delta.
    void InjectMouseMotion(glm::vec2 delta);
    /// A captured pointer is held by the window and hidden: the mouse's movement still counts, but
    /// the left button no longer acts as the mouse touch (capturing cancels one that is held), so
    /// nothing on screen is pressed through it. Set by the runtime from the touch controls.
    void SetPointerCaptured(bool captured);
    bool PointerCaptured() const { return m_pointerCaptured; }
    /// Button `button` (0 left, 1 right, 2 middle, 3-4 side) went down or up; other numbers are ignored.
    void InjectMouseButton(int button, bool down);
    /// Wheel turned by `delta` notches (y > 0 away from the user, x > 0 to the right).
    void InjectMouseWheel(glm::vec2 delta);
    /// A real touch event for `fingerId` at `position` (pixels, bottom-left origin). `phase` is Began,
    /// Moved, Ended or Canceled; Stationary is a no-op. Began for a finger already down moves it; Moved,
    /// Ended and Canceled for a finger that is not down are ignored.
    void InjectTouch(int fingerId, glm::vec2 position, TouchPhase phase);
    /// A game-controller button went down or up (any connected pad; the first pad seen drives it).
    void InjectPadButton(PadButton button, bool down);
    /// A stick or trigger moved to `value` (sticks y up positive; clamped to the axis' range).
    void InjectPadAxis(PadAxis axis, float value);
    /// A pad was plugged in (true) or the last one went away (false: its buttons are released and
    /// its axes centred).
    void InjectPadConnected(bool connected);
    /// Releases every key and mouse button (reported up) and cancels every touch, as when the window
    /// loses focus and the matching up events will never arrive.
    void ReleaseAll();
    /// The game's window gained or lost the input focus (the game went to the background and came
    /// back). Runs without a window have the focus until something injects otherwise.
    void InjectFocus(bool focused);
    bool HasFocus() const { return m_focused; }
    /// The app went to the background (Background) or came back (Foreground), ran short of memory or
    /// is being ended. Going to the background releases everything and loses the focus, coming back
    /// regains it; unlike a window's focus, `FocusChanged` reads true in this same frame, because a
    /// phone may run no further frame before the app is suspended or ended. A second Background
    /// (SDL sends "will" and "did") or Foreground in a row changes nothing.
    void InjectAppEvent(AppEvent event);
    /// In the background: between a Background and the next Foreground.
    bool InBackground() const { return m_inBackground; }
    /// This frame's app events, each at most once, in the order they first came.
    bool AppEventThisFrame(AppEvent event) const {
        return (m_appEvents & (1u << static_cast<unsigned>(event))) != 0;
    }
    /// True in the frame after the one in which the focus changed (device events arrive after the
    /// frame's game code has read its input).
    bool FocusChanged() const { return m_focusChanged; }

    /// Touches of this frame, in the order they began.
    int TouchCount() const { return static_cast<int>(m_touches.size()); }
    /// `index` in [0, TouchCount()). The reference is valid until the next event, injection or BeginFrame.
    const Touch& GetTouch(int index) const;
    /// The touch of this frame with `fingerId` (the live one if an ending one shares the id), or null.
    const Touch* FindTouch(int fingerId) const;
    /// The smallest finger id no touch of this frame uses; what a new real touch would get.
    int UnusedFingerId() const;

    /// Pixels, origin bottom-left; (0, 0) until the mouse is first seen.
    glm::vec2 MousePosition() const { return m_mousePosition; }
    /// Pixels the mouse moved during this frame.
    glm::vec2 MouseDelta() const { return m_mouseDelta; }
    /// Wheel notches turned during this frame.
    glm::vec2 MouseScrollDelta() const { return m_mouseWheel; }
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;

    bool PadConnected() const { return m_padCount > 0; }
    bool GetPadButton(PadButton b) const { return m_padButtons[static_cast<std::size_t>(b)].held; }
    bool GetPadButtonDown(PadButton b) const { return m_padButtons[static_cast<std::size_t>(b)].down; }
    bool GetPadButtonUp(PadButton b) const { return m_padButtons[static_cast<std::size_t>(b)].up; }
    float GetPadAxis(PadAxis a) const { return m_padAxes[static_cast<std::size_t>(a)]; }
    /// The kind of device of the latest press, touch or pad movement; keyboard and mouse at start.
    InputDevice LastDevice() const { return m_lastDevice; }

    /// Tells `recorder` (null: nobody) of every injection and device event from now on, as the
    /// matching `InputRecorder` call. The runtime sets it only for the input step of a frame.
    void SetRecorder(InputRecorder* recorder) { m_recorder = recorder; }

    bool GetKey(Key key) const { return m_keys[Index(key)].held; }
    bool GetKeyDown(Key key) const { return m_keys[Index(key)].down; }
    bool GetKeyUp(Key key) const { return m_keys[Index(key)].up; }
    /// Same as the free function `engine::input::KeyFromName`.
    static std::optional<Key> KeyFromName(std::string_view name) { return input::KeyFromName(name); }

private:
    struct Switch {
        bool held = false;
        bool down = false;           ///< Went down this frame.
        bool up = false;             ///< Went up this frame.
        bool releasePending = false; ///< Released in the frame it went down: goes up next frame.
    };
    struct TouchRecord {
        Touch touch;
        bool fromMouse = false;
        std::optional<TouchPhase> pendingEnd; ///< Ended in its Began frame: reported next frame.
        glm::vec2 framePosition{0.0f};        ///< Position at the start of this frame.
    };

    static std::size_t Index(Key key) { return static_cast<std::size_t>(key); }
    static void Press(Switch& s, bool down);
    static void Age(Switch& s);

    void MoveMouse(glm::vec2 position);
    void PressMouse(int button, bool down, bool drivesTouch);
    void BeginTouch(int fingerId, glm::vec2 position, bool fromMouse);
    static void MoveTouch(TouchRecord& record, glm::vec2 position);
    static void EndTouch(TouchRecord& record, glm::vec2 position, TouchPhase phase);
    TouchRecord* LiveTouch(int fingerId, bool fromMouse);
    bool HasLiveRealTouch() const;
    void HandleFinger(const SDL_Event& event);

    void HandlePadEvent(const SDL_Event& event);

    std::array<Switch, k_KeyCount> m_keys{};
    std::array<Switch, k_PadButtonCount> m_padButtons{};
    std::array<float, k_PadAxisCount> m_padAxes{};
    int m_padCount = 0;
    /// SDL's open game controllers by joystick instance id (void* keeps SDL out of this header).
    std::vector<std::pair<int, void*>> m_pads;
    InputDevice m_lastDevice = InputDevice::KeyboardMouse;
    std::array<Switch, k_MouseButtonCount> m_mouseButtons{};
    glm::vec2 m_mousePosition{0.0f};
    glm::vec2 m_mouseDelta{0.0f};
    glm::vec2 m_mouseWheel{0.0f};
    bool m_mouseSeen = false;
    bool m_pointerCaptured = false;
    bool m_focused = true;
    bool m_focusChanged = false;
    bool m_focusChangePending = false;
    bool m_inBackground = false;
    unsigned m_appEvents = 0; ///< bit per AppEvent seen this frame
    std::vector<TouchRecord> m_touches;
    /// SDL's (device, finger) ids to the small finger ids handed out, for fingers still down.
    struct FingerMapping {
        long long device;
        long long finger;
        int fingerId;
    };
    std::vector<FingerMapping> m_fingerIds;
    InputRecorder* m_recorder = nullptr;
};

} // namespace engine::input
