/*
 * Escapes text for a URL query byte by byte: spaces become '+', while control, reserved and
 * non-ASCII bytes become '%' with two lowercase hex digits.
 */
#include "engine/io/UrlEscape.h"

namespace engine::io {
namespace {

// Listing '+' and '%' keeps a literal plus distinct from a space: "a+b c" gives "a%2bb+c".
constexpr std::string_view k_Reserved = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";

bool NeedsEscape(unsigned char byte) {
    return byte < 32 || byte > 126 || k_Reserved.find(static_cast<char>(byte)) != std::string_view::npos;
}

} // namespace

std::string EscapeUrl(std::string_view text) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ') {
            escaped.push_back('+');
        } else if (NeedsEscape(byte)) {
            escaped.push_back('%');
            escaped.push_back(digits[byte >> 4]);
            escaped.push_back(digits[byte & 0x0f]);
        } else {
            escaped.push_back(c);
        }
    }
    return escaped;
}

} // namespace engine::io
