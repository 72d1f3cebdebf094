#pragma once

namespace engine::timeline {

/// Animation, activation, transform, camera, audio and signal tracks.
void RegisterBuiltinTrackKinds();

} // namespace engine::timeline
