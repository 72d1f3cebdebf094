#pragma once

namespace game {

/// Registers the component types of the hub and the saved-data manager for scene files. Safe to call more
/// than once.
void RegisterCoreTypes();

} // namespace game
