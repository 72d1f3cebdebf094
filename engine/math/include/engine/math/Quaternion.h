#pragma once

#include "engine/math/Scalar.h"
#include "engine/math/Vector.h"

#include <glm/gtc/quaternion.hpp>

// Rotations are unit quaternions. GLM's operators apply: `a * b` is the rotation b followed
// by a, and `q * v` rotates the vector v (Rotate below says the same in words). Beware that
// GLM's constructor takes (w, x, y, z); FromXYZW takes the components in storage order.
// A default-constructed Quaternion is the identity.

namespace engine::math {

using Quaternion = glm::quat;

inline constexpr Quaternion k_Identity{1.0f, 0.0f, 0.0f, 0.0f};

/// The quaternion x*i + y*j + z*k + w.
constexpr Quaternion FromXYZW(float x, float y, float z, float w) {
    return Quaternion(w, x, y, z);
}

/// Rotation of `degrees` about `axis` (any length), clockwise seen from the axis' tip looking
/// back: AngleAxis(90, k_Up) turns +Z to +X. A zero axis gives the identity.
Quaternion AngleAxis(float degrees, const Vector3& axis);

/// Rotation by Euler angles in degrees: `degrees.z` about Z (roll) first, then `degrees.x`
/// about X (pitch, positive looks down), then `degrees.y` about Y (yaw, positive turns
/// right). Equals AngleAxis(y, k_Up) * AngleAxis(x, k_Right) * AngleAxis(z, k_Forward).
Quaternion Euler(const Vector3& degrees);
inline Quaternion Euler(float x, float y, float z) {
    return Euler(Vector3(x, y, z));
}

/// Euler angles in degrees of `rotation` (need not be normalised), each in [0, 360), such
/// that Euler(EulerAngles(q)) is the same rotation as q. Pitch comes back in [0, 90] or
/// [270, 360). At straight up or down, where yaw and roll are the same turn, roll is 0 and
/// yaw carries it all. A zero quaternion gives (0, 0, 0).
Vector3 EulerAngles(const Quaternion& rotation);

/// Rotation that turns +Z onto `forward` and +Y as close to `up` as it can go while staying
/// perpendicular to forward (+X goes to Cross(up, forward), normalised). Neither vector has to
/// be unit length. A zero forward gives the identity; an up that is zero or parallel to
/// forward gives FromToRotation(k_Forward, forward).
Quaternion LookRotation(const Vector3& forward, const Vector3& up = k_Up);

/// Shortest rotation that turns the direction `from` onto the direction `to` (any lengths).
/// For opposite directions it is a half turn about an axis perpendicular to `from`: +X when
/// `from` lies along Y or Z, +Y when it lies along X. A zero vector gives the identity.
Quaternion FromToRotation(const Vector3& from, const Vector3& to);

/// Spherical interpolation along the shorter arc, at constant angular speed; t outside [0, 1]
/// carries on along the same great circle. The result is normalised.
Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);

/// SlerpUnclamped with t clamped to [0, 1].
inline Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Clamp01(t));
}

inline float Dot(const Quaternion& a, const Quaternion& b) {
    return glm::dot(a, b);
}

/// q scaled to unit length; the identity when q is zero (or not a number).
inline Quaternion Normalized(const Quaternion& q) {
    const float length = std::sqrt(glm::dot(q, q));
    if (!(length >= k_Epsilon) || !std::isfinite(length))
        return k_Identity;
    return q / length;
}

/// Componentwise interpolation along the shorter arc, normalised: cheaper than Slerp and the
/// same at the ends, but not at constant angular speed.
inline Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    const Quaternion end = Dot(a, b) < 0.0f ? -b : b;
    return Normalized(a * (1.0f - t) + end * t);
}

/// LerpUnclamped with t clamped to [0, 1].
inline Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

/// Angle in degrees of the rotation that takes unit quaternion a to unit quaternion b, in
/// [0, 180]. q and -q are the same rotation. Rotations closer than about 0.16 degrees count
/// as equal and give 0, because the float dot product cannot tell them apart reliably.
inline float Angle(const Quaternion& a, const Quaternion& b) {
    const float dot = std::min(std::fabs(Dot(a, b)), 1.0f);
    if (dot > 1.0f - 1e-6f)
        return 0.0f;
    return std::acos(dot) * 2.0f * k_Rad2Deg;
}

/// True when a and b are the same rotation up to what Angle can resolve.
inline bool Approximately(const Quaternion& a, const Quaternion& b) {
    return Angle(a, b) == 0.0f;
}

/// `from` turned towards `to` by at most maxDegreesDelta, landing exactly on `to` rather
/// than passing it. A negative maxDegreesDelta turns away.
inline Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    if (angle == 0.0f || maxDegreesDelta >= angle)
        return to;
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

/// The opposite rotation: Inverse(q) * q is the identity.
inline Quaternion Inverse(const Quaternion& q) {
    return glm::inverse(q);
}

/// v rotated by q; the same as GLM's `q * v`.
inline Vector3 Rotate(const Quaternion& q, const Vector3& v) {
    return q * v;
}

} // namespace engine::math
