#pragma once

#include "engine/input/Input.h"
#include "engine/input/InputDriver.h"
#include "engine/input/TouchControls.h"
#include "engine/math/Vector.h"

#include <array>
#include <memory>
#include <optional>
#include <string_view>

namespace game {

/// A bot's play through finger events only, as on a phone (setting "autopilot.input" = "touch"):
/// `bot` plays as ever, but what it writes to the touch controls' axes and buttons lands on a
/// private copy of them, and each feed turns that into fingers on the on-screen controls: a
/// finger held on the stick where it gives the stick's value, a finger dragged across the camera
/// area by the pixels that turn the camera as far as the look value, a finger on each on-screen
/// button the bot holds (Jump, Run, Take off, Fire). The bot's taps on widgets and on the world
/// are fingers already and pass through. The keyboard, the mouse and the pad are never used.
///
/// The stick's and the camera area's fingers may be down at once (multi-touch). A control that is
/// not on the screen gets no finger; a drag about to leave the camera area lifts, and a second
/// finger lands on the side it came from (the camera stands still for that frame, as under a
/// real thumb).
class TouchPilot final : public engine::input::InputDriver {
public:
    explicit TouchPilot(std::unique_ptr<engine::input::InputDriver> bot);
    void Feed(engine::input::Input& input, engine::input::TouchControls& controls,
              double unscaledTime) override;

private:
    struct Finger {
        int id = 0;
        bool down = false;
        engine::math::Vector2 at{0.0f};
    };
    static constexpr std::array<std::string_view, 4> k_Buttons = {
        engine::input::TouchControls::k_Jump, engine::input::TouchControls::k_Run,
        engine::input::TouchControls::k_E, engine::input::TouchControls::k_Pointer0};

    void Hold(engine::input::Input& input, Finger& finger, std::optional<engine::math::Vector2> at);
    void Stick(engine::input::Input& input);
    void Look(engine::input::Input& input, double unscaledTime);
    void Buttons(engine::input::Input& input);

    std::unique_ptr<engine::input::InputDriver> m_bot;
    /// What the bot would have the controls do; never read by the game.
    engine::input::TouchControls m_intent;
    engine::input::Input m_noDevices;
    Finger m_stick{40};
    /// The camera drag's two fingers, one landing as the other lifts.
    static constexpr std::array<int, 2> k_LookFingers = {41, 46};
    Finger m_look{k_LookFingers[0]};
    std::array<Finger, k_Buttons.size()> m_buttons{{{42}, {43}, {44}, {45}}};
    std::array<bool, k_Buttons.size()> m_reportedMissing{};
    double m_lookMoved = 0.0; ///< when the bot last turned the camera
};

/// `bot` as a TouchPilot when the setting "autopilot.input" is "touch", else `bot` itself.
std::unique_ptr<engine::input::InputDriver> WithTouchOnly(std::unique_ptr<engine::input::InputDriver> bot);

} // namespace game
