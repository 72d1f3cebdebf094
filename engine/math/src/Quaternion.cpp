#include "engine/math/Quaternion.h"

#include <cmath>
#include <glm/vec3.hpp>

namespace engine::math {

namespace {

/// Below this cos(pitch), yaw and roll can no longer be told apart in float input.
constexpr double k_GimbalLockCos = 1e-6;

/// Radians to degrees in [0, 360). The float rounding of 359.99999... is 360, which wraps to
/// 0, and -0 becomes +0.
float WrappedDegrees(double radians) {
    float degrees = static_cast<float>(radians * (180.0 / 3.14159265358979323846));
    if (degrees < 0.0f)
        degrees += 360.0f;
    if (degrees >= 360.0f)
        degrees -= 360.0f;
    return degrees + 0.0f;
}

/// The coordinate axis least aligned with the unit vector v, ties going to the later axis.
glm::dvec3 LeastAlignedAxis(const glm::dvec3& v) {
    const glm::dvec3 a = glm::abs(v);
    if (a.x < a.y)
        return a.x < a.z ? glm::dvec3(1, 0, 0) : glm::dvec3(0, 0, 1);
    return a.y < a.z ? glm::dvec3(0, 1, 0) : glm::dvec3(0, 0, 1);
}

Quaternion ToFloat(double w, const glm::dvec3& v) {
    return Normalized(Quaternion(static_cast<float>(w), static_cast<float>(v.x), static_cast<float>(v.y),
                                 static_cast<float>(v.z)));
}

} // namespace

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    const float length = Magnitude(axis);
    if (length < k_VectorEpsilon)
        return k_Identity;
    const float half = degrees * k_Deg2Rad * 0.5f;
    return Quaternion(std::cos(half), axis * (std::sin(half) / length));
}

Quaternion Euler(const Vector3& degrees) {
    return AngleAxis(degrees.y, k_Up) * AngleAxis(degrees.x, k_Right) * AngleAxis(degrees.z, k_Forward);
}

Vector3 EulerAngles(const Quaternion& rotation) {
    // Work in double on the rotation matrix R = Ry * Rx * Rz, whose entries are
    //   m02 = sy cx, m22 = cy cx, m12 = -sx, and row 0 of Ry^T R = (cz, -sz, 0).
    glm::dvec4 q(rotation.x, rotation.y, rotation.z, rotation.w);
    const double norm = std::sqrt(glm::dot(q, q));
    if (!(norm > 0.0) || !std::isfinite(norm))
        return Vector3(0.0f);
    q /= norm;
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double m00 = 1.0 - 2.0 * (y * y + z * z);
    const double m01 = 2.0 * (x * y - w * z);
    const double m02 = 2.0 * (x * z + w * y);
    const double m12 = 2.0 * (y * z - w * x);
    const double m20 = 2.0 * (x * z - w * y);
    const double m21 = 2.0 * (y * z + w * x);
    const double m22 = 1.0 - 2.0 * (x * x + y * y);

    const double cosPitch = std::hypot(m02, m22);
    // atan2 rather than asin(-m12): asin loses precision next to straight up and down.
    const double pitch = std::atan2(-m12, cosPitch);
    double yaw = 0.0;
    double roll = 0.0;
    if (cosPitch > k_GimbalLockCos) {
        yaw = std::atan2(m02, m22);
        // Roll from what is left once yaw is undone, so that an imprecise yaw near the
        // poles is compensated rather than compounded.
        const double sy = std::sin(yaw);
        const double cy = std::cos(yaw);
        roll = std::atan2(sy * m21 - cy * m01, cy * m00 - sy * m20);
    } else {
        // With roll 0, R = Ry * Rx sends +X to (cos yaw, 0, -sin yaw).
        yaw = std::atan2(-m20, m00);
    }
    return Vector3(WrappedDegrees(pitch), WrappedDegrees(yaw), WrappedDegrees(roll));
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    const float forwardLength = Magnitude(forward);
    if (forwardLength < k_VectorEpsilon)
        return k_Identity;
    const Vector3 f = forward / forwardLength;
    Vector3 right = Cross(up, f);
    const float rightLength = Magnitude(right);
    if (rightLength < k_VectorEpsilon)
        return FromToRotation(k_Forward, f);
    right /= rightLength;
    // quatLookAtLH expects an up perpendicular to the direction: it clamps a short right
    // vector instead of normalising it, which would skew the basis for a steep up.
    return Normalized(glm::quatLookAtLH(f, Cross(f, right)));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    const double fromLength = std::sqrt(glm::dot(glm::dvec3(from), glm::dvec3(from)));
    const double toLength = std::sqrt(glm::dot(glm::dvec3(to), glm::dvec3(to)));
    if (fromLength < k_VectorEpsilon || toLength < k_VectorEpsilon)
        return k_Identity;
    const glm::dvec3 a = glm::dvec3(from) / fromLength;
    const glm::dvec3 b = glm::dvec3(to) / toLength;
    // (1 + cos t, sin t * axis) normalised is (cos t/2, sin t/2 * axis): the half-way
    // quaternion, without the acos that is imprecise for small angles.
    const double w = 1.0 + glm::dot(a, b);
    if (w < 1e-12)
        return ToFloat(0.0, glm::normalize(glm::cross(LeastAlignedAxis(a), a)));
    return ToFloat(w, glm::cross(a, b));
}

Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    const Quaternion start = Normalized(a);
    Quaternion end = Normalized(b);
    if (Dot(start, end) < 0.0f)
        end = -end;
    // At either end the weights below come out as exactly 1 and 0, whatever the angle: the same
    // result without the angle (the common case of a pose taken whole).
    if (t == 0.0f)
        return Normalized(start);
    if (t == 1.0f)
        return Normalized(end);
    // Equal ends (a channel held still between two keys) meet at angle 0, where the weights below
    // are the linear ones: the same result without the angle.
    if (start == end)
        return Normalized(start * (1.0f - t) + end * t);
    // Angle between the two as 4D unit vectors, from chord lengths (stable near 0).
    const float theta = 2.0f * std::atan2(glm::length(start - end), glm::length(start + end));
    const float sinTheta = std::sin(theta);
    float weightStart = 1.0f - t;
    float weightEnd = t;
    if (sinTheta > 1e-4f) {
        weightStart = std::sin((1.0f - t) * theta) / sinTheta;
        weightEnd = std::sin(t * theta) / sinTheta;
    }
    return Normalized(start * weightStart + end * weightEnd);
}

} // namespace engine::math
