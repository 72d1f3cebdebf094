/*
 * Merges keyboard, mouse, pad and on-screen controls into one set of named axes and buttons, and
 * holds the rules for binding keys and pad buttons. SetAxis and SetButton store what the screen or
 * a script asks for; Update reads the devices and works out which buttons are held, pressed or
 * released; the getters serve the result. Buttons set after Update therefore show up at the next
 * one, whereas a screen axis is read directly by GetAxis. While the rig is disabled the getters
 * report zero or false.
 */
#include "engine/input/TouchControls.h"

#include "engine/input/Input.h"
#include "engine/input/InputRecorder.h"
#include "engine/io/Log.h"

#include <algorithm>
#include <cmath>

namespace engine::input {
namespace {

// A plain pointer without ownership: it has to be reset before the object it points to is
// destroyed.
TouchControls* s_current = nullptr;

// Indices into the axis table, in the order of the names below.
enum AxisSlot : std::size_t { k_H, k_V, k_LookX, k_LookY };

// The position is also the index into `m_deviceAxes` and `m_screenAxes`.
constexpr std::array<std::string_view, 4> k_AxisNames = {
    TouchControls::k_Horizontal, TouchControls::k_Vertical, TouchControls::k_MouseX, TouchControls::k_MouseY};
// `m_buttons`, ButtonSlot and the `device` list in Update all share this order. Fly is served
// under the name `k_E` and Fire under `k_Pointer0`.
constexpr std::array<std::string_view, 6> k_ButtonNames = {TouchControls::k_Jump,  TouchControls::k_Run,
                                                           TouchControls::k_E,     TouchControls::k_Pointer0,
                                                           TouchControls::k_Climb, TouchControls::k_Descend};
// Indices into the button table, in the order of the names above.
enum ButtonSlot : std::size_t { k_JumpSlot, k_RunSlot, k_FlySlot, k_FireSlot, k_ClimbSlot, k_DescendSlot };

template <std::size_t N>
std::optional<std::size_t> Find(const std::array<std::string_view, N>& names, std::string_view name) {
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - names.begin());
}

// Indexed by the numeric value of Action, so it must follow the order of that enum.
constexpr std::array<std::string_view, k_ActionCount> k_ActionNames = {
    "MoveForward", "MoveBack", "MoveLeft", "MoveRight", "Jump", "Run", "Fly", "Fire", "Climb", "Descend"};

// A stick this close to its centre reads as centred: pads rarely rest exactly at 0.
constexpr float k_StickDeadZone = 0.2f;

// Rescales what lies beyond the dead zone so that the result grows from 0 instead of jumping to
// 0.2. A tilt of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and -1 still gives -1.
float DeadZoned(float v) {
    const float a = std::abs(v);
    if (a <= k_StickDeadZone)
        return 0.0f;
    return std::copysign((a - k_StickDeadZone) / (1.0f - k_StickDeadZone), v);
}

// Compares sizes without sign but returns the signed value. On a tie the first argument wins,
// which in Update is the keyboard.
float Larger(float a, float b) {
    return std::abs(a) >= std::abs(b) ? a : b;
}

// Two keys for the same direction add up to 2 and are clamped to 1, so they are no faster than
// one; opposite keys cancel out.
float KeyAxis(const Input& input, Key plus1, Key plus2, Key minus1, Key minus2) {
    const auto value = [&](Key k) { return input.GetKey(k) ? 1.0f : 0.0f; };
    return std::clamp(value(plus1) + value(plus2) - value(minus1) - value(minus2), -1.0f, 1.0f);
}

} // namespace

std::string_view ActionName(Action action) {
    return k_ActionNames[static_cast<std::size_t>(action)];
}

std::optional<Action> ActionFromName(std::string_view name) {
    const std::optional<std::size_t> index = Find(k_ActionNames, name);
    return index ? std::optional<Action>(static_cast<Action>(*index)) : std::nullopt;
}

// Movement on a pad comes from the left stick in Update, which looks up pad buttons for the other
// six actions only.
bool PadBindings::Bindable(Action action) {
    switch (action) {
    case Action::MoveForward:
    case Action::MoveBack:
    case Action::MoveLeft:
    case Action::MoveRight:
        return false;
    default:
        return true;
    }
}

// Follows the same sharing rule as the keys and returns the first clash in Action order.
std::optional<Action> PadBindings::ClashFor(Action action, PadButton button) const {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const auto other = static_cast<Action>(i);
        if (buttons[i] == button && other != action && !KeyBindings::MayShare(action, other))
            return other;
    }
    return std::nullopt;
}

bool PadBindings::Reserved(PadButton button) {
    switch (button) {
    case PadButton::Start:
    case PadButton::Back:
    case PadButton::DpadUp:
    case PadButton::DpadDown:
    case PadButton::DpadLeft:
    case PadButton::DpadRight:
        return true;
    default:
        return false;
    }
}

// If two actions share a key, the one earlier in Action order is returned.
std::optional<Action> KeyBindings::ActionOf(Key key) const {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key)
            return static_cast<Action>(i);
    return std::nullopt;
}

// Holds in either order of the arguments. An action paired with itself gives false, so ClashFor
// has to skip its own action separately.
bool KeyBindings::MayShare(Action a, Action b) {
    const auto pair = [&](Action x, Action y) { return (a == x && b == y) || (a == y && b == x); };
    return pair(Action::Jump, Action::Climb);
}

// With Jump on a key, asking for Climb on that key finds no clash, while asking for Run there
// returns Jump.
std::optional<Action> KeyBindings::ClashFor(Action action, Key key) const {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto other = static_cast<Action>(i);
        if (keys[i] == key && other != action && !MayShare(action, other))
            return other;
    }
    return std::nullopt;
}

// Update reads the arrow keys as fixed second movement keys, so an action bound to one would fire
// while walking.
bool KeyBindings::Reserved(Key key) {
    switch (key) {
    case Key::Escape:
    case Key::Return:
    case Key::Tab:
    case Key::F11:
    case Key::F12:
    case Key::UpArrow:
    case Key::DownArrow:
    case Key::LeftArrow:
    case Key::RightArrow:
        return true;
    default:
        return false;
    }
}

TouchControls* TouchControls::Current() {
    return s_current;
}

void TouchControls::SetCurrent(TouchControls* controls) {
    s_current = controls;
}

// Unlike AxisIndex it logs nothing for an unknown name, so it suits checks such as the one in the
// script parser.
bool TouchControls::HasAxis(std::string_view name) {
    return Find(k_AxisNames, name).has_value();
}

bool TouchControls::HasButton(std::string_view name) {
    return Find(k_ButtonNames, name).has_value();
}

void TouchControls::ReportUnknown(std::string_view kind, std::string_view name) const {
    std::string entry = std::string(kind) + ":" + std::string(name);
    // The set makes each unknown name appear in the log once, even if it is asked for in every
    // frame. The kind is part of the entry, so an axis and a button of the same name are reported
    // separately.
    if (m_reported.insert(entry).second) {
        io::LogError("touch controls: no " + std::string(kind) + " named '" + std::string(name) + "'");
    }
}

std::optional<std::size_t> TouchControls::AxisIndex(std::string_view name) const {
    const std::optional<std::size_t> index = Find(k_AxisNames, name);
    if (!index) {
        ReportUnknown("axis", name);
    }
    return index;
}

std::optional<std::size_t> TouchControls::ButtonIndex(std::string_view name) const {
    const std::optional<std::size_t> index = Find(k_ButtonNames, name);
    if (!index) {
        ReportUnknown("button", name);
    }
    return index;
}

float TouchControls::GetAxis(std::string_view name) const {
    const std::optional<std::size_t> index = AxisIndex(name);
    // The name was looked up first, so an unknown one is reported even while the rig is disabled.
    if (!index || !m_rigEnabled) {
        return 0.0f;
    }
    const float device = m_deviceAxes[*index];
    const float screen = m_screenAxes[*index];
    // The stronger source wins and the two are not added: device 0.3 with screen -0.8 gives -0.8.
    return std::abs(device) >= std::abs(screen) ? device : screen;
}

const TouchControls::Button* TouchControls::FindButton(std::string_view name) const {
    const std::optional<std::size_t> index = ButtonIndex(name);
    // Null stands for an unknown name as well as for a disabled rig; the getters turn both into
    // false.
    return index && m_rigEnabled ? &m_buttons[*index] : nullptr;
}

bool TouchControls::GetButton(std::string_view name) const {
    const Button* button = FindButton(name);
    return button != nullptr && button->held;
}

bool TouchControls::GetButtonDown(std::string_view name) const {
    const Button* button = FindButton(name);
    return button != nullptr && button->down;
}

bool TouchControls::GetButtonUp(std::string_view name) const {
    const Button* button = FindButton(name);
    return button != nullptr && button->up;
}

const TouchControls::Button* TouchControls::EmulatedKey(Key key) const {
    // Searches the table directly instead of through ButtonIndex, since a key without a button of
    // its name is no error and must not be logged.
    const std::optional<std::size_t> index = Find(k_ButtonNames, KeyName(key));
    return index && m_rigEnabled ? &m_buttons[*index] : nullptr;
}

bool TouchControls::GetKey(Key key) const {
    const Button* button = EmulatedKey(key);
    return button != nullptr && button->held;
}

bool TouchControls::GetKeyDown(Key key) const {
    const Button* button = EmulatedKey(key);
    return button != nullptr && button->down;
}

bool TouchControls::GetKeyUp(Key key) const {
    const Button* button = EmulatedKey(key);
    return button != nullptr && button->up;
}

bool TouchControls::GetMouseButton(int button) const {
    // Button 0 alone is emulated; the others read as false.
    return button == 0 && GetButton(k_Pointer0);
}

bool TouchControls::GetMouseButtonDown(int button) const {
    return button == 0 && GetButtonDown(k_Pointer0);
}

bool TouchControls::GetMouseButtonUp(int button) const {
    return button == 0 && GetButtonUp(k_Pointer0);
}

void TouchControls::SetAxis(std::string_view name, float value) {
    const std::optional<std::size_t> index = AxisIndex(name);
    if (!index) {
        return;
    }
    // Must come before the clamp, which lets a NaN through. A NaN also differs from itself, so it
    // would be recorded on each call.
    if (!std::isfinite(value)) {
        value = 0.0f;
    }
    if (*index == k_H || *index == k_V) {
        value = std::clamp(value, -1.0f, 1.0f);
    }
    // Compares with the old value before it is overwritten, so the recorder gets changes only, in
    // their cleaned form.
    if (m_recorder && m_screenAxes[*index] != value) {
        m_recorder->OnAxis(name, value);
    }
    m_screenAxes[*index] = value;
}

void TouchControls::SetButton(std::string_view name, bool down) {
    const std::optional<std::size_t> index = ButtonIndex(name);
    if (!index) {
        return;
    }
    Button& button = m_buttons[*index];
    if (m_recorder && down != button.screenHeld) {
        m_recorder->OnButton(name, down);
    }
    // Remembers the press until the next Update, so a tap that starts and ends between two Updates
    // is not lost. Repeating `down` while held makes no new press.
    if (down && !button.screenHeld) {
        button.screenPressed = true;
    }
    button.screenHeld = down;
}

void TouchControls::Update(const Input& input) {
    // The capture asked for during the last frame holds for this one.
    m_captured =
        m_captureRequested && m_lookWithoutButton && !m_widgetsShown && m_rigEnabled && input.HasFocus();
    // A request lasts for one frame; capture ends unless it is asked for again before the next
    // Update.
    m_captureRequested = false;

    // The left button's owner is decided once, when it goes down; a captured pointer has no UI.
    if (input.GetMouseButtonDown(0)) {
        // The choice stands until release: a drag begun on the world goes on over a widget, and
        // one begun on a widget never turns the view.
        m_leftPressOnWorld = m_captured || !m_pointerTakenByUi;
    } else if (!input.GetMouseButton(0)) {
        m_leftPressOnWorld = false;
    }
    const bool leftOnWorld = m_leftPressOnWorld && input.GetMouseButton(0);

    const KeyBindings& keys = m_bindings;
    m_deviceAxes[k_H] = KeyAxis(input, keys.KeyFor(Action::MoveRight), Key::RightArrow,
                                keys.KeyFor(Action::MoveLeft), Key::LeftArrow);
    m_deviceAxes[k_V] = KeyAxis(input, keys.KeyFor(Action::MoveForward), Key::UpArrow,
                                keys.KeyFor(Action::MoveBack), Key::DownArrow);
    const bool looking = m_captured || input.GetMouseButton(1) || leftOnWorld;
    // Mouse look is the distance moved in this frame, kept apart from the pad's look axes, which
    // are a rate. At the default sensitivity the factor is 1.
    m_mouseLook =
        looking ? input.MouseDelta() * (m_lookSensitivity / k_DefaultLookSensitivity) : glm::vec2(0.0f);
    if (m_invertLookY)
        m_mouseLook.y = -m_mouseLook.y;
    glm::vec2 look{0.0f};
    const bool pad = m_gamepadEnabled && input.PadConnected();
    if (pad) {
        m_deviceAxes[k_H] = Larger(m_deviceAxes[k_H], DeadZoned(input.GetPadAxis(PadAxis::LeftX)));
        m_deviceAxes[k_V] = Larger(m_deviceAxes[k_V], DeadZoned(input.GetPadAxis(PadAxis::LeftY)));
        // A rate: the orbit turns at its full speed at full tilt and the default sensitivity.
        const float scale = m_lookSensitivity / k_DefaultLookSensitivity;
        look.x = DeadZoned(input.GetPadAxis(PadAxis::RightX)) * scale;
        look.y = DeadZoned(input.GetPadAxis(PadAxis::RightY)) * scale;
    }
    m_deviceAxes[k_LookX] = look.x;
    m_deviceAxes[k_LookY] = m_invertLookY ? -look.y : look.y;

    // `held` is the state now, `pressed` a press that began in this frame.
    struct DeviceState {
        bool held;
        bool pressed;
    };
    const auto key = [&](Action action) {
        const Key k = keys.KeyFor(action);
        // The two Shift keys are one key to a player.
        if (k == Key::LeftShift || k == Key::RightShift)
            return DeviceState{input.GetKey(Key::LeftShift) || input.GetKey(Key::RightShift),
                               input.GetKeyDown(Key::LeftShift) || input.GetKeyDown(Key::RightShift)};
        return DeviceState{input.GetKey(k), input.GetKeyDown(k)};
    };
    const DeviceState fireKey = key(Action::Fire);
    // Listed in ButtonSlot order, because the last loop pairs each entry with `m_buttons` by
    // index.
    std::array<DeviceState, k_ButtonCount> device = {
        key(Action::Jump),
        key(Action::Run),
        key(Action::Fly),
        DeviceState{leftOnWorld || fireKey.held,
                    (leftOnWorld && input.GetMouseButtonDown(0)) || fireKey.pressed},
        key(Action::Climb),
        key(Action::Descend),
    };
    if (pad) {
        // Adds the pad to what the keyboard and mouse gave, so no source can cancel another.
        const auto add = [&](std::size_t slot, bool held, bool pressed) {
            device[slot].held = device[slot].held || held;
            device[slot].pressed = device[slot].pressed || pressed;
        };
        const auto button = [&](std::size_t slot, Action action) {
            if (const auto b = m_padBindings.ButtonFor(action))
                add(slot, input.GetPadButton(*b), input.GetPadButtonDown(*b));
        };
        button(k_JumpSlot, Action::Jump);
        button(k_RunSlot, Action::Run);
        button(k_FlySlot, Action::Fly);
        button(k_FireSlot, Action::Fire);
        button(k_ClimbSlot, Action::Climb);
        button(k_DescendSlot, Action::Descend);
        const bool trigger = input.GetPadAxis(PadAxis::RightTrigger) > 0.5f;
        // The trigger is an analog axis, so its press is derived from the last state: 0.3, 0.7,
        // 0.9 in successive frames gives one press, at 0.7.
        add(k_FireSlot, trigger, trigger && !m_triggerHeld);
        m_triggerHeld = trigger;
    }

    for (std::size_t i = 0; i < k_ButtonCount; ++i) {
        Button& button = m_buttons[i];
        // A remembered press counts as held for this one Update. A tap shorter than a frame thus
        // gives down now and up at the next Update.
        const bool sourceHeld = device[i].held || button.screenHeld || button.screenPressed;
        const bool pressed = device[i].pressed || button.screenPressed;
        // Cleared before the rig is checked, so presses made while it is disabled do not pile up
        // for later.
        button.screenPressed = false;
        const bool wasHeld = button.held;
        if (!m_rigEnabled) {
            // Marks a button that is held while the rig is off. It must be let go before it counts
            // again, so enabling the rig does not trigger a jump from a key already down.
            button.suppressed = sourceHeld;
            button.held = button.down = button.up = false;
            continue;
        }
        if (button.suppressed && sourceHeld) {
            button.held = button.down = false;
            button.up = wasHeld;
            continue;
        }
        // Reached once the button has been released, or if it was never suppressed; from here on
        // presses count as usual.
        button.suppressed = false;
        button.held = sourceHeld;
        // A fresh press from any source counts, even while another source already holds the button.
        button.down = sourceHeld && (!wasHeld || pressed);
        // Reported when the last source lets go; releasing the key while the pad still holds the
        // button is no release.
        button.up = wasHeld && !sourceHeld;
    }
}

} // namespace engine::input
