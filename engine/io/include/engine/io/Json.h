#pragma once

// The one reader of JSON documents the game loads (content files, options, downloaded
// descriptors). Everything it returns is safe for the recursive code that walks documents.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine::io {

/// Lists and objects inside one another that ParseJson accepts; the game's own files use a dozen.
inline constexpr std::size_t k_MaxJsonNesting = 100;

/// Deepest nesting of lists and objects in JSON `text` (strings skipped), in one pass, no recursion.
std::size_t JsonNestingDepth(std::string_view text);

/// Reads `text` as exactly one JSON value. Empty, with `error` (if given) set to one line saying
/// what is wrong and where ("line N", and the field for a bad number), when the text is not JSON,
/// is nested deeper than k_MaxJsonNesting, repeats a key within one object, or holds a number
/// that is not finite or lies outside the range of a float. Never throws.
std::optional<nlohmann::json> ParseJson(std::string_view text, std::string* error = nullptr);

} // namespace engine::io
