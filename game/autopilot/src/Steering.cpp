/*
 * Turns the angles between the camera's view and the goal into one look and one move, keeping no
 * state between calls.
 */
#include "Steering.h"

#include "engine/math/Scalar.h"

#include <algorithm>
#include <cmath>

namespace game::steering {

namespace {
/// `a` degrees wrapped into -180..180.
float WrapDegrees(float a) {
    while (a > 180.0f)
        a -= 360.0f;
    while (a < -180.0f)
        a += 360.0f;
    return a;
}
} // namespace

void SteerCamera(bots::Hands& hands, const engine::math::Vector3& forward, const engine::math::Vector3& toGo,
                 const Gains& gains) {
    using engine::math::k_Rad2Deg;
    const float cameraYaw = std::atan2(forward.x, forward.z) * k_Rad2Deg;
    const float wantedYaw = std::atan2(toGo.x, toGo.z) * k_Rad2Deg;
    // Heading 170 wanted from -170 differs by 340, which wraps to -20, the short way round.
    const float yawError = WrapDegrees(wantedYaw - cameraYaw);
    const float horizontal = std::hypot(toGo.x, toGo.z);
    const float cameraPitch = std::asin(std::clamp(forward.y, -1.0f, 1.0f)) * k_Rad2Deg;
    // The floor of 1 calms the pitch near the goal: 0.5 up at 0.2 across asks about 27 degrees,
    // not 45.
    const float wantedPitch =
        std::clamp(std::atan2(toGo.y, std::max(horizontal, 1.0f)) * k_Rad2Deg, -45.0f, 45.0f);
    // Pitch is subtracted the other way round from yaw, so a goal above the view gives a negative
    // vertical look.
    hands.Look(std::clamp(yawError / gains.yawDegrees, -1.0f, 1.0f),
               std::clamp((cameraPitch - wantedPitch) / gains.pitchDegrees, -1.0f, 1.0f));
    hands.Move(0.0f, std::abs(yawError) > 60.0f ? 0.4f : 1.0f);
}

} // namespace game::steering
