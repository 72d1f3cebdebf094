#pragma once

#include "engine/math/Scalar.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace engine::math {

/// A linear RGBA colour, channels nominally in [0, 1] (brighter values are allowed).
/// Color{r, g, b} is opaque; Color{} is opaque black.
struct Color {
    float r = 0.0f; ///< red
    float g = 0.0f; ///< green
    float b = 0.0f; ///< blue
    float a = 1.0f; ///< opacity: 0 transparent, 1 opaque

    static const Color k_White;
    static const Color k_Black;
    static const Color k_Red;
    static const Color k_Green;
    static const Color k_Blue;
    static const Color k_Yellow;
    static const Color k_Cyan;
    static const Color k_Magenta;
    static const Color k_Gray;
    static const Color k_Grey;
    static const Color k_Clear; ///< transparent black

    /// The colour written as 0xRRGGBBAA, each byte mapping 0..255 to 0..1.
    static constexpr Color FromRGBA32(std::uint32_t rgba);

    /// Parses "#RRGGBB" (opaque) or "#RRGGBBAA", hex digits in either case. Anything else,
    /// including surrounding spaces, gives nullopt.
    static std::optional<Color> FromHex(std::string_view text);

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color Color::k_White{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::k_Black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::k_Red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::k_Green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::k_Blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::k_Yellow{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};
inline constexpr Color Color::k_Cyan{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::k_Magenta{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::k_Gray{0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr Color Color::k_Grey = Color::k_Gray;
inline constexpr Color Color::k_Clear{0.0f, 0.0f, 0.0f, 0.0f};

constexpr Color Color::FromRGBA32(std::uint32_t rgba) {
    auto channel = [rgba](int shift) { return static_cast<float>((rgba >> shift) & 0xFFu) / 255.0f; };
    return Color{channel(24), channel(16), channel(8), channel(0)};
}

constexpr Color operator+(const Color& x, const Color& y) {
    return Color{x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
constexpr Color operator-(const Color& x, const Color& y) {
    return Color{x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
/// Componentwise product (tinting).
constexpr Color operator*(const Color& x, const Color& y) {
    return Color{x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
/// Every channel, opacity included, scaled by s.
constexpr Color operator*(const Color& c, float s) {
    return Color{c.r * s, c.g * s, c.b * s, c.a * s};
}
constexpr Color operator*(float s, const Color& c) {
    return c * s;
}

/// Channelwise interpolation, t taken as is.
constexpr Color LerpUnclamped(const Color& x, const Color& y, float t) {
    return Color{LerpUnclamped(x.r, y.r, t), LerpUnclamped(x.g, y.g, t), LerpUnclamped(x.b, y.b, t),
                 LerpUnclamped(x.a, y.a, t)};
}

/// x at t <= 0, y at t >= 1, channelwise linear in between.
constexpr Color Lerp(const Color& x, const Color& y, float t) {
    return LerpUnclamped(x, y, Clamp01(t));
}

} // namespace engine::math
