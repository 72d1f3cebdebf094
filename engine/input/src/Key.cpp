/*
 * Maps keys to their names and back through one table, where a key's numeric value is its
 * position: KeyFromName searches for the position, and KeyName indexes with it.
 */
#include "engine/input/Key.h"

#include <array>

namespace engine::input {
namespace {

// In enumerator order, so a key's index is its position here.
// clang-format off
constexpr std::array<std::string_view, k_KeyCount> k_Names = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "Space", "LeftShift", "RightShift", "LeftControl", "Escape", "Return", "Tab", "Backspace",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
};
// clang-format on

} // namespace

std::optional<Key> KeyFromName(std::string_view name) {
    // The match is exact, case included, so "a" or an empty name finds nothing.
    for (std::size_t i = 0; i < k_Names.size(); ++i) {
        if (k_Names[i] == name) {
            return static_cast<Key>(i);
        }
    }
    return std::nullopt;
}

std::string_view KeyName(Key key) {
    // The index is not range-checked, so `key` must be a real enumerator.
    return k_Names[static_cast<std::size_t>(key)];
}

} // namespace engine::input
