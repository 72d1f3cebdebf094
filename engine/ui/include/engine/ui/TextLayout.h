#pragma once

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::ui {

/// Width of the UTF-8 text [from, to) drawn at `size` pixels.
using MeasureText = std::function<float(const char* from, const char* to, float size)>;

/// One line of laid-out text: byte offsets [first, last) into the text.
using TextLine = std::pair<size_t, size_t>;

/// Breaks `text` into lines no wider than `width` at `size`: at each '\n', otherwise before the
/// word that would overflow (the spaces at a break belong to no line). A word wider than a whole
/// line is broken between characters, never inside one.
std::vector<TextLine> WrapText(std::string_view text, float width, float size, const MeasureText& measure);

/// Text laid out to fit a rectangle.
struct FittedText {
    float size = 0.0f; ///< pixels
    std::vector<TextLine> lines;
};

/// Wraps at `size` pixels; when the lines are taller than `height` (one `size` per line), tries
/// the sizes below in steps of `step` down to `minSize` and keeps the first that fits, or
/// `minSize` when none does.
FittedText FitText(std::string_view text, float width, float height, float size, float minSize, float step,
                   const MeasureText& measure);

/// The size the player chose for every widget's text, 1 (as designed) .. 2; outside values are
/// clamped. Main thread only.
void SetTextScale(float scale);
float TextScale();

/// High-contrast text: every text widget's lines are drawn on an opaque backdrop (black behind
/// light text, white behind dark) and the touch buttons' faces are drawn opaque. Main thread only.
void SetHighContrastText(bool on);
bool HighContrastText();

/// A text widget's text laid out in its rectangle (`width` x `height` pixels, `unit` pixels per
/// canvas unit): at `fontSize` times TextScale() where the lines fit, else the largest size that
/// fits in steps of one unit, never below `fontSize` (with best fit, `minFontSize`). A larger
/// text scale therefore never makes text spill out of a rectangle it fitted at the designed size.
FittedText FitWidgetText(std::string_view text, int fontSize, bool bestFit, int minFontSize, float width,
                         float height, float unit, const MeasureText& measure);

} // namespace engine::ui
