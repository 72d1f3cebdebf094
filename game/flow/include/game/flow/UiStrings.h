#pragma once

#include <string>
#include <string_view>

namespace game {

/// The interface's own words, from one table, so the game can be put into another language in
/// one place. An unknown key reads as itself.
const std::string& UiString(std::string_view key);

} // namespace game
