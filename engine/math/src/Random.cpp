#include "engine/math/Random.h"

#include <cmath>
#include <random>

namespace engine::math {

namespace {

// mt19937's output for a seed is fixed by the C++ standard; the standard distributions are
// not, so the mapping to floats and ranges is done here by hand.
std::mt19937& Stream() {
    static std::mt19937 stream{Random::k_DefaultSeed};
    return stream;
}

std::uint32_t NextBits() {
    return static_cast<std::uint32_t>(Stream()());
}

constexpr float k_TwoPi = 2.0f * k_Pi;

} // namespace

void Random::InitState(std::uint32_t seed) {
    Stream().seed(seed);
}

float Random::Value() {
    // 24 bits fit a float exactly; dividing by the largest of them reaches 1 exactly.
    constexpr std::uint32_t k_Max24 = (1u << 24) - 1u;
    return static_cast<float>(NextBits() >> 8) / static_cast<float>(k_Max24);
}

float Random::Range(float minInclusive, float maxInclusive) {
    const float value = minInclusive + (maxInclusive - minInclusive) * Value();
    // Rounding may land one step outside the bounds.
    return Clamp(value, std::min(minInclusive, maxInclusive), std::max(minInclusive, maxInclusive));
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive)
        return minInclusive;
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Draws at or above the largest multiple of span would favour small results: redraw.
    const std::uint64_t limit = ((std::uint64_t{1} << 32) / span) * span;
    std::uint64_t bits = NextBits();
    while (bits >= limit)
        bits = NextBits();
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(bits % span));
}

Vector3 Random::OnUnitSphere() {
    // Uniform height and uniform longitude give a uniform point on the sphere.
    const float z = Range(-1.0f, 1.0f);
    const float longitude = Value() * k_TwoPi;
    const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return Vector3(ring * std::cos(longitude), ring * std::sin(longitude), z);
}

Vector3 Random::InsideUnitSphere() {
    // The cube root spreads the radius so that equal volumes get equal chances.
    const Vector3 direction = OnUnitSphere();
    return direction * std::cbrt(Value());
}

Vector2 Random::InsideUnitCircle() {
    const float angle = Value() * k_TwoPi;
    const float radius = std::sqrt(Value());
    return Vector2(radius * std::cos(angle), radius * std::sin(angle));
}

} // namespace engine::math
