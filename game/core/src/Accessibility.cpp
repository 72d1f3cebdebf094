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

// Each pair stays apart in hue and lightness for its kind of colour blindness (checked on shots
// by scripts/colour-blind); Standard is the game's green and red.
StatePair Pair(Accessibility::Palette palette) {
    switch (palette) {
    case Accessibility::Palette::Deuteranopia:
    case Accessibility::Palette::Protanopia:
        // Blue against orange: the axis red-green colour blindness keeps.
        return {{0.1f, 0.55f, 1.0f, 1.0f}, {1.0f, 0.6f, 0.0f, 1.0f}};
    case Accessibility::Palette::Tritanopia:
        // Cyan against red: the axis blue-yellow colour blindness keeps.
        return {{0.0f, 0.9f, 0.9f, 1.0f}, {0.9f, 0.0f, 0.1f, 1.0f}};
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
