/*
 * Reads one flat JSON object as a stream of parser events and passes each member to the caller's
 * handler. The parser calls key(), which remembers the name, and then a value callback, which
 * wraps the value in a FlatValue and sends both through Value(). A callback that returns false
 * ends the parse; Fail() stores the reason in fault first, and ParseFlatObject returns that text.
 * DescribeKind and Quoted word the error lines.
 */
#include "FlatJson.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <set>

namespace engine::io::detail {
namespace {

using json = nlohmann::json;

// Sees the parse as a stream of events and stops at the first fault, so a bad file costs no more
// than reading up to the fault and no document tree is ever built.
class FlatObjectReader final : public json::json_sax_t {
public:
    explicit FlatObjectReader(const FlatMemberHandler& handler) : m_handler(handler) {}

    std::string fault;

    bool null() override { return Value(nullptr); }
    bool boolean(bool value) override { return Value(value); }
    bool number_integer(number_integer_t value) override { return Value(std::int64_t{value}); }
    bool number_unsigned(number_unsigned_t value) override {
        // The parser reports non-negative integers here, so 5 is turned into an int64 like -5 is,
        // while 9223372036854775808, one past the int64 maximum, stays a uint64.
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return Value(static_cast<std::int64_t>(value));
        }
        return Value(std::uint64_t{value});
    }
    bool number_float(number_float_t value, const string_t& /*text*/) override {
        return Value(double{value});
    }
    bool string(string_t& value) override { return Value(std::move(value)); }
    bool binary(binary_t& /*value*/) override { return Fail("binary data is not JSON text"); }

    bool start_object(std::size_t /*elements*/) override {
        if (m_depth == 0) {
            m_depth = 1;
            return true;
        }
        // Depth is not counted beyond 1, so the handler has to turn down a NestedValue; that stops
        // the parse before the inner members arrive.
        return Value(NestedValue{false});
    }
    bool end_object() override {
        m_depth = 0;
        return true;
    }
    bool start_array(std::size_t /*elements*/) override { return Value(NestedValue{true}); }
    bool end_array() override { return true; }

    bool key(string_t& name) override {
        // Checked before the value is read: in {"a":1,"a":2} the handler gets a=1 and the parse
        // stops at the second key.
        if (!m_seen.insert(name).second) {
            return Fail("key " + Quoted(name) + " appears twice");
        }
        m_key = name;
        return true;
    }

    bool parse_error(std::size_t /*position*/, const std::string& /*lastToken*/,
                     const nlohmann::detail::exception& error) override {
        // what() reads "[json.exception.parse_error.101] parse error at line 1, column 2: ...";
        // the bracketed id means nothing to whoever reads the log.
        std::string_view message = error.what();
        // A message without the bracketed id is kept whole.
        if (const std::size_t close = message.find("] "); close != std::string_view::npos) {
            message.remove_prefix(close + 2);
        }
        return Fail("not valid JSON: " + std::string(message));
    }

private:
    bool Value(FlatValue value) {
        // Depth is still 0 only when no object has been opened, so [1] fails here with "the top
        // level is an array" and the handler is not called.
        if (m_depth == 0) {
            return Fail("not a JSON object (the top level is " + DescribeKind(value) + ")");
        }
        std::string problem = m_handler(m_key, std::move(value));
        // An empty answer from the handler means go on; other text becomes the fault and stops the
        // parse.
        return problem.empty() || Fail(std::move(problem));
    }
    bool Fail(std::string problem) {
        fault = std::move(problem);
        return false;
    }

    // Held by reference, so the handler has to outlive the reader.
    const FlatMemberHandler& m_handler;
    std::set<std::string> m_seen;
    std::string m_key;
    int m_depth = 0;
};

} // namespace

// The handler runs while the text is still being parsed, so members before a fault have already
// been delivered. A caller that wants all or nothing must collect them and drop them when the
// result is not empty.
std::string ParseFlatObject(std::string_view text, const FlatMemberHandler& handler) {
    FlatObjectReader reader(handler);
    try {
        const bool accepted = json::sax_parse(text.begin(), text.end(), &reader, json::input_format_t::json,
                                              /*strict=*/true, /*ignore_comments=*/false);
        if (!accepted && reader.fault.empty()) {
            return "not valid JSON";
        }
        return reader.fault;
    } catch (const json::exception& error) {
        // The reader reports every fault through its callbacks; this is a last line of defence so
        // nothing escapes a loader.
        return std::string("not valid JSON: ") + error.what();
    }
}

std::string DescribeKind(const FlatValue& value) {
    struct Describe {
        std::string operator()(std::nullptr_t) const { return "null"; }
        std::string operator()(bool) const { return "a bool"; }
        std::string operator()(std::int64_t) const { return "an integer"; }
        std::string operator()(std::uint64_t) const { return "an integer"; }
        std::string operator()(double) const { return "a float"; }
        std::string operator()(const std::string&) const { return "a string"; }
        std::string operator()(NestedValue nested) const { return nested.isArray ? "an array" : "an object"; }
    };
    // std::visit needs an overload for every alternative, so a type added to FlatValue does not
    // compile until Describe covers it.
    return std::visit(Describe{}, value);
}

std::string Quoted(std::string_view text) {
    static constexpr char k_Hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        // Unsigned, so that bytes from 0x80 up do not turn negative and pass for control
        // characters; UTF-8 text goes through unchanged, while a tab becomes \x09.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20 || byte == 0x7f) {
            out.append("\\x");
            out.push_back(k_Hex[byte >> 4]);
            out.push_back(k_Hex[byte & 0xf]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

} // namespace engine::io::detail
