#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

#include <cmath>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

// Matrices are column-major and act on column vectors: `m * v`, and `a * b` applies b first.
// A default-constructed Matrix4 is the identity.

namespace engine::math {

using Matrix4 = glm::mat4;

/// Transform that scales, then rotates, then translates: what a Transform with these local
/// position, rotation and scale applies to a point.
inline Matrix4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    Matrix4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vector4(position, 1.0f);
    return m;
}

/// Inverse of m; the zero matrix when m is singular (or not finite).
inline Matrix4 Inverse(const Matrix4& m) {
    const float determinant = glm::determinant(m);
    if (determinant == 0.0f || !std::isfinite(determinant))
        return Matrix4(0.0f);
    return glm::inverse(m);
}

/// The point p transformed by m, divided by the resulting w so projections work too. When
/// w comes out 0 (a point on the projection's eye plane) the undivided result is returned.
inline Vector3 MultiplyPoint(const Matrix4& m, const Vector3& p) {
    const Vector4 r = m * Vector4(p, 1.0f);
    if (r.w == 0.0f)
        return Vector3(r);
    return Vector3(r) / r.w;
}

/// The point p transformed by an affine m (translation applies, no division by w).
inline Vector3 MultiplyPoint3x4(const Matrix4& m, const Vector3& p) {
    return Vector3(m * Vector4(p, 1.0f));
}

/// The direction v transformed by m's rotation and scale (translation does not apply).
inline Vector3 MultiplyVector(const Matrix4& m, const Vector3& v) {
    return glm::mat3(m) * v;
}

} // namespace engine::math
