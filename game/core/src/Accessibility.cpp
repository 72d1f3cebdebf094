#include "game/core/Accessibility.h"

#include <algorithm>
#include <limits>

namespace game {

namespace {

Accessibility g_accessibility;

using Color = engine::math::Color;

struct StatePair {
    Color yes;
    Color no;
};

// Each pair stays apart for its kind of colour blindness both in colour (CIEDE2000 above 45) and
// in brightness (a contrast ratio above 4:1), as scripts/colour-blind measures it on shots; the
// standard pair is the game's green and red, which red-green colour blindness sees as two yellows.
StatePair Pair(Accessibility::Palette palette) {
    constexpr Color k_Cyan{80.0f / 255.0f, 1.0f, 1.0f, 1.0f};
    constexpr Color k_DarkRed{160.0f / 255.0f, 0.0f, 0.0f, 1.0f};
    switch (palette) {
    case Accessibility::Palette::Deuteranopia:
        return {k_Cyan, k_DarkRed};
    case Accessibility::Palette::Protanopia:
        // Red looks darker still to protanopes: a brown-orange keeps the off state visible.
        return {k_Cyan, {180.0f / 255.0f, 60.0f / 255.0f, 0.0f, 1.0f}};
    case Accessibility::Palette::Tritanopia:
        return {k_Cyan, {200.0f / 255.0f, 0.0f, 60.0f / 255.0f, 1.0f}};
    case Accessibility::Palette::Standard:
        break;
    }
    return {{0.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}};
}

} // namespace

Accessibility& Accessibility::Current() {
    return g_accessibility;
}

float Accessibility::CharactersPerSecond(TypingSpeed typing, float framesPerSecond) {
    const float perFrame = std::max(framesPerSecond, 1.0f);
    switch (typing) {
    case TypingSpeed::Slow:
        return std::min(perFrame, 15.0f);
    case TypingSpeed::Fast:
        return std::max(perFrame, 90.0f);
    case TypingSpeed::Instant:
        return std::numeric_limits<float>::infinity();
    case TypingSpeed::Normal:
        break;
    }
    return perFrame;
}

float Accessibility::ReadingSeconds(int characters) {
    // About 15 characters a second, a slow reading pace, and never under two seconds.
    return std::max(2.0f, 1.0f + static_cast<float>(std::max(characters, 0)) / 15.0f);
}

Color Accessibility::CrosshairColour(bool onTarget) const {
    const StatePair pair = Pair(palette);
    return onTarget ? pair.yes : pair.no;
}

} // namespace game
