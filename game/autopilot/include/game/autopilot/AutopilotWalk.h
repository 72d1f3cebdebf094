#pragma once

#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"

#include <string>
#include <vector>

namespace game {

/// The way a mission scene offers the autopilot on foot: places to walk to in order. At the
/// waypoint `rideAt` the bot stands still while `ride` (a moving platform) carries it, and walks
/// on once the platform has moved and come to rest. After the waypoints, with `guidePath`, it
/// walks the route the level's guide path shows. `pace` caps the stick; with `waitFor` set the bot
/// stands still while that one is more than `waitDistance` behind.
class AutopilotWalk : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Transform>> waypoints;
    int rideAt = -1;
    engine::Ref<engine::Transform> ride;
    float radius = 1.0f; ///< a waypoint counts as reached within this distance (on the ground plane)
    bool guidePath = false;
    float pace = 1.0f;
    engine::Ref<engine::Transform> waitFor;
    float waitDistance = 6.0f;

    static void Bind(engine::TypeBuilder<AutopilotWalk>& t) {
        t.Field("waypoints", &AutopilotWalk::waypoints)
            .Field("rideAt", &AutopilotWalk::rideAt)
            .Field("ride", &AutopilotWalk::ride)
            .Field("radius", &AutopilotWalk::radius)
            .Field("guidePath", &AutopilotWalk::guidePath)
            .Field("pace", &AutopilotWalk::pace)
            .Field("waitFor", &AutopilotWalk::waitFor)
            .Field("waitDistance", &AutopilotWalk::waitDistance);
    }
};

} // namespace game
