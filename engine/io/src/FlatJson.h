#pragma once

// Strict reader for the flat JSON objects the io module loads (preferences, settings).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace engine::io::detail {

/// A member value that is itself an object or an array; flat files reject these.
struct NestedValue {
    bool isArray = false;
};

/// A member's value as read. Integers that fit int64 arrive as int64; only larger ones as uint64.
using FlatValue =
    std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, NestedValue>;

/// Handles one member; returns an empty string to go on or a description of what is wrong to stop.
using FlatMemberHandler = std::function<std::string(const std::string& key, FlatValue&& value)>;

/// Reads `text`, which must be exactly one JSON object with distinct keys and nothing after it,
/// calling `handler` for each member in file order. Returns an empty string when the whole text was
/// accepted, else one short description of the first fault (never throws).
std::string ParseFlatObject(std::string_view text, const FlatMemberHandler& handler);

/// "a string", "a float", "an array", ... for error lines.
std::string DescribeKind(const FlatValue& value);

/// `text` in double quotes, with quotes, backslashes and control characters escaped, for error lines.
std::string Quoted(std::string_view text);

} // namespace engine::io::detail
