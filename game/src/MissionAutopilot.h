#pragma once

#include "engine/input/InputDriver.h"
#include "engine/math/Math.h"
#include "game/player/AutopilotWalk.h"

namespace game {

/// The autopilot's mission play on foot, through the input layer only: it walks the player dragon
/// along a scene's AutopilotWalk, taps the HUD action button when it is offered, and taps a
/// dialogue's Next button once the line on screen has finished typing. Each decision is one log
/// line starting "Autopilot: ". Without an AutopilotWalk in the scene it only answers dialogues and
/// offered actions.
class MissionAutopilot : public engine::input::InputDriver {
public:
    void Feed(engine::input::Input& input, engine::input::TouchControls& controls,
              double unscaledTime) override;

private:
    bool Tap(engine::input::Input& input, engine::Transform& widget);
    void Walk(engine::input::TouchControls& controls, const AutopilotWalk& walk, double unscaledTime);

    engine::Ref<AutopilotWalk> m_walk;
    size_t m_next = 0;
    bool m_done = false;
    bool m_riding = false;
    engine::math::Vector3 m_rideFrom{0.0f};
    engine::math::Vector3 m_rideLast{0.0f};
    double m_rideStill = 0.0;
    bool m_tapDown = false;
    engine::math::Vector2 m_tapAt{0.0f};
    double m_lineDone = -1.0; ///< when the line on screen finished typing
    int m_line = 0;
    bool m_wasDialoging = false;
    bool m_tappedAction = false;
    bool m_announced = false;
};

} // namespace game
