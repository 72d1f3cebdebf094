/*
 * Keeps a table of named settings, each a string, integer, float or bool, filled from a flat JSON
 * file and adjusted by single text values. LoadFile replaces the whole table or leaves it
 * untouched, while Set parses text into the type a name already has, so a file loaded first
 * decides how later text is read. The getters return the caller's fallback when a name is absent
 * or its type does not fit. Misfits are remembered in m_reported, which the const getters update,
 * so that repeated reads do not repeat the log line.
 */
#include "engine/io/Settings.h"

#include "FlatJson.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace engine::io {
namespace {

// Not owned: SetCurrent only stores the pointer, and null means that no settings are current.
Settings* s_current = nullptr;

// from_chars stops at the first character that does not fit, so the end check refuses "12px" and
// "1.5". A leading space or plus sign and values beyond 64 bits are refused too.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ParseFloat(std::string_view text) {
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", which the isfinite check keeps out.
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<bool> ParseBool(std::string_view text) {
    if (text == "true") {
        return true;
    }
    if (text == "false") {
        return false;
    }
    return std::nullopt;
}

} // namespace

bool Settings::LoadFile(const std::filesystem::path& file, std::string* error) {
    const auto fail = [&](const std::string& problem) {
        if (error != nullptr) {
            *error = "Settings file " + detail::Quoted(file.string()) + " is unusable: " + problem;
        }
        return false;
    };
    std::string problem;
    const std::optional<std::string> text = ReadFile(file, k_MaxFileBytes, &problem);
    if (!text) {
        return fail(problem);
    }
    std::map<std::string, Value, std::less<>> loaded;
    problem = detail::ParseFlatObject(*text, [&](const std::string& key, detail::FlatValue&& value) {
        // Each kind of parsed value matches its own overload exactly, so a bool never slips in as
        // an integer. The overloads returning nullopt mark the kinds a setting cannot hold.
        struct Convert {
            std::optional<Value> operator()(bool v) const { return Value{v}; }
            std::optional<Value> operator()(std::int64_t v) const { return Value{v}; }
            // JSON has no infinities and the parser rejects numbers that overflow, so floats are finite.
            std::optional<Value> operator()(double v) const { return Value{v}; }
            // The non-const reference lets the text be moved out of the parsed value instead of
            // copied.
            std::optional<Value> operator()(std::string& v) const { return Value{std::move(v)}; }
            std::optional<Value> operator()(std::nullptr_t) const { return std::nullopt; }
            std::optional<Value> operator()(std::uint64_t) const { return std::nullopt; }
            std::optional<Value> operator()(detail::NestedValue) const { return std::nullopt; }
        };
        const std::string kind = detail::DescribeKind(value);
        std::optional<Value> converted = std::visit(Convert{}, value);
        if (!converted) {
            if (std::holds_alternative<std::uint64_t>(value)) {
                return "key " + detail::Quoted(key) + " holds an integer too large for 64 bits";
            }
            return "key " + detail::Quoted(key) + " holds " + kind +
                   "; only strings, numbers and bools are allowed";
        }
        // An empty string returned from this callback means the member was accepted.
        loaded.emplace(key, std::move(*converted));
        return std::string();
    });
    if (!problem.empty()) {
        return fail(problem);
    }
    // Swapped in only once the whole file has passed, so a bad member leaves the earlier settings
    // in place.
    m_values = std::move(loaded);
    m_reported.clear();
    return true;
}

// A new name gets its type from the text: "true" is a bool, "5" an integer, "5.0" a float and
// "5px" a string. A known name keeps its type, so "1.5" for an integer is refused and the old
// value stays.
bool Settings::Set(std::string name, std::string value, std::string* error) {
    const auto it = m_values.find(name);
    if (it == m_values.end()) {
        Value inferred;
        if (auto b = ParseBool(value)) {
            // Integers are tried before floats because "5" would read as either. Digits too large
            // for 64 bits fall through and become a float.
            inferred = *b;
        } else if (auto i = ParseInteger(value)) {
            inferred = *i;
        } else if (auto f = ParseFloat(value)) {
            inferred = *f;
        } else {
            inferred = std::move(value);
        }
        m_values.emplace(std::move(name), std::move(inferred));
        return true;
    }
    const auto reject = [&](std::string_view wanted) {
        if (error != nullptr) {
            *error = "Setting " + detail::Quoted(name) + " is " + std::string(wanted) + "; " +
                     detail::Quoted(value) + " does not read as one";
        }
        return false;
    };
    Value& current = it->second;
    if (std::holds_alternative<std::string>(current)) {
        current = std::move(value);
    } else if (std::holds_alternative<std::int64_t>(current)) {
        const auto parsed = ParseInteger(value);
        if (!parsed) {
            return reject("an integer");
        }
        current = *parsed;
    } else if (std::holds_alternative<double>(current)) {
        const auto parsed = ParseFloat(value);
        if (!parsed) {
            return reject("a float");
        }
        current = *parsed;
    } else {
        const auto parsed = ParseBool(value);
        if (!parsed) {
            return reject("a bool");
        }
        current = *parsed;
    }
    // A new value deserves a new report if it is read with the wrong type again.
    std::erase_if(m_reported, [&](const auto& entry) { return entry.first == name; });
    return true;
}

namespace {

// The case numbers follow the order of the variant's alternatives and must change with it, or the
// log names the wrong kind.
std::string KindOf(const std::variant<std::string, std::int64_t, double, bool>& value) {
    switch (value.index()) {
    case 0:
        return "a string";
    case 1:
        return "an integer";
    case 2:
        return "a float";
    default:
        return "a bool";
    }
}

} // namespace

// The pointer leads into m_values, so it must be used before the table changes. An absent name
// gives null without a log line.
template <class T> const T* Settings::Find(std::string_view name, std::string_view wanted) const {
    const auto it = m_values.find(name);
    if (it == m_values.end()) {
        return nullptr;
    }
    if (const T* value = std::get_if<T>(&it->second)) {
        return value;
    }
    // The insertion succeeds only the first time for a pair of name and wanted type, which limits
    // the logging.
    if (m_reported.emplace(std::string(name), std::string(wanted)).second) {
        LogError("Setting " + detail::Quoted(name) + " is " + KindOf(it->second) + ", not " +
                 std::string(wanted) + "; using the fallback");
    }
    return nullptr;
}

std::string Settings::GetString(std::string_view name, std::string fallback) const {
    const std::string* value = Find<std::string>(name, "a string");
    return value != nullptr ? *value : fallback;
}

int Settings::GetInt(std::string_view name, int fallback) const {
    const auto it = m_values.find(name);
    if (it != m_values.end()) {
        // Tested before Find so that the cast below cannot lose digits: with a 32-bit int,
        // 3000000000 gives the fallback.
        if (const auto* value = std::get_if<std::int64_t>(&it->second);
            value != nullptr &&
            (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())) {
            if (m_reported.emplace(std::string(name), "an int").second) {
                LogError("Setting " + detail::Quoted(name) + " is " + std::to_string(*value) +
                         ", outside the int range; using the fallback");
            }
            return fallback;
        }
    }
    const std::int64_t* value = Find<std::int64_t>(name, "an integer");
    return value != nullptr ? static_cast<int>(*value) : fallback;
}

double Settings::GetFloat(std::string_view name, double fallback) const {
    const auto it = m_values.find(name);
    if (it != m_values.end()) {
        // A whole number serves as a float without a report, so 2 reads as 2.0. GetInt does not do
        // the reverse.
        if (const auto* integer = std::get_if<std::int64_t>(&it->second)) {
            return static_cast<double>(*integer);
        }
    }
    const double* value = Find<double>(name, "a float");
    return value != nullptr ? *value : fallback;
}

bool Settings::GetBool(std::string_view name, bool fallback) const {
    const bool* value = Find<bool>(name, "a bool");
    return value != nullptr ? *value : fallback;
}

bool Settings::Has(std::string_view name) const {
    return m_values.find(name) != m_values.end();
}

Settings* Settings::Current() {
    return s_current;
}

void Settings::SetCurrent(Settings* settings) {
    s_current = settings;
}

} // namespace engine::io
