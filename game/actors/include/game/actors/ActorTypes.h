#pragma once

namespace game {

/// Registers the actors' component types (the villagers and the companion dragon) for scene
/// files. Safe to call more than once.
void RegisterActorTypes();

} // namespace game
