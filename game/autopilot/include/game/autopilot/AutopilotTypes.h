#pragma once

namespace game {

/// Registers the components scenes give the autopilot (AutopilotRoute for flight,
/// AutopilotWalk on foot) for scene files. Safe to call more than once.
void RegisterAutopilotTypes();

} // namespace game
