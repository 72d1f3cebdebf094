// Line breaking and shrink-to-fit of text widgets, measured with a fixed-pitch stand-in font.
#include "engine/ui/TextLayout.h"

#include <gtest/gtest.h>
#include <string>

using engine::ui::FitText;
using engine::ui::WrapText;

namespace {

/// Every character (code point) is half the size wide.
float Monospace(const char* from, const char* to, float size) {
    // Counts the bytes that start a character and skips UTF-8 continuation bytes, which have the
    // form 10xxxxxx. A two-byte letter therefore counts once.
    float chars = 0.0f;
    for (const char* p = from; p < to; ++p)
        if ((static_cast<unsigned char>(*p) & 0xC0u) != 0x80u)
            chars += 1.0f;
    return chars * size * 0.5f;
}

// Turns the byte ranges from WrapText into strings; `last` is one past the end of the line. At the
// default size of 2 a character is 1 wide, so `width` reads as characters per line.
std::vector<std::string> Lines(const std::string& text, float width, float size = 2.0f) {
    std::vector<std::string> out;
    for (const auto& [first, last] : WrapText(text, width, size, Monospace))
        out.push_back(text.substr(first, last - first));
    return out;
}

} // namespace

TEST(TextLayout, LinesBreakBeforeTheWordThatWouldOverflowAndAtNewlines) {
    struct Case {
        std::string text;
        float width; // characters per line at size 2
        std::vector<std::string> lines;
    };
    // A line may fill the width exactly: "the quick" is 9 characters and fits in 9 but not in 8. A
    // word longer than the line is cut, each line takes at least one character however narrow the
    // box, and empty text still gives one line.
    const std::vector<Case> cases{
        {"the quick brown fox", 10, {"the quick", "brown fox"}},
        {"the quick brown fox", 9, {"the quick", "brown fox"}},
        {"the quick brown fox", 8, {"the", "quick", "brown", "fox"}},
        {"one\n\ntwo  three", 20, {"one", "", "two  three"}},
        {"abcdefghij kl", 4, {"abcd", "efgh", "ij", "kl"}},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
        {"tiny", 0.1f, {"t", "i", "n", "y"}},
        {"", 5, {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.text, c.width), c.lines) << "'" << c.text << "' in " << c.width;
}

TEST(TextLayout, BestFitShrinksUntilTheLinesFitTheHeightAndStopsAtTheMinimum) {
    const std::string text = "a long line of dialogue that needs several lines";
    // 48 characters in a box 40 wide and 20 high: at size 10 (8 per line) it takes 8 lines.
    const auto fitted = FitText(text, 40.0f, 20.0f, 10.0f, 2.0f, 1.0f, Monospace);
    // Size 5 fits 16 characters across and needs 4 lines, exactly 20 high. Size 6 fits 13 and
    // still needs 4 lines, which makes 24, so the size one above must fail.
    EXPECT_LE(fitted.size * static_cast<float>(fitted.lines.size()), 20.0f);
    EXPECT_GT(fitted.size, 2.0f);
    const auto bigger = WrapText(text, 40.0f, fitted.size + 1.0f, Monospace);
    EXPECT_GT((fitted.size + 1.0f) * static_cast<float>(bigger.size()), 20.0f)
        << "the largest size that fits";

    // Four characters at size 10 are 20 wide and one line high, so the text keeps the largest
    // size.
    const auto short_text = FitText("fits", 40.0f, 20.0f, 10.0f, 2.0f, 1.0f, Monospace);
    EXPECT_FLOAT_EQ(short_text.size, 10.0f);
    // A height of 1 cannot hold even one line at the minimum of 4; the minimum is returned anyway
    // and the text overflows.
    const auto hopeless = FitText(text, 40.0f, 1.0f, 10.0f, 4.0f, 1.0f, Monospace);
    EXPECT_FLOAT_EQ(hopeless.size, 4.0f);
}

TEST(TextLayout, TheTextScaleGrowsAWidgetsTextWhereItsBoxHasRoomAndNeverShrinksItBelowTheDesign) {
    struct Case {
        float scale;
        const char* text;
        float width, height; ///< pixels, at two pixels per canvas unit
        bool bestFit;
        float size; ///< pixels
    };
    // Designed at 10 units (20 px); best fit down to 6 units (12 px).
    const std::vector<Case> cases = {
        {1.0f, "fits", 400, 100, false, 20},     // as designed
        {1.5f, "fits", 400, 100, false, 30},     // room: grows
        {2.0f, "fits", 400, 100, false, 40},     // room: grows to twice
        {2.0f, "fits", 400, 30, false, 30},      // one line 30 high: the largest that fits
        {2.0f, "fits", 400, 10, false, 20},      // no room even as designed: as designed
        {2.0f, "fits", 400, 10, true, 12},       // best fit still shrinks to its minimum
        {3.0f, "fits", 400, 100, false, 40},     // the scale stops at two
        {0.5f, "fits", 400, 100, false, 20},     // and at one
        {2.0f, "aaaa bbbb", 100, 80, false, 40}, // wraps into two lines of 40
        {2.0f, "aaaa bbbb", 100, 79, false, 38}, // a pixel less: a step smaller, still two lines
    };
    for (const Case& c : cases) {
        engine::ui::SetTextScale(c.scale);
        const auto fitted =
            engine::ui::FitWidgetText(c.text, 10, c.bestFit, 6, c.width, c.height, 2.0f, Monospace);
        EXPECT_FLOAT_EQ(fitted.size, c.size)
            << c.scale << " '" << c.text << "' in " << c.width << "x" << c.height;
    }
    engine::ui::SetTextScale(1.0f);
}
