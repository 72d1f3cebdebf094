#pragma once

#include "engine/math/Scalar.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

// Space is left-handed with +X right, +Y up and +Z forward. A default-constructed vector is
// zero. GLM's own operators (+, -, * and / by a scalar or componentwise) apply as usual.

namespace engine::math {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;

/// The float vector of L components (Vector2, Vector3 or Vector4); the helpers below that
/// make sense in any dimension take all three.
template <glm::length_t L> using VectorN = glm::vec<L, float, glm::defaultp>;

inline constexpr Vector3 k_Up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 k_Down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 k_Forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 k_Back{0.0f, 0.0f, -1.0f};
inline constexpr Vector3 k_Right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 k_Left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 k_Zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 k_One{1.0f, 1.0f, 1.0f};

/// Vectors shorter than this count as zero: they have no direction to normalise, and two
/// vectors closer than this are Approximately equal.
inline constexpr float k_VectorEpsilon = 1e-5f;

template <glm::length_t L> float Dot(const VectorN<L>& a, const VectorN<L>& b) {
    return glm::dot(a, b);
}

template <glm::length_t L> float SqrMagnitude(const VectorN<L>& v) {
    return glm::dot(v, v);
}

template <glm::length_t L> float Magnitude(const VectorN<L>& v) {
    return std::sqrt(glm::dot(v, v));
}

template <glm::length_t L> float Distance(const VectorN<L>& a, const VectorN<L>& b) {
    return Magnitude(a - b);
}

/// v scaled to length 1, or the zero vector when v is shorter than k_VectorEpsilon.
template <glm::length_t L> VectorN<L> Normalized(const VectorN<L>& v) {
    const float length = Magnitude(v);
    if (length > k_VectorEpsilon)
        return v / length;
    return VectorN<L>(0.0f);
}

/// v, shortened to maxLength if it is longer (direction kept).
template <glm::length_t L> VectorN<L> ClampMagnitude(const VectorN<L>& v, float maxLength) {
    const float sqrLength = SqrMagnitude(v);
    if (sqrLength > maxLength * maxLength)
        return v / std::sqrt(sqrLength) * maxLength;
    return v;
}

/// True when a and b are closer than k_VectorEpsilon (an absolute distance, unlike the
/// relative tolerance of the float Approximately).
template <glm::length_t L> bool Approximately(const VectorN<L>& a, const VectorN<L>& b) {
    return SqrMagnitude(a - b) < k_VectorEpsilon * k_VectorEpsilon;
}

template <glm::length_t L> VectorN<L> LerpUnclamped(const VectorN<L>& a, const VectorN<L>& b, float t) {
    return a + (b - a) * t;
}

/// a at t <= 0, b at t >= 1, along the straight line in between.
template <glm::length_t L> VectorN<L> Lerp(const VectorN<L>& a, const VectorN<L>& b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

/// current moved in a straight line towards target by at most maxDistanceDelta, landing
/// exactly on target rather than passing it. A negative maxDistanceDelta moves away.
template <glm::length_t L>
VectorN<L> MoveTowards(const VectorN<L>& current, const VectorN<L>& target, float maxDistanceDelta) {
    const VectorN<L> toTarget = target - current;
    const float sqrDistance = SqrMagnitude(toTarget);
    if (sqrDistance == 0.0f ||
        (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta))
        return target;
    return current + toTarget / std::sqrt(sqrDistance) * maxDistanceDelta;
}

/// Componentwise product.
template <glm::length_t L> VectorN<L> Scale(const VectorN<L>& a, const VectorN<L>& b) {
    return a * b;
}

/// direction mirrored off a surface with unit normal `normal`.
template <glm::length_t L> VectorN<L> Reflect(const VectorN<L>& direction, const VectorN<L>& normal) {
    return direction - 2.0f * Dot(normal, direction) * normal;
}

/// The part of v along onNormal (any length); zero when onNormal is zero.
template <glm::length_t L> VectorN<L> Project(const VectorN<L>& v, const VectorN<L>& onNormal) {
    const float sqrLength = SqrMagnitude(onNormal);
    if (sqrLength < k_Epsilon)
        return VectorN<L>(0.0f);
    return onNormal * (Dot(v, onNormal) / sqrLength);
}

/// v with its part along planeNormal (any length) removed; v itself when planeNormal is zero.
template <glm::length_t L> VectorN<L> ProjectOnPlane(const VectorN<L>& v, const VectorN<L>& planeNormal) {
    const float sqrLength = SqrMagnitude(planeNormal);
    if (sqrLength < k_Epsilon)
        return v;
    return v - planeNormal * (Dot(v, planeNormal) / sqrLength);
}

/// Unsigned angle between a and b in degrees, in [0, 180]; 0 when either is (nearly) zero.
/// Accurate for nearly parallel and nearly opposite vectors too.
template <glm::length_t L> float Angle(const VectorN<L>& a, const VectorN<L>& b) {
    const float sqrA = SqrMagnitude(a);
    const float sqrB = SqrMagnitude(b);
    if (std::sqrt(sqrA * sqrB) < 1e-15f)
        return 0.0f;
    // Kahan's form: the angle between a|b| and b|a| from their difference and sum, which
    // keeps its precision where acos of the dot product loses it.
    const VectorN<L> scaledA = a * std::sqrt(sqrB);
    const VectorN<L> scaledB = b * std::sqrt(sqrA);
    return 2.0f * std::atan2(Magnitude(scaledA - scaledB), Magnitude(scaledA + scaledB)) * k_Rad2Deg;
}

/// Cross product (the formula does not depend on handedness). Read in this left-handed frame
/// it follows the left-hand rule: with the left hand's fingers curling from a to b, the
/// thumb points along the result, so Cross(k_Right, k_Up) == k_Forward.
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    return glm::cross(a, b);
}

/// Angle from `from` to `to` in degrees, in [-180, 180]: positive when the turn is clockwise
/// seen from the tip of `axis` looking back down it, so from +Z to +X about +Y (a right
/// turn seen from above) is +90. Only the side of `axis` matters, not its length.
inline float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    return Angle(from, to) * Sign(Dot(axis, Cross(from, to)));
}

/// Angle from `from` to `to` in degrees, in [-180, 180]: positive counterclockwise in the
/// X-right, Y-up plane (from +X to +Y is +90).
inline float SignedAngle(const Vector2& from, const Vector2& to) {
    return Angle(from, to) * Sign(from.x * to.y - from.y * to.x);
}

/// The float SmoothDamp for a point moving in a straight line: same spring, same units and
/// state; maxSpeed caps the speed along the path and a step that would pass the target
/// lands on it.
template <glm::length_t L>
VectorN<L> SmoothDamp(const VectorN<L>& current, const VectorN<L>& target, VectorN<L>& currentVelocity,
                      float smoothTime, float maxSpeed, float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float decay = detail::SpringDecay(omega, deltaTime);
    const float maxChange = maxSpeed * smoothTime;
    const VectorN<L> change = ClampMagnitude(VectorN<L>(current - target), maxChange);
    const VectorN<L> reachableTarget = current - change;
    const VectorN<L> temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * decay;
    VectorN<L> output = reachableTarget + (change + temp) * decay;
    if (Dot(VectorN<L>(target - current), VectorN<L>(output - target)) > 0.0f) {
        output = target;
        currentVelocity = VectorN<L>(0.0f);
    }
    return output;
}

} // namespace engine::math
