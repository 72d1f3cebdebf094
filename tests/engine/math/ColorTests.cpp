/*
 * Checks how Color is read from hex text and packed integers, and how colors blend and multiply.
 * Comparisons are exact where the arithmetic is exact in float, and go through ExpectColorNear
 * where channels are fractions of 255.
 */
#include "MathTestSupport.h"

#include <optional>
#include <string_view>

namespace engine::math {
namespace {

void ExpectColorNear(const Color& actual, const Color& expected) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6f);
    EXPECT_NEAR(actual.g, expected.g, 1e-6f);
    EXPECT_NEAR(actual.b, expected.b, 1e-6f);
    EXPECT_NEAR(actual.a, expected.a, 1e-6f);
}

TEST(Color, ParsesHexWithOrWithoutAlpha) {
    struct Case {
        std::string_view text;
        Color expected;
    };
    // Each pair of digits is divided by 255: 0x33 is 51, and 51 / 255 is 0.2. Without a fourth
    // pair alpha is 1.
    const Case cases[] = {
        {"#FF000080", {1, 0, 0, 128.0f / 255.0f}},
        {"#00ff00", {0, 1, 0, 1}},
        {"#336699", {0.2f, 0.4f, 0.6f, 1}},
        {"#aBcDeF00", {171.0f / 255.0f, 205.0f / 255.0f, 239.0f / 255.0f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Color> parsed = Color::FromHex(c.text);
        ASSERT_TRUE(parsed.has_value());
        ExpectColorNear(*parsed, c.expected);
    }
}

TEST(Color, RejectsMalformedHex) {
    // Only six or eight digits after the # are accepted, so four, seven and nine fail, as do signs
    // and spaces.
    for (std::string_view text : {"", "#", "FF0000", "#FF00", "#FF0000F", "#FF0000FF0", "#GG0000", "#FF 000",
                                  " #FF0000", "#FF0000 ", "#-F0000", "0xFF0000"}) {
        EXPECT_FALSE(Color::FromHex(text).has_value()) << "'" << text << "'";
    }
}

TEST(Color, ConvertsPackedRgbaAndInterpolates) {
    // Red sits in the highest byte and alpha in the lowest.
    ExpectColorNear(Color::FromRGBA32(0x336699FFu), {0.2f, 0.4f, 0.6f, 1});
    ExpectColorNear(Color::FromRGBA32(0x00000000u), Color::k_Clear);
    EXPECT_EQ(Color::FromRGBA32(0xFFFFFFFFu), Color::k_White);

    EXPECT_EQ(Lerp(Color::k_Black, Color::k_White, 0.5f), Color::k_Gray);
    // Lerp clamps 2 to 1, while LerpUnclamped below really doubles: 0 + 2 * 0.5 gives white.
    EXPECT_EQ(Lerp(Color::k_Black, Color::k_White, 2.0f), Color::k_White);
    ExpectColorNear(Lerp(Color::k_Clear, Color::k_Red, 0.25f), {0.25f, 0, 0, 0.25f});
    ExpectColorNear(LerpUnclamped(Color::k_Black, Color::k_Gray, 2.0f), Color::k_White);
    const Color tint{0.5f, 1, 1, 0.5f};
    EXPECT_EQ(Color::k_Red * tint, (Color{0.5f, 0, 0, 0.5f}));

    constexpr Color opaque{0.1f, 0.2f, 0.3f};
    EXPECT_EQ(opaque.a, 1.0f);
}

} // namespace
} // namespace engine::math
