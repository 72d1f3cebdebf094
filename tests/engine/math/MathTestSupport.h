/*
 * Gives the math tests readable output and tolerant comparisons. The PrintTo overloads let
 * GoogleTest print GLM values, and VectorNear and SameRotation use that printing to build messages
 * for EXPECT_TRUE.
 */
#pragma once

#include "engine/math/Math.h"

#include <gtest/gtest.h>
#include <ostream>

// Readable failure messages for GLM types, found by argument-dependent lookup.
namespace glm {
inline void PrintTo(const vec2& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}
inline void PrintTo(const vec3& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(const quat& q, std::ostream* os) {
    *os << "quat(x " << q.x << ", y " << q.y << ", z " << q.z << ", w " << q.w << ")";
}
} // namespace glm

namespace engine::math::testing {

// Measures the length of the difference, not each component, and a distance equal to the tolerance
// passes. A NaN fails, since its comparison is false.
inline ::testing::AssertionResult VectorNear(const Vector3& actual, const Vector3& expected,
                                             float tolerance = 1e-5f) {
    if (Magnitude(actual - expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << ::testing::PrintToString(actual) << ", expected "
           << ::testing::PrintToString(expected) << " (tolerance " << tolerance << ")";
}

/// Same rotation: both turn every basis vector the same way (q and -q agree).
inline ::testing::AssertionResult SameRotation(const Quaternion& actual, const Quaternion& expected,
                                               float tolerance = 1e-5f) {
    // Three basis vectors pin down a rotation completely. Comparing the turned vectors instead of
    // the components is what lets q and -q agree, and the message names the first axis that
    // differs.
    for (const Vector3& axis : {k_Right, k_Up, k_Forward}) {
        if (Magnitude(actual * axis - expected * axis) > tolerance)
            return ::testing::AssertionFailure()
                   << ::testing::PrintToString(actual) << " and " << ::testing::PrintToString(expected)
                   << " turn " << ::testing::PrintToString(axis) << " to "
                   << ::testing::PrintToString(actual * axis) << " and "
                   << ::testing::PrintToString(expected * axis);
    }
    return ::testing::AssertionSuccess();
}

} // namespace engine::math::testing
