/*
 * Places and aims the plain virtual camera, and holds the damping, framing and aiming maths shared
 * with the orbit camera. Position is settled first from the follow target, in a frame chosen by
 * the binding mode; aiming then turns the camera from that position. Damped steps build on the
 * previous result, so a flag that the previous state is invalid makes them jump straight to the
 * goal.
 */
#include "RigInternal.h"
#include "engine/core/Screen.h"

#include <cmath>

namespace engine::rig {

namespace detail {

namespace {
// ln(100): the exponent at which 99% of a gap is closed.
constexpr float k_DampExponent = 4.60517019f;
// The composer never tilts all the way up or down, where heading stops meaning anything.
constexpr float k_MaxPitch = 89.0f;

// Degrees about +Y: 0 along +Z, 90 along +X.
float Heading(const Vector3& v) {
    return std::atan2(v.x, v.z) * math::k_Rad2Deg;
}
// Positive looks down, as Euler pitch does.
float Pitch(const Vector3& v) {
    return -std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z)) * math::k_Rad2Deg;
}
// Angle from the view centre to a point given as a fraction of the screen. At 0.5, the edge, it is
// half the field of view; with 60 degrees, 0.25 gives 16.1 and not 15, because the screen is flat.
float ScreenAngle(float fromCentre, float tanHalf) {
    return std::atan(fromCentre * 2.0f * tanHalf) * math::k_Rad2Deg;
}
float Aspect() {
    return static_cast<float>(Screen::Width()) / static_cast<float>(std::max(Screen::Height(), 1));
}
} // namespace

float DampShare(float dampTime, float deltaTime, bool previousValid) {
    // This test comes before the one on time, so an undamped value closes its gap even in a step
    // of zero length.
    if (!previousValid || !(dampTime > 0.0f))
        return 1.0f;
    if (!(deltaTime > 0.0f))
        return 0.0f;
    // The exponential makes split steps agree: with dampTime 1, one step of 0.5 closes 90%, and
    // two of 0.25 leave 0.316 * 0.316 = 0.1 as well.
    return 1.0f - std::exp(-k_DampExponent * deltaTime / dampTime);
}

Quaternion BindingFrame(BindingMode mode, const Quaternion& targetRotation, const Vector3& worldUp) {
    const Quaternion upFrame = math::FromToRotation(math::k_Up, worldUp);
    switch (mode) {
    case BindingMode::LockToTarget:
        return targetRotation;
    case BindingMode::LockToTargetWithWorldUp: {
        // Only the heading is kept; the target's pitch and roll do not reach the camera.
        Vector3 forward = math::ProjectOnPlane(targetRotation * math::k_Forward, worldUp);
        // A target looking straight along the up axis still has a heading: its up (or down) vector.
        if (math::SqrMagnitude(forward) < 1e-8f)
            forward = math::ProjectOnPlane(targetRotation * math::k_Up, worldUp) *
                      (math::Dot(targetRotation * math::k_Forward, worldUp) > 0.0f ? -1.0f : 1.0f);
        if (math::SqrMagnitude(forward) < 1e-8f)
            return upFrame;
        return math::LookRotation(forward, worldUp);
    }
    case BindingMode::WorldSpace:
        return upFrame;
    }
    return upFrame;
}

Vector3 TrackDamped(const Vector3& tracked, const Vector3& target, const Quaternion& frame,
                    const Vector3& damping, float deltaTime, bool previousValid) {
    if (!previousValid)
        return target;
    // The gap is turned into the frame so each axis has its own damping: with damping.y at 0,
    // height follows rigidly while x and z may trail.
    Vector3 local = math::Inverse(frame) * (target - tracked);
    local.x *= DampShare(damping.x, deltaTime, true);
    local.y *= DampShare(damping.y, deltaTime, true);
    local.z *= DampShare(damping.z, deltaTime, true);
    return tracked + frame * local;
}

Quaternion Compose(const Quaternion& current, const Vector3& position, const Vector3& aimPoint,
                   const Vector3& worldUp, const ComposerSettings& composer, const LensSettings& lens,
                   float deltaTime, bool previousValid) {
    // Work in a frame whose +Y is the world up, so heading and pitch keep the horizon level.
    const Quaternion upFrame = math::FromToRotation(math::k_Up, worldUp);
    const Quaternion toLocal = math::Inverse(upFrame);
    const Vector3 toTarget = toLocal * (aimPoint - position);
    // With the aim point on the camera there is no direction to turn to.
    if (math::SqrMagnitude(toTarget) < 1e-8f)
        return current;

    // The field of view is vertical. The clamp keeps the half angle short of 90 degrees, where the
    // tangent has no bound. Width scales the tangent, not the angle: 90 degrees at 16:9 gives tanV
    // 1 and tanH 1.78.
    const float tanV = std::tan(math::Clamp(lens.fieldOfView, 1.0f, 179.0f) * 0.5f * math::k_Deg2Rad);
    const float tanH = tanV * Aspect();
    // Aiming this far off the target puts it at the composer's screen point.
    const float wantedHeading = Heading(toTarget) - ScreenAngle(composer.screenX - 0.5f, tanH);
    // The sign differs from the heading's because positive pitch looks down: a screenY above 0.5
    // tilts the camera lower, so the target appears higher.
    const float wantedPitch = Pitch(toTarget) + ScreenAngle(composer.screenY - 0.5f, tanV);

    const Vector3 forward = toLocal * (current * math::k_Forward);
    const float heading = Heading(forward);
    const float pitch = Pitch(forward);
    // Takes the short way across the seam: 170 to -170 is +20.
    float turn = math::DeltaAngle(heading, wantedHeading);
    float tilt = wantedPitch - pitch;
    // Inside the dead zone nothing moves; outside, only the excess is corrected, so with a
    // half-width of 3 degrees a turn of 10 becomes 7. Without a valid previous state the zone is
    // skipped and the first shot is framed exactly.
    if (previousValid) {
        const float deadTurn = ScreenAngle(math::Clamp01(composer.deadZoneWidth) * 0.5f, tanH);
        const float deadTilt = ScreenAngle(math::Clamp01(composer.deadZoneHeight) * 0.5f, tanV);
        turn = std::fabs(turn) <= deadTurn ? 0.0f : turn - math::Sign(turn) * deadTurn;
        tilt = std::fabs(tilt) <= deadTilt ? 0.0f : tilt - math::Sign(tilt) * deadTilt;
    }
    turn *= DampShare(composer.horizontalDamping, deltaTime, previousValid);
    tilt *= DampShare(composer.verticalDamping, deltaTime, previousValid);
    // Rebuilding from heading and pitch with zero roll removes any tilt of the horizon in current.
    return upFrame * math::Euler(math::Clamp(pitch + tilt, -k_MaxPitch, k_MaxPitch), heading + turn, 0.0f);
}

// Reads state.position and, for the composer, state.lens, so both must be set before the call.
void Aim(CameraState& state, AimMode mode, const Transform& target, const ComposerSettings& composer,
         const Vector3& worldUp, float deltaTime, bool previousValid) {
    const Vector3 aimPoint = target.Position() + target.Rotation() * composer.trackedObjectOffset;
    switch (mode) {
    case AimMode::DoNothing:
        return;
    case AimMode::HardLookAt:
        // HardLookAt centres the target with no damping or dead zone. A zero-length direction
        // leaves the rotation unchanged.
        if (math::SqrMagnitude(aimPoint - state.position) > 1e-8f)
            state.rotation = math::LookRotation(aimPoint - state.position, worldUp);
        return;
    case AimMode::Composer:
        state.rotation = Compose(state.rotation, state.position, aimPoint, worldUp, composer, state.lens,
                                 deltaTime, previousValid);
        return;
    }
}

} // namespace detail

void TransposerSettings::Bind(FieldsBuilder<TransposerSettings>& b) {
    b.Field("bindingMode", &TransposerSettings::bindingMode)
        .Field("followOffset", &TransposerSettings::followOffset)
        .Field("damping", &TransposerSettings::damping)
        .Field("angularDamping", &TransposerSettings::angularDamping);
}

void ComposerSettings::Bind(FieldsBuilder<ComposerSettings>& b) {
    b.Field("trackedObjectOffset", &ComposerSettings::trackedObjectOffset)
        .Field("screenX", &ComposerSettings::screenX)
        .Field("screenY", &ComposerSettings::screenY)
        .Field("deadZoneWidth", &ComposerSettings::deadZoneWidth)
        .Field("deadZoneHeight", &ComposerSettings::deadZoneHeight)
        .Field("horizontalDamping", &ComposerSettings::horizontalDamping)
        .Field("verticalDamping", &ComposerSettings::verticalDamping);
}

void VirtualCamera::ComputeState(CameraState& state, const Vector3& worldUp, float deltaTime,
                                 bool previousValid) {
    if (const Transform* target = follow.Get()) {
        switch (body) {
        case BodyMode::DoNothing:
            break;
        case BodyMode::HardLockToTarget:
            state.position = target->Position();
            break;
        case BodyMode::Transposer: {
            // A new target is picked up where it stands, not chased from wherever the old one was.
            const bool tracking = previousValid && m_trackedTarget == follow;
            m_trackedTarget = follow;
            const Quaternion wanted =
                detail::BindingFrame(transposer.bindingMode, target->Rotation(), worldUp);
            // The frame is damped before the point, which is then measured in the damped frame.
            // The follow offset turns with that frame, so angular damping makes the camera swing
            // round behind a turning target.
            m_frame = tracking ? math::Slerp(m_frame, wanted,
                                             detail::DampShare(transposer.angularDamping, deltaTime, true))
                               : wanted;
            m_trackedPoint = detail::TrackDamped(m_trackedPoint, target->Position(), m_frame,
                                                 transposer.damping, deltaTime, tracking);
            state.position = m_trackedPoint + m_frame * transposer.followOffset;
            break;
        }
        }
    }
    // Must follow the body step, as the aim depends on the new position. It runs without a follow
    // target too.
    if (const Transform* target = lookAt.Get())
        detail::Aim(state, aim, *target, composer, worldUp, deltaTime, previousValid);
}

void VirtualCamera::Bind(TypeBuilder<VirtualCamera>& t) {
    // The damped frame, tracked point and tracked target are running state and stay unbound.
    t.Field("body", &VirtualCamera::body)
        .Field("transposer", &VirtualCamera::transposer)
        .Field("aim", &VirtualCamera::aim)
        .Field("composer", &VirtualCamera::composer);
}

} // namespace engine::rig
