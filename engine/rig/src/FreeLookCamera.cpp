/*
 * Computes where an orbiting camera stands and how it is turned, from two input-driven axes, a
 * target and the obstacles between them. In each ComputeState call the axes advance first and
 * drift back to centre when idle, then OrbitOffset turns their values into an offset from the
 * damped target point. Unobstructed shortens the line from the aim point to that position when
 * something blocks it, and the aim step comes last. The axes, the tracked point and the last
 * allowed distance carry over between calls, so results depend on the previous call as well as on
 * the current settings.
 */
#include "engine/rig/FreeLookCamera.h"

#include "RigInternal.h"
#include "engine/input/TouchControls.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace engine::rig {

// --- AxisState ---------------------------------------------------------------------------------

bool AxisState::Update(float deltaTime) {
    if (!InputAxisName.empty()) {
        // With no current touch controls the named axis reads 0, so the speed ramps down as if the
        // input had been let go.
        const input::TouchControls* controls = input::TouchControls::Current();
        InputAxisValue = controls ? controls->GetAxis(InputAxisName) : 0.0f;
        // Remembers who supplied the value. A caller that leaves the name empty and writes
        // InputAxisValue itself keeps that value; only one left over from a named axis is cleared,
        // once, when the name goes away.
        m_readByName = true;
    } else if (m_readByName) {
        // The value came from the named axis; without the name nobody refreshes it.
        InputAxisValue = 0.0f;
        m_readByName = false;
    }
    // A NaN let through here would stay in m_speed and Value on every later update.
    if (!std::isfinite(InputAxisValue))
        InputAxisValue = 0.0f;
    // A negative step counts as zero, so neither the value nor the idle time runs backwards.
    const float dt = std::max(deltaTime, 0.0f);
    const float input = InvertInput ? -InputAxisValue : InputAxisValue;
    const float wanted = input * MaxSpeed;

    // Speeding up (same direction, faster) takes AccelTime from rest to full speed; slowing down
    // or turning round takes DecelTime.
    const bool speedingUp = std::fabs(wanted) > std::fabs(m_speed) && wanted * m_speed >= 0.0f;
    // From rest the product above is 0, which counts as speeding up. With a speed of 1 and -2
    // wanted the product is negative, so DecelTime rules until the speed reaches or crosses zero,
    // and AccelTime after that.
    const float rampTime = speedingUp ? AccelTime : DecelTime;
    const float fullSpeed = std::fabs(MaxSpeed);
    // The rate is full speed over ramp time: MaxSpeed 2 and AccelTime 0.2 allow a change of 10 per
    // second, or 0.2 in a 0.02 s step. A ramp time of zero or less takes the wanted speed at once.
    if (rampTime > 0.0f && fullSpeed > 0.0f)
        m_speed = math::MoveTowards(m_speed, wanted, fullSpeed / rampTime * dt);
    else
        m_speed = wanted;

    Value += m_speed * dt;
    // An empty or reversed range means no limits at all, here and in Nudge.
    if (MaxValue > MinValue) {
        if (Wrap) {
            Value = MinValue + math::Repeat(Value - MinValue, MaxValue - MinValue);
        } else if (Value < MinValue || Value > MaxValue) {
            Value = math::Clamp(Value, MinValue, MaxValue);
            // Stopping dead at the limit lets opposite input act without braking first, and lets
            // Recenter start, since it waits for zero speed.
            m_speed = 0.0f;
        }
    }

    // A nudge since the last update is input of this update too.
    const bool hadInput = input != 0.0f || m_nudged;
    m_nudged = false;
    m_idleTime = hadInput ? 0.0f : m_idleTime + dt;
    return hadInput;
}

// Moves the value directly by an amount in the axis's own units, past MaxSpeed and the ramps. The
// same inversion and limits apply as in Update.
void AxisState::Nudge(float delta) {
    if (!std::isfinite(delta) || delta == 0.0f)
        return;
    Value += InvertInput ? -delta : delta;
    if (MaxValue > MinValue) {
        if (Wrap)
            Value = MinValue + math::Repeat(Value - MinValue, MaxValue - MinValue);
        else
            Value = math::Clamp(Value, MinValue, MaxValue);
    }
    // Restarts the recentring wait at once; m_nudged then makes the next Update report input even
    // if the axis itself reads zero.
    m_idleTime = 0.0f;
    m_nudged = true;
}

// Runs after Update, which keeps m_idleTime and m_speed current. An axis still coasting after its
// input ended is left alone until its speed is exactly zero.
void AxisState::Recenter(float centre, float deltaTime) {
    if (!RecenterEnabled || m_idleTime < RecenterWaitTime || m_speed != 0.0f)
        return;
    // Passing true for the previous state makes the value glide to the centre by RecenterTime;
    // false would close the whole gap in one step.
    const float share = detail::DampShare(RecenterTime, deltaTime, true);
    if (Wrap && MaxValue > MinValue) {
        // Takes the short way round the circle, in degrees. In a range of 0 to 360, going from 350
        // to 10 is a gap of +20, not -340; a share of 0.5 gives 360, which the next line wraps to
        // 0.
        Value += math::DeltaAngle(Value, centre) * share;
        Value = MinValue + math::Repeat(Value - MinValue, MaxValue - MinValue);
    } else
        Value += (centre - Value) * share;
}

// The strings are separate from the member names, so renaming a member leaves its registered name
// as it was. Running state such as m_speed and m_idleTime is not registered here.
void AxisState::Bind(FieldsBuilder<AxisState>& b) {
    b.Field("Value", &AxisState::Value)
        .Field("MaxSpeed", &AxisState::MaxSpeed)
        .Field("AccelTime", &AxisState::AccelTime)
        .Field("DecelTime", &AxisState::DecelTime)
        .Field("InputAxisName", &AxisState::InputAxisName)
        .Field("InputAxisValue", &AxisState::InputAxisValue)
        .Field("InvertInput", &AxisState::InvertInput)
        .Field("MinValue", &AxisState::MinValue)
        .Field("MaxValue", &AxisState::MaxValue)
        .Field("Wrap", &AxisState::Wrap)
        .Field("RecenterEnabled", &AxisState::RecenterEnabled)
        .Field("RecenterWaitTime", &AxisState::RecenterWaitTime)
        .Field("RecenterTime", &AxisState::RecenterTime);
}

// A zero layer mask switches off its cast in Unobstructed; with both at zero the camera goes
// wherever the orbit puts it.
void ObstructionSettings::Bind(FieldsBuilder<ObstructionSettings>& b) {
    b.Field("collideAgainst", &ObstructionSettings::collideAgainst)
        .Field("waterLayers", &ObstructionSettings::waterLayers)
        .Field("cameraRadius", &ObstructionSettings::cameraRadius)
        .Field("easeOutTime", &ObstructionSettings::easeOutTime)
        .Field("minDistance", &ObstructionSettings::minDistance);
}

void Orbit::Bind(FieldsBuilder<Orbit>& b) {
    b.Field("height", &Orbit::height).Field("radius", &Orbit::radius);
}

// --- FreeLookCamera ----------------------------------------------------------------------------

FreeLookCamera::FreeLookCamera() {
    m_XAxis.InputAxisName = "Mouse X";
    m_XAxis.Wrap = true;

    // The vertical axis runs from 0 (lowest) to 1 (highest), so 0.5 starts on the middle orbit; at
    // full speed 2 it crosses the whole range in half a second.
    m_YAxis.Value = 0.5f;
    m_YAxis.MaxSpeed = 2.0f;
    m_YAxis.AccelTime = 0.2f;
    m_YAxis.DecelTime = 0.1f;
    m_YAxis.InputAxisName = "Mouse Y";
    m_YAxis.MinValue = 0.0f;
    m_YAxis.MaxValue = 1.0f;
}

// Returns the offset in the binding frame, not in world space; ComputeState rotates it by that
// frame. The vertical value is first normalised, so the axis may use limits other than 0 and 1.
Vector3 FreeLookCamera::OrbitOffset() const {
    const float y = math::InverseLerp(m_YAxis.MinValue, m_YAxis.MaxValue, m_YAxis.Value);
    float height = 0.0f;
    float radius = 0.0f;
    if (orbitStyle == OrbitStyle::Sphere) {
        const float r = std::fabs(sphereRadius);
        // Keeping the height within the sphere leaves a real radius: with r 5 and height 3 the
        // radius is 4. At the poles it is 0, and the max below keeps rounding from giving the root
        // a negative number.
        height = math::Clamp(math::Lerp(minHeight, maxHeight, y), -r, r);
        radius = std::sqrt(std::max(r * r - height * height, 0.0f));
    } else {
        const Orbit& top = orbits[0];
        const Orbit& middle = orbits[1];
        const Orbit& bottom = orbits[2];
        const Orbit& low = y < 0.5f ? bottom : middle;
        const Orbit& high = y < 0.5f ? middle : top;
        // Each half of the range is stretched to 0..1: y 0.25 is halfway from bottom to middle,
        // 0.75 halfway from middle to top. Both halves meet on the middle orbit at 0.5, so there
        // is no jump.
        const float t = y < 0.5f ? y * 2.0f : (y - 0.5f) * 2.0f;
        height = math::Lerp(low.height, high.height, t);
        radius = math::Lerp(low.radius, high.radius, t);
    }
    const float scale = std::isfinite(zoom) ? zoom : 1.0f;
    return math::AngleAxis(m_XAxis.Value, math::k_Up) * (Vector3(0.0f, height, -radius) * scale);
}

// Positive notches bring the camera closer, negative ones move it away.
void FreeLookCamera::ZoomBy(float notches) {
    if (!std::isfinite(notches) || notches == 0.0f)
        return;
    // The cap keeps the base of the power at 0.1 or more, so zoom never changes sign or collapses
    // to zero in one notch.
    const float step = math::Clamp(zoomPerNotch, 0.0f, 0.9f);
    const float lo = std::min(minZoom, maxZoom);
    const float hi = std::max(minZoom, maxZoom);
    // Multiplying makes notches undo each other: with a step of 0.1, one in gives 0.9 times the
    // zoom and one out divides by 0.9, unless a limit cuts in between.
    zoom = math::Clamp(zoom * std::pow(1.0f - step, notches), lo, hi);
}

void FreeLookCamera::ComputeState(CameraState& state, const Vector3& worldUp, float deltaTime,
                                  bool previousValid) {
    const float dt = std::max(deltaTime, 0.0f);
    const Transform* target = follow.Get();
    // Both axes advance even without a target, so their ramps and idle times stay current.
    const bool xInput = m_XAxis.Update(dt);
    const bool yInput = m_YAxis.Update(dt);
    if (!xInput && target) {
        // Heading 0 stands behind the frame's +Z: in world space that means the target's own
        // heading, in the target-bound frames it is 0 itself.
        float centre = 0.0f;
        if (bindingMode == BindingMode::WorldSpace) {
            // Undoing the tilt of worldUp first lets the heading be read from x and z alone. With
            // the usual up, a target facing +X gives atan2(1, 0), a centre of 90 degrees.
            const Vector3 forward = math::Inverse(math::FromToRotation(math::k_Up, worldUp)) *
                                    (target->Rotation() * math::k_Forward);
            centre = std::atan2(forward.x, forward.z) * math::k_Rad2Deg;
        }
        m_XAxis.Recenter(centre, dt);
    }
    if (!yInput)
        m_YAxis.Recenter(math::Lerp(m_YAxis.MinValue, m_YAxis.MaxValue, 0.5f), dt);

    if (target) {
        // A changed follow target counts as a fresh start: the damping and the obstruction easing
        // do not carry over from the old one.
        const bool tracking = previousValid && m_trackedTarget == follow;
        m_trackedTarget = follow;
        const Quaternion frame = detail::BindingFrame(bindingMode, target->Rotation(), worldUp);
        m_trackedPoint =
            detail::TrackDamped(m_trackedPoint, target->Position(), frame, damping, deltaTime, tracking);
        // Only the followed point is damped. The orbit offset is added in full, so turning and
        // zooming answer without lag.
        Vector3 wanted = m_trackedPoint + frame * OrbitOffset();
        // The line starts at the point the camera aims at (on the target itself, not the damped
        // point, which may trail through a wall): pulled in along it, the camera keeps its view.
        const Transform* aimAt = lookAt ? lookAt.Get() : target;
        const Vector3 origin = aimAt->Position() + aimAt->Rotation() * composer.trackedObjectOffset;
        // A target that walks at the camera faster than the damping follows would walk into it:
        // the camera backs away along its line of sight (the orbit's when it has none).
        if (obstruction.minDistance > 0.0f) {
            Vector3 away = wanted - origin;
            if (math::Magnitude(away) < obstruction.minDistance) {
                // Too short a vector has no usable direction, so the orbit's own is used; if that
                // is also near zero, the position stays as it is.
                if (math::Magnitude(away) < 1e-4f)
                    away = frame * OrbitOffset();
                if (math::Magnitude(away) > 1e-4f)
                    wanted = origin + math::Normalized(away) * obstruction.minDistance;
            }
        }
        state.position = Unobstructed(origin, wanted, deltaTime, previousValid && tracking);
    }
    const Transform* aimTarget = lookAt ? lookAt.Get() : target;
    // Aiming comes after the position is set because the rotation depends on where the camera
    // stands. It also runs with only a lookAt target, leaving the position as it came in.
    if (aimTarget)
        detail::Aim(state, aim, *aimTarget, composer, worldUp, deltaTime, previousValid);
}

// Returns the point on the line from origin to wanted that the camera may take, and keeps its
// distance in m_distance for the next call's easing.
Vector3 FreeLookCamera::Unobstructed(const Vector3& origin, const Vector3& wanted, float deltaTime,
                                     bool previousValid) {
    const Vector3 line = wanted - origin;
    const float full = math::Magnitude(line);
    const uint32_t solids = obstruction.collideAgainst;
    const uint32_t water = obstruction.waterLayers;
    // Written as a negated comparison so that a NaN length also ends here, before the division
    // below.
    if ((solids == 0 && water == 0) || !(full > 1e-4f)) {
        // Recording the full distance lets easing continue from the camera's real place once a
        // mask is set again.
        m_distance = full;
        return wanted;
    }
    const Vector3 direction = line / full;
    const float radius = std::max(obstruction.cameraRadius, 0.01f);
    float allowed = full;
    using physics::QueryTriggerInteraction;
    if (solids != 0)
        if (auto hit =
                physics::SphereCast(origin, radius, direction, full, solids, QueryTriggerInteraction::Ignore))
            allowed = std::min(allowed, hit->distance);
    // Water is cast for separately because its query also hits trigger colliders, which the solid
    // query ignores. The nearer hit of the two wins.
    if (water != 0)
        if (auto hit =
                physics::SphereCast(origin, radius, direction, full, water, QueryTriggerInteraction::Collide))
            allowed = std::min(allowed, hit->distance);

    // The sphere starts at the target: ground or a wall the target stands against touches it
    // at once though nothing lies on the line of sight. Nearer than the minimum distance, only
    // what that line itself meets pulls the camera in, so it stays out of the target's head.
    const float minimum = std::min(obstruction.minDistance, full);
    if (allowed < minimum && solids != 0) {
        constexpr float k_LineRadius = 0.15f; // the near plane's reach round the eye
        const auto line = physics::SphereCast(origin, k_LineRadius, direction, minimum, solids,
                                              QueryTriggerInteraction::Ignore);
        // With a minimum of 1 and a wide hit at 0.2, a thin hit at 0.6 allows 0.6 and no thin hit
        // allows 1. The clamp bounds are in order because allowed is below minimum here.
        allowed = line ? std::clamp(line->distance, allowed, minimum) : minimum;
    }

    // In at once (the camera never shows the inside of a wall), out gently.
    if (!previousValid || m_distance < 0.0f || allowed <= m_distance)
        m_distance = allowed;
    else
        m_distance += (allowed - m_distance) * detail::DampShare(obstruction.easeOutTime, deltaTime, true);
    // Easing out from 2 towards an allowed 4 with a share of 0.5 gives 3. The distance never
    // exceeds what is allowed, so the camera does not pass the obstacle while easing.
    return origin + direction * m_distance;
}

// The tracked point, tracked target and m_distance are working state rebuilt while running, and
// are not registered here.
void FreeLookCamera::Bind(TypeBuilder<FreeLookCamera>& t) {
    t.Field("m_XAxis", &FreeLookCamera::m_XAxis)
        .Field("m_YAxis", &FreeLookCamera::m_YAxis)
        .Field("bindingMode", &FreeLookCamera::bindingMode)
        .Field("orbitStyle", &FreeLookCamera::orbitStyle)
        .Field("orbits", &FreeLookCamera::orbits)
        .Field("sphereRadius", &FreeLookCamera::sphereRadius)
        .Field("minHeight", &FreeLookCamera::minHeight)
        .Field("maxHeight", &FreeLookCamera::maxHeight)
        .Field("damping", &FreeLookCamera::damping)
        .Field("zoom", &FreeLookCamera::zoom)
        .Field("minZoom", &FreeLookCamera::minZoom)
        .Field("maxZoom", &FreeLookCamera::maxZoom)
        .Field("zoomPerNotch", &FreeLookCamera::zoomPerNotch)
        .Field("aim", &FreeLookCamera::aim)
        .Field("composer", &FreeLookCamera::composer)
        .Field("obstruction", &FreeLookCamera::obstruction);
}

} // namespace engine::rig
