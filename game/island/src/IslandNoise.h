#pragma once

// Random numbers and noise for the island. Only integer hashing, floor and polynomials are used,
// so a seed gives the same island with every compiler and standard library.

#include <cmath>
#include <cstdint>

namespace game::island {

/// A small PCG32 stream: the island's own, so generating it never disturbs engine::math::Random.
class Rng {
public:
    explicit Rng(uint64_t seed, uint64_t stream = 1) : m_inc((stream << 1u) | 1u) {
        Next();
        m_state += seed;
        Next();
    }
    uint32_t Next() {
        const uint64_t old = m_state;
        m_state = old * 6364136223846793005ull + m_inc;
        const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
    /// Uniform in [0, 1).
    float Value() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }
    float Range(float lo, float hi) { return lo + (hi - lo) * Value(); }
    /// Uniform in [lo, hi).
    int Range(int lo, int hi) {
        return hi <= lo ? lo : lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo));
    }
    bool Chance(float p) { return Value() < p; }

private:
    uint64_t m_state = 0;
    uint64_t m_inc;
};

inline uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

/// Uniform in [0, 1) from a hash: per-face colour jitter and the like.
inline float HashValue(int32_t x, int32_t y, uint32_t seed) {
    return static_cast<float>(Hash(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

inline float Fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

/// Gradient noise in about [-1, 1], one lattice cell per unit.
inline float Noise(float x, float y, uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const float dx = x - fx, dy = y - fy;
    auto grad = [&](int32_t cx, int32_t cy, float px, float py) {
        constexpr float d = 0.70710678f;
        switch (Hash(cx, cy, seed) & 7u) {
        case 0:
            return px;
        case 1:
            return -px;
        case 2:
            return py;
        case 3:
            return -py;
        case 4:
            return d * (px + py);
        case 5:
            return d * (px - py);
        case 6:
            return d * (-px + py);
        default:
            return d * (-px - py);
        }
    };
    const float n00 = grad(ix, iy, dx, dy);
    const float n10 = grad(ix + 1, iy, dx - 1.0f, dy);
    const float n01 = grad(ix, iy + 1, dx, dy - 1.0f);
    const float n11 = grad(ix + 1, iy + 1, dx - 1.0f, dy - 1.0f);
    const float u = Fade(dx), v = Fade(dy);
    const float a = n00 + (n10 - n00) * u;
    const float b = n01 + (n11 - n01) * u;
    return 1.4f * (a + (b - a) * v);
}

/// Fractal sum of `octaves` noise layers, each twice the frequency and half the amplitude of the
/// one before; about [-1, 1].
inline float Fbm(float x, float y, uint32_t seed, int octaves) {
    float sum = 0.0f, amplitude = 1.0f, total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * Noise(x, y, seed + static_cast<uint32_t>(i) * 7919u);
        total += amplitude;
        amplitude *= 0.5f;
        x = x * 2.03f + 17.1f;
        y = y * 2.03f - 11.7f;
    }
    return sum / total;
}

/// Ridged fractal noise in [0, 1]: sharp crests where the noise crosses zero (mountain ridges).
inline float Ridged(float x, float y, uint32_t seed, int octaves) {
    float sum = 0.0f, amplitude = 1.0f, total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        const float r = 1.0f - std::fabs(Noise(x, y, seed + static_cast<uint32_t>(i) * 104729u));
        sum += amplitude * r * r;
        total += amplitude;
        amplitude *= 0.5f;
        x = x * 2.1f + 5.3f;
        y = y * 2.1f + 9.1f;
    }
    return sum / total;
}

/// 0 at or below `edge0`, 1 at or above `edge1` (either order), smooth in between.
inline float SmoothStep(float edge0, float edge1, float x) {
    float t = (x - edge0) / (edge1 - edge0);
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return t * t * (3.0f - 2.0f * t);
}

} // namespace game::island
