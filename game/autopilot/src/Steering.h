#pragma once

#include "engine/math/Vector.h"
#include "game/autopilot/Hands.h"

namespace game::steering {

/// How hard a bot swings the camera: the heading and pitch errors, in degrees, that push the
/// camera stick all the way.
struct Gains {
    float yawDegrees;
    float pitchDegrees;
};

/// Steers the camera the flying dragon follows so that it looks along `toGo` (world metres from
/// the dragon to its goal): the heading and the pitch (the wanted pitch held within 45 degrees)
/// each turned in proportion to its error over its gain, at most a full stick. The throttle drops
/// to 0.4 while the heading is more than 60 degrees off, so turns stay tight, and is full
/// otherwise.
void SteerCamera(bots::Hands& hands, const engine::math::Vector3& cameraForward,
                 const engine::math::Vector3& toGo, const Gains& gains);

} // namespace game::steering
