#pragma once

namespace game {

/// Registers the component types of the camera manager and camera shots for scene files. Safe to call more
/// than once.
void RegisterCameraTypes();

} // namespace game
