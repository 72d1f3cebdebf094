#pragma once

#include "engine/input/Input.h"
#include "engine/input/Key.h"

#include <array>
#include <cstddef>
#include <glm/vec2.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace engine::input {

class Input;
class InputRecorder;

/// The player's actions that keys are bound to, one key each. Fire also answers the left mouse
/// button; Climb and Descend act in flight only.
enum class Action { MoveForward, MoveBack, MoveLeft, MoveRight, Jump, Run, Fly, Fire, Climb, Descend };
inline constexpr std::size_t k_ActionCount = static_cast<std::size_t>(Action::Descend) + 1;
/// "MoveForward", "Jump", ...: the enumerator's spelling.
std::string_view ActionName(Action action);
std::optional<Action> ActionFromName(std::string_view name);

/// One key per action. The arrow keys always move as well and cannot be bound; Escape, Return,
/// Tab and F11/F12 belong to the menus and the window. Two actions share a key only when they
/// never act at the same time: Jump acts on the ground and Climb in flight, so both start on Space.
struct KeyBindings {
    std::array<Key, k_ActionCount> keys{Key::W,         Key::S, Key::A, Key::D,     Key::Space,
                                        Key::LeftShift, Key::E, Key::F, Key::Space, Key::C};

    Key KeyFor(Action action) const { return keys[static_cast<std::size_t>(action)]; }
    /// The action `key` is bound to, if any (the first in declaration order).
    std::optional<Action> ActionOf(Key key) const;
    /// Whether `a` and `b` may be bound to the same key (see above).
    static bool MayShare(Action a, Action b);
    /// The action other than `action` that binding `key` to `action` would clash with, if any.
    std::optional<Action> ClashFor(Action action, Key key) const;
    /// Keys that can never be bound (see above).
    static bool Reserved(Key key);
    bool operator==(const KeyBindings&) const = default;
};

/// One game-controller button per action that has one. The movement actions move on the left
/// stick only and take no button; Start, Back and the d-pad belong to the menus and the pause and
/// cannot be bound. The sharing rule is the keys' (`KeyBindings::MayShare`).
struct PadBindings {
    std::array<std::optional<PadButton>, k_ActionCount> buttons{
        std::nullopt,           std::nullopt, std::nullopt,
        std::nullopt,           PadButton::A, PadButton::X,
        PadButton::Y,           PadButton::B, PadButton::RightShoulder,
        PadButton::LeftShoulder};

    std::optional<PadButton> ButtonFor(Action action) const {
        return buttons[static_cast<std::size_t>(action)];
    }
    /// Whether `action` takes a pad button at all (not the movement actions).
    static bool Bindable(Action action);
    /// The action other than `action` that binding `button` to `action` would clash with, if any.
    std::optional<Action> ClashFor(Action action, PadButton button) const;
    /// Buttons that can never be bound (see above).
    static bool Reserved(PadButton button);
    bool operator==(const PadBindings&) const = default;
};

/// The touch-controls layer: named virtual axes and buttons that the player's controls read, fed by the
/// on-screen controls (stick, camera-drag area, buttons; the UI writes them through `SetAxis` and
/// `SetButton`), by scripts and the autopilot (the same calls), and by the keyboard and mouse.
///
/// Names:
///  - axes "Horizontal" and "Vertical" in [-1, 1]; keyboard: D/Right minus A/Left, W/Up minus S/Down;
///  - axes "Mouse X" and "Mouse Y", camera look rates (right and up positive) from the on-screen look
///    area and the pad's right stick;
///  - buttons "Jump" (Space), "Run" (either Shift), "E" (key E; also read with `GetKeyDown(Key::E)`),
///    "Mouse0", the primary pointer button (left mouse button on empty screen or while the pointer is
///    captured, and the Fire key F; also read with `GetMouseButtonDown(0)`), "Climb" (Space) and
///    "Descend" (C).
/// The mouse does not feed the look axes: it turns the camera by a distance, not at a rate, so its
/// movement is served apart as `MouseLook()`, the pixels moved this frame scaled by the sensitivity,
/// while the right button is held, the left button is held after going down on empty screen (see
/// `SetPointerTakenByUi`), or the pointer is captured (see `RequestPointerCapture`).
/// The keys named are the default bindings (`SetBindings`): a rebound action answers to its new key
/// only. A game controller, while enabled, adds: left stick to "Horizontal"/"Vertical", right stick to
/// "Mouse X"/"Mouse Y", the right trigger to "Mouse0" (fire) and each action's bound pad button
/// (`SetPadBindings`; by default A to "Jump", X to "Run", Y to "E" (take off and land), B to
/// "Mouse0" (fire), the right shoulder to "Climb" and the left shoulder to "Descend").
/// Other names are not part of the rig: reading or writing one logs one error line per name and reads
/// as 0 / up.
///
/// Merging: per axis the device value and the on-screen value are both kept and the one of larger
/// magnitude is read (the device wins a tie); a button is held while any source holds it.
///
/// Rig switch: while the rig is off every axis reads 0 and every button reads up (down and up edges
/// included), the keyboard and mouse mapping too, so a disabled rig is silent on the desktop exactly as
/// on a phone. Values written while it is off are kept for when it comes back on. A key or on-screen
/// button still held when the rig comes back on counts only after it has been released.
///
/// Timing: `Update` once per frame after the frame's input events and the script and driver feeds.
/// Axis reads see the latest `SetAxis` at once; button states and their edges change only in `Update`.
class TouchControls {
public:
    static constexpr std::string_view k_Horizontal = "Horizontal";
    static constexpr std::string_view k_Vertical = "Vertical";
    static constexpr std::string_view k_MouseX = "Mouse X";
    static constexpr std::string_view k_MouseY = "Mouse Y";
    static constexpr std::string_view k_Jump = "Jump";
    static constexpr std::string_view k_Run = "Run";
    static constexpr std::string_view k_E = "E";
    static constexpr std::string_view k_Pointer0 = "Mouse0";
    static constexpr std::string_view k_Climb = "Climb";
    static constexpr std::string_view k_Descend = "Descend";
    /// The mouse sensitivity the game's look distances are designed for (`MouseLook` is the pixels
    /// moved times the sensitivity over this value) and the pad's look rate is scaled by.
    static constexpr float k_DefaultLookSensitivity = 0.1f;

    /// The run's touch controls, or null before the runtime installs them.
    static TouchControls* Current();
    static void SetCurrent(TouchControls* controls);

    /// Whether `name` is one of the rig's axes / buttons.
    static bool HasAxis(std::string_view name);
    static bool HasButton(std::string_view name);

    float GetAxis(std::string_view name) const;
    /// Held as of the last `Update`.
    bool GetButton(std::string_view name) const;
    /// Went down in the last `Update` (a press and release between two updates still counts, and
    /// reads as up in the following one).
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;

    /// Emulated keys: the button named like the key (only "E" exists); false for other keys.
    bool GetKey(Key key) const;
    bool GetKeyDown(Key key) const;
    bool GetKeyUp(Key key) const;
    /// Pointer buttons: 0 is the "Mouse0" button; other numbers read false.
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;

    /// The on-screen value of an axis; it stays until written again (a stick writes 0 when let go, a
    /// look-drag area writes 0 when the drag stops). "Horizontal"/"Vertical" are clamped to [-1, 1];
    /// a value that is not finite is taken as 0.
    void SetAxis(std::string_view name, float value);
    /// The on-screen state of a button; it stays until written again.
    void SetButton(std::string_view name, bool down);

    /// Tells `recorder` (null: nobody) of every `SetAxis` and `SetButton` that changes a value.
    /// The runtime sets it only for the input step of a frame.
    void SetRecorder(InputRecorder* recorder) { m_recorder = recorder; }

    void SetRigEnabled(bool enabled) { m_rigEnabled = enabled; }
    /// Whether the on-screen stick, pads and buttons are drawn and take pointers (on a desktop with
    /// keyboard and mouse they are hidden). The rig itself, keyboard, mouse and pad included, goes on.
    void SetWidgetsShown(bool shown) { m_widgetsShown = shown; }
    bool WidgetsShown() const { return m_widgetsShown; }
    bool RigEnabled() const { return m_rigEnabled; }

    /// Set by the UI every frame: true while the pointer is over or held on a widget. Read when the left
    /// mouse button goes down: a press that starts on a widget belongs to the UI until it is released and
    /// neither looks nor presses "Mouse0"; one that starts on empty screen does both until released.
    void SetPointerTakenByUi(bool taken) { m_pointerTakenByUi = taken; }
    bool PointerTakenByUi() const { return m_pointerTakenByUi; }

    /// Scale of `MouseLook` and of the pad's look rate, relative to `k_DefaultLookSensitivity`;
    /// negative flips the look.
    void SetLookSensitivity(float sensitivity) { m_lookSensitivity = sensitivity; }
    float LookSensitivity() const { return m_lookSensitivity; }

    /// The mouse's look this frame: pixels moved (x right, y up) times `LookSensitivity()` over
    /// `k_DefaultLookSensitivity`, y negated with `InvertLookY`; zero while the mouse is not looking
    /// or the rig is off. The same pixels give the same look whatever the frame time.
    glm::vec2 MouseLook() const { return m_rigEnabled ? m_mouseLook : glm::vec2(0.0f); }

    /// Whether plain mouse movement, with no button held, turns the camera while the pointer may be
    /// captured (on by default).
    void SetLookWithoutButton(bool enabled) { m_lookWithoutButton = enabled; }
    bool LookWithoutButton() const { return m_lookWithoutButton; }
    /// Asks, for the coming frame only, that the pointer be captured: the game's camera asks every
    /// frame the player has it. The next `Update` captures the pointer when the request came, plain
    /// mouse-look is on, the on-screen controls are hidden and the rig is on and the window has the
    /// focus; without a request in a frame the pointer is released again. A captured pointer is
    /// hidden and held by the window, every movement looks and the left button fires, never the UI.
    void RequestPointerCapture() { m_captureRequested = true; }
    bool PointerCaptured() const { return m_captured; }

    /// Look "Mouse Y" and `MouseLook().y` come out negated (mouse and pad alike).
    void SetInvertLookY(bool invert) { m_invertLookY = invert; }
    bool InvertLookY() const { return m_invertLookY; }
    /// Off: the game controller feeds nothing here (menus may still read it from the input layer).
    void SetGamepadEnabled(bool enabled) { m_gamepadEnabled = enabled; }
    bool GamepadEnabled() const { return m_gamepadEnabled; }
    void SetBindings(const KeyBindings& bindings) { m_bindings = bindings; }
    const KeyBindings& Bindings() const { return m_bindings; }
    void SetPadBindings(const PadBindings& bindings) { m_padBindings = bindings; }
    const PadBindings& PadButtons() const { return m_padBindings; }

    /// Once per frame, after the frame's events and feeds: reads the keyboard and mouse from `input`
    /// and computes the buttons' held state and edges.
    void Update(const Input& input);

private:
    static constexpr std::size_t k_AxisCount = 4;
    static constexpr std::size_t k_ButtonCount = 6;

    struct Button {
        bool screenHeld = false;
        bool screenPressed = false; ///< Went down on screen since the last Update.
        bool suppressed = false;    ///< Held across a rig switch-off: ignored until released.
        bool held = false;
        bool down = false;
        bool up = false;
    };

    std::optional<std::size_t> AxisIndex(std::string_view name) const;
    std::optional<std::size_t> ButtonIndex(std::string_view name) const;
    void ReportUnknown(std::string_view kind, std::string_view name) const;
    const Button* FindButton(std::string_view name) const;
    const Button* EmulatedKey(Key key) const;

    std::array<float, k_AxisCount> m_deviceAxes{};
    std::array<float, k_AxisCount> m_screenAxes{};
    std::array<Button, k_ButtonCount> m_buttons{};
    bool m_rigEnabled = true;
    InputRecorder* m_recorder = nullptr;
    bool m_widgetsShown = true;
    bool m_pointerTakenByUi = false;
    bool m_leftPressOnWorld = false; ///< The left button's current press started on empty screen.
    float m_lookSensitivity = k_DefaultLookSensitivity;
    bool m_invertLookY = false;
    bool m_gamepadEnabled = true;
    KeyBindings m_bindings;
    PadBindings m_padBindings;
    bool m_triggerHeld = false;
    glm::vec2 m_mouseLook{0.0f};
    bool m_lookWithoutButton = true;
    bool m_captureRequested = false;
    bool m_captured = false;
    mutable std::set<std::string, std::less<>> m_reported;
};

} // namespace engine::input
