#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace engine::io {

/// The game's configuration (`content/settings.json`): account identifiers, addresses, timeouts and
/// caps, as a flat table of named strings, integers, floats and bools, plus `--set` overrides.
/// Main thread only.
class Settings {
public:
    /// Largest settings file that LoadFile accepts, in bytes.
    static constexpr std::size_t k_MaxFileBytes = std::size_t{1} << 20;

    /// Replaces every value (overrides included) with the file's. The file must be one flat JSON
    /// object whose values are strings, numbers or bools, each name given once. On any fault nothing
    /// changes and `error` (if given) names the file and what is wrong.
    bool LoadFile(const std::filesystem::path& file, std::string* error = nullptr);

    /// Applies `--set NAME=VALUE`. When `name` exists, `value` is parsed as that value's type (bools
    /// as `true`/`false`, integers and floats in decimal) and a value that does not parse leaves the
    /// old one, returning false with `error` (if given) set. A new name takes the type its text reads
    /// as: bool, then integer, then float, else string.
    bool Set(std::string name, std::string value, std::string* error = nullptr);

    // Getters: a missing name gives the fallback silently. A value of another type (or an integer
    // that does not fit an int) gives the fallback and one error line, once per name and getter.

    /// A string value.
    std::string GetString(std::string_view name, std::string fallback = {}) const;
    /// An integer value that fits an int.
    int GetInt(std::string_view name, int fallback = 0) const;
    /// A float value; integer values are accepted too.
    double GetFloat(std::string_view name, double fallback = 0.0) const;
    /// A bool value.
    bool GetBool(std::string_view name, bool fallback = false) const;
    /// True when `name` has a value of any type.
    bool Has(std::string_view name) const;

    /// The settings game code reads; null until the runtime (or a test) sets them.
    static Settings* Current();
    /// Makes `settings` current (null clears it). The caller keeps ownership.
    static void SetCurrent(Settings* settings);

private:
    using Value = std::variant<std::string, std::int64_t, double, bool>;
    template <class T> const T* Find(std::string_view name, std::string_view wanted) const;

    std::map<std::string, Value, std::less<>> m_values;
    mutable std::set<std::pair<std::string, std::string>> m_reported; ///< (name, wanted type) logged.
};

} // namespace engine::io
