#pragma once

namespace game {

/// Registers the component types of the player dragon's components for scene files. Safe to call more than
/// once.
void RegisterPlayerTypes();

} // namespace game
