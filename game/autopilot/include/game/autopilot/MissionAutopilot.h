#pragma once

#include "engine/input/InputDriver.h"
#include "engine/math/Math.h"
#include "game/autopilot/AutopilotWalk.h"
#include "game/autopilot/Hands.h"

#include <vector>

namespace game {

/// The autopilot's mission play on foot, through the input layer only: it walks the player dragon
/// along a scene's AutopilotWalk, taps the HUD action button when it is offered, and taps a
/// dialogue's Next button once the line on screen has finished typing. Each decision is one log
/// line starting "Autopilot: ". Without an AutopilotWalk in the scene it only answers dialogues and
/// offered actions.
class MissionAutopilot : public engine::input::InputDriver {
public:
    /// With its own hands on the device the settings name.
    MissionAutopilot();
    /// With hands shared with other bots of the same run.
    explicit MissionAutopilot(bots::Hands& hands);
    void Feed(engine::input::Input& input, engine::input::TouchControls& controls,
              double unscaledTime) override;

private:
    void Walk(const AutopilotWalk& walk, double unscaledTime);
    /// Walks the guide path's route once it has been shown; true while there is one to walk.
    bool WalkGuidePath(const AutopilotWalk& walk);
    /// True (standing still) while the one the level says to wait for is too far behind.
    bool Behind(const AutopilotWalk& walk);
    /// Pushes the stick toward `target` the way the camera faces; true once within `radius`.
    bool StepToward(const engine::math::Vector3& target, float radius, float pace);

    engine::Ref<AutopilotWalk> m_walk;
    size_t m_next = 0;
    bool m_done = false;
    bool m_riding = false;
    engine::math::Vector3 m_rideFrom{0.0f};
    engine::math::Vector3 m_rideLast{0.0f};
    double m_rideStill = 0.0;
    bots::Hands m_ownHands;
    bots::Hands* m_hands;
    double m_lineDone = -1.0; ///< when the line on screen finished typing
    int m_line = 0;
    bool m_wasDialoging = false;
    bool m_tappedAction = false;
    bool m_announced = false;
    std::vector<engine::math::Vector3> m_route; ///< the guide path's corners as it showed them
    size_t m_routeNext = 0;
    bool m_waiting = false;
    int m_waitTurns = 0;
    double m_now = 0.0;                         ///< unscaled seconds, as of this feed
    engine::math::Vector3 m_progressFrom{0.0f}; ///< where the player stood when last seen moving on
    double m_progressSince = -1.0;              ///< when that was
    double m_sidestepUntil = -1.0;              ///< a held-up walk steps aside until then
    float m_sidestepSide = 1.0f;                ///< which side the next sidestep takes
};

} // namespace game
