#pragma once

namespace game {

/// Registers the component types of the menus, loaders, fader, audio and in-game UI for scene files. Safe to
/// call more than once.
void RegisterFlowTypes();

} // namespace game
