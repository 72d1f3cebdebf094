/*
 * Turns what a bot wants (an action, a direction, a look, a widget, a point) into injected input
 * of one device: touch, keyboard with mouse, or pad. Feed comes first in each frame: it stores the
 * input and controls the other calls need and lifts the presses of the feed before. A press
 * returns the text naming its means, empty for touch, or nullopt when nothing was pressed, so the
 * caller can try again on a later feed. Directions are different: Move and Look set a state that
 * stays until the next call changes it.
 */
#include "game/autopilot/Hands.h"

#include "engine/core/World.h"
#include "engine/io/Settings.h"
#include "engine/math/Scalar.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/camera/CameraManager.h"

#include <algorithm>
#include <cmath>

namespace game::bots {

namespace {

using engine::input::Action;
using engine::input::Key;
using engine::input::PadAxis;
using engine::input::PadButton;
using engine::input::TouchControls;

/// The touch-controls button a touch screen presses for `action`.
std::string_view ScreenButton(Action action) {
    switch (action) {
    case Action::Run:
        return TouchControls::k_Run;
    case Action::Fly:
        return TouchControls::k_E;
    case Action::Fire:
        return TouchControls::k_Pointer0;
    case Action::Climb:
        return TouchControls::k_Climb;
    case Action::Descend:
        return TouchControls::k_Descend;
    default:
        return TouchControls::k_Jump;
    }
}

/// A stick value that reads back as `v` through the controls' dead zone.
float Tilt(float v) {
    // Undoes the dead zone's rescaling: 0.5 becomes 0.2 + 0.8 * 0.5 = 0.6, which reads back as
    // (0.6 - 0.2) / 0.8 = 0.5. Zero stays zero, otherwise a resting stick would sit on the zone's
    // edge.
    constexpr float k_DeadZone = 0.2f;
    v = std::clamp(v, -1.0f, 1.0f);
    return v == 0.0f ? 0.0f : std::copysign(k_DeadZone + (1.0f - k_DeadZone) * std::abs(v), v);
}

std::string Named(std::string_view what) {
    return " (" + std::string(what) + ")";
}

// Null without a world, without an object at the path, or when that object carries no Button.
engine::ui::Button* ButtonAt(const std::string& path) {
    engine::World* world = engine::World::CurrentOrNull();
    engine::GameObject* go = world ? world->Find(path) : nullptr;
    return go ? go->GetComponent<engine::ui::Button>() : nullptr;
}

/// Where the widget at `path` can be pressed: its centre, when nothing covers it there.
std::optional<engine::math::Vector2> Reachable(const std::string& path) {
    engine::ui::UiSystem* ui = engine::ui::UiSystem::Current();
    const std::optional<engine::math::Vector2> at = ui ? ui->LocateWidget(path) : std::nullopt;
    if (!at)
        return std::nullopt;
    // Only what can be pressed is pressed: a fade or a panel over the widget holds the press back.
    const engine::GameObject* hit = ui->Raycast(*at);
    const engine::GameObject* widget = engine::World::Current().Find(path);
    // The raycast may hit a child of the widget, such as its label, so the search climbs the
    // parents; meeting the widget on the way counts as hitting it.
    for (const engine::Transform* t = hit ? &hit->GetTransform() : nullptr; t; t = t->Parent())
        if (&t->GetGameObject() == widget)
            return at;
    return std::nullopt;
}

/// Whether a touch-only button is up, shown or hidden with the keyboard.
bool Usable(const engine::ui::Button& button) {
    return button.GetGameObject().ActiveInHierarchy() && button.IsInteractable();
}

} // namespace

// Missing settings, an unset value and an unknown name all give touch.
Device DeviceFromSettings() {
    const engine::io::Settings* settings = engine::io::Settings::Current();
    const std::string name = settings ? settings->GetString("autopilot.input", "touch") : "touch";
    return name == "keyboard" ? Device::Keyboard : name == "pad" ? Device::Pad : Device::Touch;
}

void Hands::Feed(engine::input::Input& input, engine::input::TouchControls& controls, double unscaledTime) {
    // Bots sharing these hands each call Feed in the same frame. Without this check the second
    // call would lift what the first bot has just pressed, before the game could see it.
    if (m_input == &input && unscaledTime == m_lastFeed)
        return;
    // A negative last time marks the first feed. Its step is zero, so a mouse look turns nothing
    // until there is a real interval to measure.
    m_seconds = m_lastFeed < 0.0 ? 0.0f : static_cast<float>(unscaledTime - m_lastFeed);
    m_lastFeed = unscaledTime;
    m_input = &input;
    m_controls = &controls;
    if (m_device == Device::Pad && !input.PadConnected())
        input.InjectPadConnected(true);
    if (m_key) {
        // A key the stick holds stays down.
        if (!m_held[static_cast<std::size_t>(*m_key)])
            input.InjectKey(*m_key, false);
        m_key.reset();
    }
    if (m_pad) {
        input.InjectPadButton(*m_pad, false);
        m_pad.reset();
    }
    if (m_button) {
        controls.SetButton(*m_button, false);
        m_button.reset();
    }
    // The finger lifts where it landed, which makes it a tap and not a drag.
    if (m_touch) {
        input.InjectTouch(m_finger, m_at, engine::input::TouchPhase::Ended);
        m_touch = false;
    }
    if (m_click) {
        input.InjectMouseButton(0, false);
        m_click = false;
    }
}

// One key press per feed: while m_key is set a second one is refused, since only one key is
// remembered for Feed to release.
std::optional<std::string> Hands::PressKey(Key key) {
    if (!m_input || m_key)
        return std::nullopt;
    m_input->InjectKey(key, true);
    m_key = key;
    return Named(engine::input::KeyName(key));
}

std::optional<std::string> Hands::PressPad(PadButton button) {
    if (!m_input || m_pad)
        return std::nullopt;
    m_input->InjectPadButton(button, true);
    m_pad = button;
    // Indexed by the button's enum value, so the names must stay in the order of PadButton, and a
    // new button needs a name here.
    static constexpr std::array<const char*, engine::input::k_PadButtonCount> k_Names = {
        "A",           "B",  "X",  "Y",        "Back",       "Start",      "left stick",
        "right stick", "LB", "RB", "d-pad up", "d-pad down", "d-pad left", "d-pad right"};
    return Named(std::string("pad ") + k_Names[static_cast<std::size_t>(button)]);
}

std::optional<std::string> Hands::Click(engine::math::Vector2 at) {
    if (!m_input || m_click)
        return std::nullopt;
    // The pointer moves before the button goes down, so the click lands on the target and not
    // where the mouse was.
    m_input->InjectMouseMove(at);
    m_input->InjectMouseButton(0, true);
    m_click = true;
    return Named("left click");
}

std::optional<std::string> Hands::Press(Action action) {
    if (!m_input || !m_controls)
        return std::nullopt;
    switch (m_device) {
    case Device::Touch:
        if (m_button)
            return std::nullopt;
        m_controls->SetButton(ScreenButton(action), true);
        m_button = ScreenButton(action);
        // An empty string still means pressed; only nullopt means that nothing happened.
        return std::string();
    case Device::Keyboard:
        // A desktop player fires with the mouse while the pointer is captured.
        if (action == Action::Fire && m_controls->PointerCaptured())
            return Click(m_input->MousePosition());
        return PressKey(m_controls->Bindings().KeyFor(action));
    case Device::Pad:
        // An action with no pad button bound to it cannot be pressed on this device.
        if (const auto button = m_controls->PadButtons().ButtonFor(action))
            return PressPad(*button);
        return std::nullopt;
    }
    return std::nullopt;
}

// Injects only changes, so a key held over many feeds goes down once. Feed reads the same m_held
// flags to leave a walking key down after a tap of that key.
void Hands::HoldKey(Key key, bool held) {
    bool& was = m_held[static_cast<std::size_t>(key)];
    if (was != held && m_input)
        m_input->InjectKey(key, held);
    was = held;
}

void Hands::Move(float h, float v) {
    if (!m_input || !m_controls)
        return;
    switch (m_device) {
    case Device::Touch:
        m_controls->SetAxis(TouchControls::k_Horizontal, h);
        m_controls->SetAxis(TouchControls::k_Vertical, v);
        return;
    case Device::Keyboard: {
        // Keys are all or nothing. The key of the axis the stick leans along most is held while it
        // leans past the eighth of a turn that sets the key directions apart; the other axis's key
        // is held for the share of the feeds that puts the average course on the stick's own
        // angle between the straight and the diagonal direction, as a person taps a side key to
        // correct a heading a few degrees off.
        constexpr float k_Held = 0.38f;
        const auto& keys = m_controls->Bindings();
        // On an exact diagonal the forward axis counts as the major one.
        const bool forwardMajor = std::abs(v) >= std::abs(h);
        const float major = forwardMajor ? v : h;
        const float minor = forwardMajor ? h : v;
        bool minorHeld = false;
        if (std::abs(major) > k_Held) {
            // 0 on the straight direction, 1 on the diagonal.
            const float share =
                std::min(1.0f, std::atan2(std::abs(minor), std::abs(major)) / (0.25f * engine::math::k_Pi));
            // The debt adds up the share and pays it back in whole feeds. With h = 0.2 and v = 0.8
            // the angle is about 14 degrees, a share of 0.31: the debt runs 0.31, then 0.62, which
            // holds the side key and leaves -0.38. Over time the key is down in about 31 of 100
            // feeds.
            m_minorDebt += share;
            minorHeld = m_minorDebt >= 0.5f;
            if (minorHeld)
                m_minorDebt -= 1.0f;
        } else {
            // Standing still or barely leaning forgets the debt, so the next walk does not start
            // with a leftover side step.
            m_minorDebt = 0.0f;
        }
        const bool majorHeld = std::abs(major) > k_Held;
        const bool rightHeld = forwardMajor ? minorHeld && h > 0.0f : majorHeld && h > 0.0f;
        const bool leftHeld = forwardMajor ? minorHeld && h < 0.0f : majorHeld && h < 0.0f;
        const bool forwardHeld = forwardMajor ? majorHeld && v > 0.0f : minorHeld && v > 0.0f;
        const bool backHeld = forwardMajor ? majorHeld && v < 0.0f : minorHeld && v < 0.0f;
        // All four keys are set on each call, also to false, so a change of direction or Move(0,
        // 0) releases the keys of the old course.
        HoldKey(keys.KeyFor(Action::MoveRight), rightHeld);
        HoldKey(keys.KeyFor(Action::MoveLeft), leftHeld);
        HoldKey(keys.KeyFor(Action::MoveForward), forwardHeld);
        HoldKey(keys.KeyFor(Action::MoveBack), backHeld);
        return;
    }
    case Device::Pad:
        m_input->InjectPadAxis(PadAxis::LeftX, Tilt(h));
        m_input->InjectPadAxis(PadAxis::LeftY, Tilt(v));
        return;
    }
}

void Hands::Look(float x, float y) {
    const float seconds = m_seconds;
    if (!m_input || !m_controls)
        return;
    switch (m_device) {
    case Device::Touch:
        m_controls->SetAxis(TouchControls::k_MouseX, x);
        m_controls->SetAxis(TouchControls::k_MouseY, y);
        return;
    case Device::Pad:
        m_input->InjectPadAxis(PadAxis::RightX, Tilt(x));
        m_input->InjectPadAxis(PadAxis::RightY, Tilt(y));
        return;
    case Device::Keyboard:
        break;
    }
    // The pixels that turn the orbit as far as its stick would at that rate in this feed.
    const AS::CameraManager* cameras = AS::CameraManager::Instance();
    const engine::rig::FreeLookCamera* orbit =
        cameras && !cameras->MainCamera.empty() ? cameras->MainCamera.front().Get() : nullptr;
    // A higher look sensitivity turns the camera further per pixel, so fewer pixels are sent and
    // the turn stays the same.
    const float scale = m_controls->LookSensitivity() / TouchControls::k_DefaultLookSensitivity;
    const float perPixel = cameras ? cameras->MouseDegreesPerPixel * scale : 0.0f;
    // Written as !(a > 0) so that a NaN is turned away as well as zero and negative values.
    if (!orbit || !(perPixel > 0.0f) || !(cameras->MouseVerticalDegrees > 0.0f) || !(seconds > 0.0f))
        return;
    const float range = orbit->m_YAxis.MaxValue - orbit->m_YAxis.MinValue;
    // The vertical axis runs from MinValue to MaxValue instead of in degrees, and
    // MouseVerticalDegrees of mouse travel cover that whole range. At 0.1 degrees per pixel, 90
    // degrees and a range of 1, it takes 900 pixels.
    const float verticalPerPixel = perPixel / cameras->MouseVerticalDegrees * range;
    // For example x = 0.5 at a MaxSpeed of 200 over 0.02 seconds is a turn of 2 degrees, which at
    // 0.1 degrees per pixel makes 20 pixels.
    engine::math::Vector2 pixels{x * orbit->m_XAxis.MaxSpeed * seconds / perPixel,
                                 y * orbit->m_YAxis.MaxSpeed * seconds / verticalPerPixel};
    if (m_controls->InvertLookY())
        pixels.y = -pixels.y;
    // A free pointer looks only while the right button drags it.
    const bool drag = !m_controls->PointerCaptured() && (x != 0.0f || y != 0.0f);
    // The button changes only when dragging starts or stops; a look of zero lets it go.
    if (drag != m_lookButton) {
        m_input->InjectMouseButton(1, drag);
        m_lookButton = drag;
    }
    if (pixels.x != 0.0f || pixels.y != 0.0f)
        m_input->InjectMouseMotion(pixels);
}

// Takes one step per call and returns nullopt until the focus is on the target, where A presses
// it. The caller has to repeat the call over several feeds.
std::optional<std::string> Hands::Navigate(const std::string& path) {
    engine::ui::UiSystem* ui = engine::ui::UiSystem::Current();
    engine::ui::Button* target = ButtonAt(path);
    const std::optional<engine::math::Vector2> to = ui ? ui->LocateWidget(path) : std::nullopt;
    if (!ui || !target || !to || m_pad)
        return std::nullopt;
    engine::ui::Button* focused = ui->Focused();
    if (focused == target)
        return PressPad(PadButton::A);
    const std::optional<engine::math::Vector2> from =
        focused ? ui->LocateWidget(focused->GetTransform().Path()) : std::nullopt;
    if (!from) {
        // The first step gives the focus to the panel's main button (or the top-left one).
        PressPad(PadButton::DpadDown);
        return std::nullopt;
    }
    // Steps along the axis with the longer way to go, vertical on a tie, and decides anew from the
    // new focus next time: 300 right and 40 down gives d-pad right.
    const engine::math::Vector2 way = *to - *from;
    PressPad(std::abs(way.x) > std::abs(way.y) ? (way.x > 0.0f ? PadButton::DpadRight : PadButton::DpadLeft)
                                               : (way.y > 0.0f ? PadButton::DpadUp : PadButton::DpadDown));
    return std::nullopt;
}

std::optional<std::string> Hands::Use(const std::string& path) {
    if (!m_input || !m_controls)
        return std::nullopt;
    engine::ui::Button* button = ButtonAt(path);
    const std::optional<engine::math::Vector2> at = Reachable(path);
    // A touch-only button hidden with the keyboard still answers its shortcuts.
    const bool hiddenTouchOnly =
        button && button->touchOnly && !m_controls->WidgetsShown() && Usable(*button);
    // From here on `at` may be empty, but only for a hidden touch-only button, which shortcuts can
    // still reach; the branches that need a place check it again.
    if (!at && !hiddenTouchOnly)
        return std::nullopt;
    // A button named "Close" is pressed by Escape or the pad's B, ahead of any shortcuts it lists.
    const bool close = button && button->GetGameObject().GetName() == "Close";
    switch (m_device) {
    case Device::Touch:
        if (!at || m_touch)
            return std::nullopt;
        m_at = *at;
        m_input->InjectTouch(m_finger, m_at, engine::input::TouchPhase::Began);
        m_touch = true;
        return std::string();
    case Device::Keyboard:
        if (close)
            return PressKey(Key::Escape);
        // Shortcuts are tried in their listed order, each as an action name first and then as a
        // key name. The first one recognised decides, even if its press is refused because a key
        // is already down.
        if (button)
            for (const std::string& name : button->shortcuts) {
                if (const auto action = engine::input::ActionFromName(name))
                    return PressKey(m_controls->Bindings().KeyFor(*action));
                if (const auto key = engine::input::KeyFromName(name))
                    return PressKey(*key);
            }
        // With the pointer captured there is no cursor to click a widget with.
        if (!at || m_controls->PointerCaptured())
            return std::nullopt;
        return Click(*at);
    case Device::Pad:
        if (close)
            return PressPad(PadButton::B);
        if (button)
            for (const std::string& name : button->shortcuts) {
                // Unlike on the keyboard, a known action without a pad button does not end the
                // search: the name is tried as "Pad" plus a button name, then the next shortcut
                // follows.
                if (const auto action = engine::input::ActionFromName(name))
                    if (const auto pad = m_controls->PadButtons().ButtonFor(*action))
                        return PressPad(*pad);
                if (name.starts_with("Pad"))
                    if (const auto pad = engine::input::PadButtonFromName(std::string_view(name).substr(3)))
                        return PressPad(*pad);
            }
        // Without a usable shortcut the focus has to walk to the widget, which needs its place on
        // screen.
        return at ? Navigate(path) : std::nullopt;
    }
    return std::nullopt;
}

// Presses a screen point without checking what lies there. The pad has no pointer, so it presses
// Fire and `at` plays no part.
std::optional<std::string> Hands::TapAt(engine::math::Vector2 at) {
    if (!m_input)
        return std::nullopt;
    switch (m_device) {
    case Device::Touch:
        if (m_touch)
            return std::nullopt;
        m_at = at;
        m_input->InjectTouch(m_finger, m_at, engine::input::TouchPhase::Began);
        m_touch = true;
        return std::string();
    case Device::Keyboard:
        return Click(at);
    case Device::Pad:
        return Press(Action::Fire);
    }
    return std::nullopt;
}

} // namespace game::bots
