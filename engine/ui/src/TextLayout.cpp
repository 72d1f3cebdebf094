/*
 * Breaks text into lines and chooses a font size at which they fit a box. FitWidgetText turns a
 * widget's settings into sizes, FitText tries them from large to small, and WrapText splits the
 * text at newlines for each try and has WrapParagraph wrap the pieces. Widths come from the
 * caller's measure function. Lines are byte offsets into the text, so they mean something only
 * together with that same text.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {

// UTF-8 bytes after the first have the form 10xxxxxx: in C3 A9, only A9 matches. Line breaks must
// not fall before one.
bool Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

/// Lays out one paragraph [begin, end) of `text` (no '\n' inside), appending its lines.
void WrapParagraph(std::string_view text, size_t begin, size_t end, float width, float size,
                   const MeasureText& measure, std::vector<TextLine>& out) {
    const char* base = text.data();
    auto fits = [&](size_t from, size_t to) { return measure(base + from, base + to, size) <= width; };
    auto trimmed = [&](size_t from, size_t to) {
        while (to > from && text[to - 1] == ' ')
            --to;
        return to;
    };
    size_t start = begin;
    // An empty paragraph still gives a line, so blank lines take up height.
    if (start == end) {
        out.emplace_back(start, start);
        return;
    }
    while (start < end) {
        size_t lineEnd = start; // the end of the last word that fits on this line
        size_t cursor = start;
        while (cursor < end) {
            size_t next = cursor;
            while (next < end && text[next] == ' ')
                ++next;
            while (next < end && text[next] != ' ')
                ++next;
            // Spaces at the end are not measured, so they cannot push a word to the next line.
            if (!fits(start, trimmed(start, next)))
                break;
            lineEnd = cursor = next;
        }
        if (lineEnd == start) {
            // Not even the first word fits: break it after the most characters that do, one at least.
            size_t cut = start;
            size_t probe = start;
            do {
                ++probe;
                while (probe < end && Continuation(text[probe]))
                    ++probe;
                // The first character is taken without measuring, so the line advances even when
                // the width is too small for anything.
                if (cut != start && !fits(start, probe))
                    break;
                cut = probe;
            } while (probe < end && text[probe] != ' ');
            lineEnd = cut;
        }
        out.emplace_back(start, trimmed(start, lineEnd));
        start = lineEnd;
        // Spaces at a break belong to neither line: "ab cd" with room for three equal characters
        // gives [0, 2) and [3, 5).
        while (start < end && text[start] == ' ')
            ++start;
    }
}

} // namespace

std::vector<TextLine> WrapText(std::string_view text, float width, float size, const MeasureText& measure) {
    std::vector<TextLine> lines;
    size_t begin = 0;
    for (;;) {
        const size_t newline = text.find('\n', begin);
        const size_t end = newline == std::string_view::npos ? text.size() : newline;
        WrapParagraph(text, begin, end, width, size, measure, lines);
        if (newline == std::string_view::npos)
            break;
        // A newline at the very end leaves an empty last paragraph, so "a\n" has two lines.
        begin = newline + 1;
    }
    return lines;
}

FittedText FitText(std::string_view text, float width, float height, float size, float minSize, float step,
                   const MeasureText& measure) {
    FittedText fitted;
    const float smallest = std::min(size, minSize);
    for (float s = size;; s -= step) {
        // The last step lands on the smallest size and not below it: 20 with a minimum of 13 and a
        // step of 4 tries 20, 16, 13. The 13 is returned even if its lines are too tall.
        if (s <= smallest || step <= 0.0f)
            s = std::max(smallest, 1.0f);
        fitted.size = s;
        fitted.lines = WrapText(text, width, s, measure);
        // A line is as high as the font size, so three lines at 16 need 48.
        if (s * static_cast<float>(fitted.lines.size()) <= height || s <= smallest || step <= 0.0f)
            return fitted;
    }
}

namespace {
float g_textScale = 1.0f;
bool g_highContrast = false;
} // namespace

void SetHighContrastText(bool on) {
    g_highContrast = on;
}

bool HighContrastText() {
    return g_highContrast;
}

void SetTextScale(float scale) {
    g_textScale = std::isfinite(scale) ? std::clamp(scale, 1.0f, 2.0f) : 1.0f;
}

float TextScale() {
    return g_textScale;
}

FittedText FitWidgetText(std::string_view text, int fontSize, bool bestFit, int minFontSize, float width,
                         float height, float unit, const MeasureText& measure) {
    const float designed = static_cast<float>(std::max(fontSize, 1)) * unit;
    // Without best fit, the designed size is the lower limit, so only the enlargement from the
    // text scale can be given back. Font size 20, unit 2 and text scale 1.5 start at 60 and go
    // down by 2 to 40 at the least.
    const float smallest = bestFit ? static_cast<float>(std::max(minFontSize, 1)) * unit : designed;
    return FitText(text, std::max(width, 1.0f), height, designed * g_textScale, smallest, unit, measure);
}

} // namespace engine::ui
