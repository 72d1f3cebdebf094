#include "game/core/Accessibility.h"

#include <algorithm>
#include <array>
#include <limits>

namespace game {

namespace {

Accessibility g_accessibility;

using Color = engine::math::Color;

constexpr std::size_t k_CueCount = static_cast<std::size_t>(Accessibility::Cue::PowerCharging) + 1;
using Row = std::array<std::optional<Color>, k_CueCount>;

constexpr Color Rgb(int r, int g, int b) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            1.0f};
}

// Every colour that tells a state apart, one row per palette, in the order of Accessibility::Cue.
// The crosshair's pairs stay apart for their kind of colour blindness both in colour (CIEDE2000
// above 45) and in brightness (a contrast ratio above 4:1), as scripts/colour-blind measures them
// on shots; the standard pair is the game's green and red, which red-green colour blindness sees
// as two yellows. The rings take yellow and blue against red-green colour blindness and red and
// teal against blue-yellow colour blindness; the standard palette keeps the designed gold and
// pale blue rings, the gold markers and the orange power bar.
Row PaletteRow(Accessibility::Palette palette) {
    constexpr Color k_Cyan = Rgb(80, 255, 255);
    constexpr Color k_Yellow = Rgb(240, 228, 66);
    constexpr Color k_Blue = Rgb(0, 90, 181);
    switch (palette) {
    case Accessibility::Palette::Deuteranopia:
        return {k_Cyan, Rgb(160, 0, 0), k_Yellow, k_Blue, k_Yellow, k_Cyan, Rgb(160, 0, 0)};
    case Accessibility::Palette::Protanopia:
        // Red looks darker still to protanopes: a brown-orange keeps the off state visible.
        return {k_Cyan, Rgb(180, 60, 0), k_Yellow, k_Blue, k_Yellow, k_Cyan, Rgb(180, 60, 0)};
    case Accessibility::Palette::Tritanopia:
        return {k_Cyan, Rgb(200, 0, 60), Rgb(230, 40, 90), Rgb(0, 170, 170), Rgb(255, 90, 120),
                k_Cyan, Rgb(200, 0, 60)};
    case Accessibility::Palette::Standard:
        break;
    }
    return {Rgb(0, 255, 0), Rgb(255, 0, 0), std::nullopt, std::nullopt,
            std::nullopt,   std::nullopt,   std::nullopt};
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
    return *CueColour(onTarget ? Cue::OnTarget : Cue::OffTarget);
}

std::optional<Color> Accessibility::CueColour(Cue cue) const {
    return PaletteRow(palette)[static_cast<std::size_t>(cue)];
}

} // namespace game
