#pragma once

#include "engine/input/InputDriver.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/autopilot/MiniGameBots.h"

#include <vector>

namespace game {

/// The waypoints a scene offers the autopilot, in order.
class AutopilotRoute : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Transform>> waypoints;
    float radius = 12.0f; ///< a waypoint counts as reached within this distance (in 3-D)

    static void Bind(engine::TypeBuilder<AutopilotRoute>& t) {
        t.Field("waypoints", &AutopilotRoute::waypoints).Field("radius", &AutopilotRoute::radius);
    }
};

/// A bot that plays through the same input layer as a player: in a scene with an
/// AutopilotRoute it takes off and flies the player dragon through the waypoints, steering the
/// orbit camera the way a thumb on the camera area would, and logs each waypoint it reaches
/// with the dragon's height over the ground under it ("Autopilot: waypoint 2/5 reached, 34 m
/// above ground", then "Autopilot: route complete"). In a mini-game it plays that game from
/// what the screen shows (its HUD, the crosshair's colour, the ring markers, where the camera
/// shows the fish and the egg); with the setting "autopilot.miss" it lets every fish go. It
/// stops at a result panel.
class Autopilot : public engine::input::InputDriver {
public:
    /// With its own hands on the device the settings name.
    Autopilot();
    /// With hands shared with other bots of the same run.
    explicit Autopilot(bots::Hands& hands);
    void Feed(engine::input::Input& input, engine::input::TouchControls& controls,
              double unscaledTime) override;

    int Reached() const { return m_next; }

private:
    void FlyRoute(double unscaledTime);

    bots::Hands m_ownHands;
    bots::Hands* m_hands;
    bots::RingBot m_ringBot;
    bots::FishBot m_fishBot;
    bots::FireBot m_fireBot;
    bots::EggBot m_eggBot;
    bool m_announcedResult = false;
    int m_next = 0;
    bool m_announcedMissing = false;
    bool m_complete = false;
    bool m_pressedFly = false;
    bool m_pressedRun = false;
    double m_lastPress = -10.0;
    engine::Ref<AutopilotRoute> m_route;
};

} // namespace game
