#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace engine::input {

/// The keys the game can read. Keys are physical positions (SDL scancodes): `W` is the key where W sits on
/// a US layout, whatever the layout prints on it, so WASD movement works on every keyboard.
// clang-format off
enum class Key {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space, LeftShift, RightShift, LeftControl, Escape, Return, Tab, Backspace,
    UpArrow, DownArrow, LeftArrow, RightArrow,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
// clang-format on

/// Number of values of `Key`; `static_cast<std::size_t>(key)` is always below it.
inline constexpr std::size_t k_KeyCount = static_cast<std::size_t>(Key::F12) + 1;

/// The key called `name`, exactly as the enumerator is spelt ("Space", "E", "LeftShift", "Alpha1", "F5");
/// case-sensitive. Nothing for any other text.
std::optional<Key> KeyFromName(std::string_view name);
/// The enumerator's spelling; `KeyFromName(KeyName(k)) == k` for every key.
std::string_view KeyName(Key key);

} // namespace engine::input
