/*
 * Makes the flight route and the foot walk known to the engine's type registry by name, as
 * behaviours.
 */
#include "game/autopilot/AutopilotTypes.h"

#include "engine/reflect/TypeInfo.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/AutopilotWalk.h"

namespace game {

void RegisterAutopilotTypes() {
    engine::RegisterType<AutopilotRoute, engine::Behaviour>("AutopilotRoute");
    engine::RegisterType<AutopilotWalk, engine::Behaviour>("AutopilotWalk");
}

} // namespace game
