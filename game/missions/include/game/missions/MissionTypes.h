#pragma once

namespace game {

/// Registers the component types of the activities for scene files. Safe to call more than once.
void RegisterMissionTypes();

} // namespace game
