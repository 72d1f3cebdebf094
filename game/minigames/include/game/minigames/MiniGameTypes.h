#pragma once

namespace game {

/// Registers the mini-games' components and their props for scene files.
void RegisterMiniGameTypes();

} // namespace game
