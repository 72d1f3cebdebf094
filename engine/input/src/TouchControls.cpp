#include "engine/input/TouchControls.h"

#include "engine/input/Input.h"
#include "engine/io/Log.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace engine::input {
namespace {

TouchControls* s_current = nullptr;

// Indices into the axis table, in the order of the names below.
enum AxisSlot : std::size_t { k_H, k_V, k_LookX, k_LookY };

constexpr std::array<std::string_view, 4> k_AxisNames = {
    TouchControls::k_Horizontal, TouchControls::k_Vertical, TouchControls::k_MouseX, TouchControls::k_MouseY};
constexpr std::array<std::string_view, 4> k_ButtonNames = {TouchControls::k_Jump, TouchControls::k_Run,
                                                           TouchControls::k_E, TouchControls::k_Pointer0};

template <std::size_t N>
std::optional<std::size_t> Find(const std::array<std::string_view, N>& names, std::string_view name) {
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - names.begin());
}

bool AnyHeld(const Input& input, std::initializer_list<Key> keys) {
    return std::any_of(keys.begin(), keys.end(), [&](Key k) { return input.GetKey(k); });
}

bool AnyDown(const Input& input, std::initializer_list<Key> keys) {
    return std::any_of(keys.begin(), keys.end(), [&](Key k) { return input.GetKeyDown(k); });
}

float KeyAxis(const Input& input, Key plus1, Key plus2, Key minus1, Key minus2) {
    const auto value = [&](Key k) { return input.GetKey(k) ? 1.0f : 0.0f; };
    return std::clamp(value(plus1) + value(plus2) - value(minus1) - value(minus2), -1.0f, 1.0f);
}

} // namespace

TouchControls* TouchControls::Current() {
    return s_current;
}

void TouchControls::SetCurrent(TouchControls* controls) {
    s_current = controls;
}

bool TouchControls::HasAxis(std::string_view name) {
    return Find(k_AxisNames, name).has_value();
}

bool TouchControls::HasButton(std::string_view name) {
    return Find(k_ButtonNames, name).has_value();
}

void TouchControls::ReportUnknown(std::string_view kind, std::string_view name) const {
    std::string entry = std::string(kind) + ":" + std::string(name);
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
    if (!index || !m_rigEnabled) {
        return 0.0f;
    }
    const float device = m_deviceAxes[*index];
    const float screen = m_screenAxes[*index];
    return std::abs(device) >= std::abs(screen) ? device : screen;
}

const TouchControls::Button* TouchControls::FindButton(std::string_view name) const {
    const std::optional<std::size_t> index = ButtonIndex(name);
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
    if (!std::isfinite(value)) {
        value = 0.0f;
    }
    if (*index == k_H || *index == k_V) {
        value = std::clamp(value, -1.0f, 1.0f);
    }
    m_screenAxes[*index] = value;
}

void TouchControls::SetButton(std::string_view name, bool down) {
    const std::optional<std::size_t> index = ButtonIndex(name);
    if (!index) {
        return;
    }
    Button& button = m_buttons[*index];
    if (down && !button.screenHeld) {
        button.screenPressed = true;
    }
    button.screenHeld = down;
}

void TouchControls::Update(const Input& input) {
    // The left button's owner is decided once, when it goes down.
    if (input.GetMouseButtonDown(0)) {
        m_leftPressOnWorld = !m_pointerTakenByUi;
    } else if (!input.GetMouseButton(0)) {
        m_leftPressOnWorld = false;
    }
    const bool leftOnWorld = m_leftPressOnWorld && input.GetMouseButton(0);

    m_deviceAxes[k_H] = KeyAxis(input, Key::D, Key::RightArrow, Key::A, Key::LeftArrow);
    m_deviceAxes[k_V] = KeyAxis(input, Key::W, Key::UpArrow, Key::S, Key::DownArrow);
    const bool looking = input.GetMouseButton(1) || leftOnWorld;
    const glm::vec2 look = looking ? input.MouseDelta() * m_lookSensitivity : glm::vec2(0.0f);
    m_deviceAxes[k_LookX] = look.x;
    m_deviceAxes[k_LookY] = look.y;

    struct DeviceState {
        bool held;
        bool pressed;
    };
    const std::array<DeviceState, k_ButtonCount> device = {
        DeviceState{input.GetKey(Key::Space), input.GetKeyDown(Key::Space)},
        DeviceState{AnyHeld(input, {Key::LeftShift, Key::RightShift}),
                    AnyDown(input, {Key::LeftShift, Key::RightShift})},
        DeviceState{input.GetKey(Key::E), input.GetKeyDown(Key::E)},
        DeviceState{leftOnWorld, leftOnWorld && input.GetMouseButtonDown(0)},
    };

    for (std::size_t i = 0; i < k_ButtonCount; ++i) {
        Button& button = m_buttons[i];
        const bool sourceHeld = device[i].held || button.screenHeld || button.screenPressed;
        const bool pressed = device[i].pressed || button.screenPressed;
        button.screenPressed = false;
        const bool wasHeld = button.held;
        if (!m_rigEnabled) {
            button.suppressed = sourceHeld;
            button.held = button.down = button.up = false;
            continue;
        }
        if (button.suppressed && sourceHeld) {
            button.held = button.down = false;
            button.up = wasHeld;
            continue;
        }
        button.suppressed = false;
        button.held = sourceHeld;
        // A fresh press from any source counts, even while another source already holds the button.
        button.down = sourceHeld && (!wasHeld || pressed);
        button.up = wasHeld && !sourceHeld;
    }
}

} // namespace engine::input
