#include "game/autopilot/TouchPilot.h"

#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/io/Settings.h"
#include "engine/ui/TouchWidgets.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>
#include <type_traits>

namespace game {

namespace {

using engine::input::TouchControls;
using engine::input::TouchPhase;
using engine::math::Vector2;

/// The shown control of type T (and, for buttons, of that virtual button) with where it is laid out.
template <class T> T* Shown(std::optional<engine::ui::UiSystem::Area>& area, std::string_view button = {}) {
    const engine::World* world = engine::World::CurrentOrNull();
    const engine::ui::UiSystem* ui = engine::ui::UiSystem::Current();
    if (!world || !ui)
        return nullptr;
    for (T* control : world->FindObjectsOfType<T>()) {
        if constexpr (std::is_same_v<T, engine::ui::TouchButton>)
            if (control->buttonName != button)
                continue;
        if (!control->IsActiveAndEnabled())
            continue;
        area = ui->LocateArea(control->GetGameObject());
        if (area)
            return control;
    }
    return nullptr;
}

/// Whether the topmost widget at `p` is `object` or lies below it.
bool Reaches(const engine::GameObject& object, Vector2 p) {
    const engine::ui::UiSystem* ui = engine::ui::UiSystem::Current();
    const engine::GameObject* hit = ui ? ui->Raycast(p) : nullptr;
    for (const engine::Transform* t = hit ? &hit->GetTransform() : nullptr; t; t = t->Parent())
        if (&t->GetGameObject() == &object)
            return true;
    return false;
}

// A look drag lands where the camera area is not covered by a button, as a thumb would.
constexpr std::array<Vector2, 7> k_LookStarts = {
    {{0.5f, 0.5f}, {0.5f, 0.65f}, {0.5f, 0.35f}, {0.35f, 0.5f}, {0.65f, 0.5f}, {0.3f, 0.75f}, {0.3f, 0.3f}}};
/// A drag keeps this share of the area's size from its edges before it is lifted and landed again.
constexpr float k_LookMargin = 0.05f;
/// A look finger left still this long is lifted.
constexpr double k_LookRest = 1.0;

} // namespace

TouchPilot::TouchPilot(std::unique_ptr<engine::input::InputDriver> bot) : m_bot(std::move(bot)) {}

void TouchPilot::Feed(engine::input::Input& input, TouchControls& controls, double unscaledTime) {
    // The bot's writes go to the private controls; the game's only ever see the fingers.
    m_bot->Feed(input, m_intent, unscaledTime);
    m_intent.Update(m_noDevices);
    (void)controls;
    Stick(input);
    Look(input, unscaledTime);
    Buttons(input);
}

void TouchPilot::Hold(engine::input::Input& input, Finger& finger, std::optional<Vector2> at) {
    if (!at) {
        if (finger.down)
            input.InjectTouch(finger.id, finger.at, TouchPhase::Ended);
        finger.down = false;
        return;
    }
    if (!finger.down)
        input.InjectTouch(finger.id, *at, TouchPhase::Began);
    else if (*at != finger.at)
        input.InjectTouch(finger.id, *at, TouchPhase::Moved);
    finger.down = true;
    finger.at = *at;
}

void TouchPilot::Stick(engine::input::Input& input) {
    const Vector2 value{m_intent.GetAxis(TouchControls::k_Horizontal),
                        m_intent.GetAxis(TouchControls::k_Vertical)};
    const float length = glm::length(value);
    std::optional<engine::ui::UiSystem::Area> area;
    const engine::ui::TouchJoystick* stick =
        length > 1e-4f ? Shown<engine::ui::TouchJoystick>(area) : nullptr;
    if (!stick) {
        Hold(input, m_stick, std::nullopt);
        return;
    }
    // The inverse of the stick's own reading: past the dead zone, the rest of the radius spans 0..1.
    const float dead = std::clamp(stick->deadZone, 0.0f, 0.99f);
    const float reach = dead + std::min(length, 1.0f) * (1.0f - dead);
    const float radius = std::abs(stick->radius * area->scale.x);
    Hold(input, m_stick, area->screen.Center() + value / length * reach * radius);
}

void TouchPilot::Look(engine::input::Input& input, double unscaledTime) {
    const Vector2 look{m_intent.GetAxis(TouchControls::k_MouseX), m_intent.GetAxis(TouchControls::k_MouseY)};
    const bool moving = glm::length(look) > 1e-6f;
    if (moving)
        m_lookMoved = unscaledTime;
    std::optional<engine::ui::UiSystem::Area> area;
    const engine::ui::TouchPad* pad = Shown<engine::ui::TouchPad>(area);
    if (!pad || std::abs(pad->sensitivity) < 1e-6f || (!moving && unscaledTime - m_lookMoved > k_LookRest)) {
        Hold(input, m_look, std::nullopt);
        return;
    }
    const engine::ui::Rect screen = area->screen;
    const Vector2 margin = screen.Size() * k_LookMargin;
    const engine::ui::Rect inside{screen.min + margin, screen.max - margin};
    // Lands on the side the drag comes from, so one sweep crosses the whole area; where a button
    // covers that spot, somewhere else the area shows.
    const auto start = [&] {
        Vector2 share{0.5f, 0.5f};
        for (int axis = 0; axis < 2; ++axis)
            if (std::abs(look[axis]) > 1e-6f)
                share[axis] = look[axis] > 0.0f ? 2.0f * k_LookMargin : 1.0f - 2.0f * k_LookMargin;
        if (Reaches(pad->GetGameObject(), screen.min + share * screen.Size()))
            return screen.min + share * screen.Size();
        for (const Vector2& other : k_LookStarts)
            if (Reaches(pad->GetGameObject(), screen.min + other * screen.Size()))
                return screen.min + other * screen.Size();
        return screen.Center();
    };
    if (!m_look.down) {
        // Lands first (a landing turns nothing); the drag turns from the next feed on.
        if (moving)
            Hold(input, m_look, start());
        return;
    }
    // The pad reads a drag as canvas units times its sensitivity.
    const Vector2 next = m_look.at + look * std::abs(area->scale.x) / pad->sensitivity;
    if (inside.Contains(next)) {
        Hold(input, m_look, next);
        return;
    }
    // At the edge: lifted, and another finger lands at once, so only this frame turns nothing.
    Hold(input, m_look, std::nullopt);
    m_look.id = m_look.id == k_LookFingers[0] ? k_LookFingers[1] : k_LookFingers[0];
    Hold(input, m_look, start());
}

void TouchPilot::Buttons(engine::input::Input& input) {
    for (size_t i = 0; i < k_Buttons.size(); ++i) {
        std::optional<engine::ui::UiSystem::Area> area;
        const bool held = m_intent.GetButton(k_Buttons[i]);
        const engine::ui::TouchButton* button =
            held ? Shown<engine::ui::TouchButton>(area, k_Buttons[i]) : nullptr;
        if (held && !button && !m_reportedMissing[i]) {
            m_reportedMissing[i] = true;
            engine::io::LogInfo("Autopilot: no on-screen " + std::string(k_Buttons[i]) + " button to touch");
        }
        // A held finger stays where it landed, as a thumb on a button does.
        Hold(input, m_buttons[i],
             button ? std::optional<Vector2>(m_buttons[i].down ? m_buttons[i].at : area->screen.Center())
                    : std::nullopt);
    }
}

std::unique_ptr<engine::input::InputDriver> WithTouchOnly(std::unique_ptr<engine::input::InputDriver> bot) {
    const engine::io::Settings* settings = engine::io::Settings::Current();
    if (settings && settings->GetString("autopilot.input") == "touch")
        return std::make_unique<TouchPilot>(std::move(bot));
    return bot;
}

} // namespace game
