/*
 * Packs the six or eight hex digits after a '#' into 32 bits, first digit highest, for FromRGBA32;
 * any other text gives nullopt.
 */
#include "engine/math/Color.h"

namespace engine::math {

namespace {

std::optional<std::uint32_t> HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<std::uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint32_t>(c - 'A' + 10);
    return std::nullopt;
}

} // namespace

std::optional<Color> Color::FromHex(std::string_view text) {
    if (text.empty() || text.front() != '#')
        return std::nullopt;
    const std::string_view digits = text.substr(1);
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        const std::optional<std::uint32_t> digit = HexDigit(c);
        if (!digit)
            return std::nullopt;
        // Eight digits fill the 32 bits exactly, so the length check above keeps this shift from
        // losing any.
        value = (value << 4) | *digit;
    }
    // Six digits get a low byte of FF: "#FF8000" becomes 0xFF8000FF, the same as "#FF8000FF".
    if (digits.size() == 6)
        value = (value << 8) | 0xFFu;
    return FromRGBA32(value);
}

} // namespace engine::math
