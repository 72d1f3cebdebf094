#pragma once

#include "engine/math/Vector.h"

#include <cstdint>

namespace engine::math {

/// The process-wide random number stream. It starts from k_DefaultSeed in every process, so
/// a headless run draws the same numbers each time unless something calls InitState. The
/// sequence for a seed is the same on every platform and standard library. Main thread only.
class Random {
public:
    Random() = delete;

    static constexpr std::uint32_t k_DefaultSeed = 0x5EEDu;

    /// Restarts the stream from `seed`: the same seed gives the same draws afterwards.
    static void InitState(std::uint32_t seed);

    /// Uniform in [0, 1], both ends included.
    static float Value();

    /// Uniform between the two bounds, both included (either order works).
    static float Range(float minInclusive, float maxInclusive);

    /// Uniform integer in [minInclusive, maxExclusive); minInclusive when maxExclusive <=
    /// minInclusive.
    static int Range(int minInclusive, int maxExclusive);

    /// Uniform point inside (or on) the sphere of radius 1 about the origin.
    static Vector3 InsideUnitSphere();

    /// Uniform point inside (or on) the circle of radius 1 about the origin.
    static Vector2 InsideUnitCircle();

    /// Uniform direction: a point on the sphere of radius 1.
    static Vector3 OnUnitSphere();
};

} // namespace engine::math
