#pragma once

#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/math/Vector.h"

#include <array>
#include <optional>
#include <string>

namespace game::bots {

/// What the autopilot plays with, from the setting "autopilot.input": "touch" (the default: the
/// on-screen controls and taps, as on a phone), "keyboard" (the bound keys and the mouse) or
/// "pad" (a game controller only).
enum class Device { Touch, Keyboard, Pad };
Device DeviceFromSettings();

/// A bot's hands on one device: every press, stick, look and use of a widget goes through the
/// device the way a person's would. A press goes down in one feed and comes up in the next, and
/// a hand presses nothing new in the feed that lifts the last press, so each is a fresh tap.
/// Methods that press return how they did it for the bot's log line: "" on a touch screen, else
/// " (Space)", " (left click)", " (pad A)" and so on.
class Hands {
public:
    Hands(Device device, int fingerId) : m_device(device), m_finger(fingerId) {}
    Device GetDevice() const { return m_device; }

    /// First in every feed: lifts the last feed's presses. Bots that share the hands may all call
    /// it; only the first call of a feed (by `unscaledTime`) acts.
    void Feed(engine::input::Input& input, engine::input::TouchControls& controls, double unscaledTime);

    /// Presses `action` once; nothing while the last press is still coming up.
    std::optional<std::string> Press(engine::input::Action action);
    /// The move stick, `h` right and `v` forward in [-1, 1] (a key is held while the stick leans
    /// its way, so the keyboard walks in eight directions).
    void Move(float h, float v);
    /// Turns the camera as a full-stick rate of `x` right and `y` up in [-1, 1]: on the touch
    /// screen's look area and the pad's right stick as that rate, with the mouse as the pixels that
    /// turn the camera as far in the time since the last feed.
    void Look(float x, float y);
    /// Uses the button at `path` when it can be reached: a tap on the touch screen; its shortcut
    /// key or a mouse click with the keyboard (Escape for a Close button); its shortcut's pad
    /// button with the pad, else the d-pad walks the focus to it and A clicks it. Nothing (no
    /// value) while it is not reachable or the pad's focus is still on its way.
    std::optional<std::string> Use(const std::string& path);
    /// A tap on a point of the world on screen (pixels, bottom-left origin): a touch, or a click
    /// with the mouse; the pad fires at it (Fire), the way its buttons reach the world.
    std::optional<std::string> TapAt(engine::math::Vector2 at);

private:
    std::optional<std::string> PressKey(engine::input::Key key);
    std::optional<std::string> PressPad(engine::input::PadButton button);
    std::optional<std::string> Click(engine::math::Vector2 at);
    std::optional<std::string> Navigate(const std::string& path);
    void HoldKey(engine::input::Key key, bool held);

    Device m_device;
    int m_finger;
    double m_lastFeed = -1.0;
    float m_seconds = 0.0f; ///< since the feed before
    engine::input::Input* m_input = nullptr;
    engine::input::TouchControls* m_controls = nullptr;
    /// What went down in the last feed and comes up in this one.
    std::optional<engine::input::Key> m_key;
    std::optional<engine::input::PadButton> m_pad;
    std::optional<std::string_view> m_button; ///< an on-screen button of the touch controls
    bool m_touch = false;
    bool m_click = false;
    engine::math::Vector2 m_at{0.0f};
    std::array<bool, engine::input::k_KeyCount> m_held{};
    bool m_lookButton = false; ///< the right mouse button held to look with a free pointer
    /// What the side keys still owe the heading between the eight key directions: holding the
    /// minor key for a share of the feeds steers the average course where no one key points.
    float m_minorDebt = 0.0f;
};

} // namespace game::bots
