#include "engine/io/Json.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace engine::io {
namespace {

using json = nlohmann::json;

// Builds the document from the parser's events, so every fault can name its line and field:
// a key twice in one object and a number past a float's range stop the parse there.
class DocumentBuilder final : public json::json_sax_t {
public:
    explicit DocumentBuilder(std::string_view text) : m_text(text) {}

    json root;
    std::string fault;

    bool null() override { return Value(nullptr); }
    bool boolean(bool value) override { return Value(value); }
    bool number_integer(number_integer_t value) override { return Value(value); }
    bool number_unsigned(number_unsigned_t value) override { return Value(value); }
    bool number_float(number_float_t value, const string_t& text) override {
        if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<float>::max())
            return Fail(Field() + ": the number " + text + " is out of range");
        return Value(value);
    }
    bool string(string_t& value) override { return Value(std::move(value)); }
    bool binary(binary_t& /*value*/) override { return Fail("binary data is not JSON text"); }

    bool start_object(std::size_t /*elements*/) override { return Open(json::object()); }
    bool start_array(std::size_t /*elements*/) override { return Open(json::array()); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& name) override {
        if (!m_open.back().keys.insert(name).second)
            return Fail(Field() + ": the key \"" + name + "\" appears twice in one object");
        m_key = name;
        return true;
    }

    bool parse_error(std::size_t position, const std::string& /*lastToken*/,
                     const nlohmann::detail::exception& error) override {
        // what() reads "[json.exception.parse_error.101] parse error at line 1, column 2: ...";
        // the bracketed id means nothing to whoever reads the log.
        std::string_view message = error.what();
        if (const std::size_t close = message.find("] "); close != std::string_view::npos)
            message.remove_prefix(close + 2);
        if (error.id == 406) // a number overflowing a double: the field says more than the column
            return Fail(Field(position) + ": the number is out of range");
        return Fail("not valid JSON: " + std::string(message));
    }

private:
    struct Open_ {
        json* value = nullptr;
        std::string pointer;
        std::set<std::string> keys;
    };

    // Where the next value goes: the root, the next element of a list or the member m_key.
    json* Slot(std::string& pointer) {
        if (m_open.empty()) {
            pointer = "";
            return &root;
        }
        Open_& parent = m_open.back();
        if (parent.value->is_array()) {
            pointer = parent.pointer + "/" + std::to_string(parent.value->size());
            parent.value->push_back(nullptr);
            return &parent.value->back();
        }
        pointer = parent.pointer + "/" + m_key;
        return &(*parent.value)[m_key];
    }
    bool Value(json value) {
        std::string pointer;
        *Slot(pointer) = std::move(value);
        return true;
    }
    bool Open(json value) {
        std::string pointer;
        json* slot = Slot(pointer);
        *slot = std::move(value);
        m_open.push_back({slot, std::move(pointer), {}});
        return true;
    }
    bool Close() {
        m_open.pop_back();
        return true;
    }
    // The field being read: its path from the top ("/tracks/0/duration") and, when known, its line.
    std::string Field(std::size_t position = std::string_view::npos) const {
        std::string pointer = m_open.empty() ? std::string()
                              : m_open.back().value->is_array()
                                  ? m_open.back().pointer + "/" + std::to_string(m_open.back().value->size())
                                  : m_open.back().pointer + "/" + m_key;
        std::string where = pointer.empty() ? "the top-level value" : "field \"" + pointer + "\"";
        if (position != std::string_view::npos) {
            const std::size_t end = std::min(position, m_text.size());
            const auto line =
                std::count(m_text.begin(), m_text.begin() + static_cast<std::ptrdiff_t>(end), '\n');
            where += " (line " + std::to_string(line + 1) + ")";
        }
        return where;
    }
    bool Fail(std::string problem) {
        if (fault.empty())
            fault = std::move(problem);
        return false;
    }

    std::string_view m_text;
    std::vector<Open_> m_open;
    std::string m_key;
};

} // namespace

std::size_t JsonNestingDepth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

std::optional<nlohmann::json> ParseJson(std::string_view text, std::string* error) {
    const auto fail = [error](std::string why) -> std::optional<nlohmann::json> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    // Refused before parsing: the number says how deep the file goes, not just that it is too deep.
    if (const std::size_t depth = JsonNestingDepth(text); depth > k_MaxJsonNesting)
        return fail("nested " + std::to_string(depth) + " levels deep, more than the " +
                    std::to_string(k_MaxJsonNesting) + " a file may have");
    DocumentBuilder builder(text);
    try {
        const bool accepted = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json,
                                              /*strict=*/true, /*ignore_comments=*/false);
        if (!accepted)
            return fail(builder.fault.empty() ? "not valid JSON" : builder.fault);
    } catch (const json::exception& e) {
        // The builder reports every fault through its callbacks; this only keeps exceptions in.
        return fail(std::string("not valid JSON: ") + e.what());
    }
    return std::move(builder.root);
}

} // namespace engine::io
