/*
 * Walks a JSON text once, front to back, and records the line on which values start. Value handles
 * one value and hands nested ones to Object and Array, which call it back with a longer pointer.
 * They share one read position and one line counter, so each must leave the position just past
 * what it consumed. A false return climbs through the callers and ends the scan.
 */
#include "JsonLines.h"

#include <cctype>

namespace engine::timeline::detail {

namespace {

class Scanner {
public:
    Scanner(const std::string& text, std::unordered_map<std::string, int>& out) : m_text(text), m_out(out) {}

    bool Value(const std::string& pointer) {
        SkipSpace();
        if (m_pos >= m_text.size())
            return false;
        // Recorded after the leading space is skipped, so the line is that of the value and not of
        // its key. emplace leaves an existing entry alone: for a key written twice, the first line
        // stays.
        m_out.emplace(pointer, m_line);
        const char c = m_text[m_pos];
        if (c == '{')
            return Object(pointer);
        if (c == '[')
            return Array(pointer);
        if (c == '"') {
            std::string ignored;
            return String(ignored);
        }
        // Numbers, true, false and null are skipped unchecked up to a delimiter. A newline stops
        // the loop as well, which leaves it for SkipSpace to count.
        while (m_pos < m_text.size() && m_text[m_pos] != ',' && m_text[m_pos] != '}' &&
               m_text[m_pos] != ']' && !std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
        return true;
    }

private:
    bool Object(const std::string& pointer) {
        ++m_pos;
        SkipSpace();
        if (Peek() == '}') {
            ++m_pos;
            return true;
        }
        for (;;) {
            SkipSpace();
            std::string key;
            if (Peek() != '"' || !String(key))
                return false;
            SkipSpace();
            if (Peek() != ':')
                return false;
            ++m_pos;
            if (!Value(pointer + "/" + key))
                return false;
            SkipSpace();
            if (Peek() == ',') {
                ++m_pos;
                continue;
            }
            if (Peek() == '}') {
                ++m_pos;
                return true;
            }
            return false;
        }
    }

    bool Array(const std::string& pointer) {
        ++m_pos;
        SkipSpace();
        if (Peek() == ']') {
            ++m_pos;
            return true;
        }
        for (size_t index = 0;; ++index) {
            if (!Value(pointer + "/" + std::to_string(index)))
                return false;
            SkipSpace();
            if (Peek() == ',') {
                ++m_pos;
                continue;
            }
            if (Peek() == ']') {
                ++m_pos;
                return true;
            }
            return false;
        }
    }

    // Keys are kept with their escapes undone only for the plain cases; timeline keys are ASCII.
    bool String(std::string& out) {
        ++m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"')
                return true;
            // The escaped character is taken together with its backslash, so an escaped quote does
            // not end the string.
            if (c == '\\' && m_pos < m_text.size())
                out += m_text[m_pos++];
            else {
                if (c == '\n')
                    ++m_line;
                out += c;
            }
        }
        return false;
    }

    void SkipSpace() {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) {
            if (m_text[m_pos] == '\n')
                ++m_line;
            ++m_pos;
        }
    }
    // The '\0' given at the end of the text matches none of the characters the callers look for,
    // so a cut-off object or array returns false.
    char Peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }

    const std::string& m_text;
    std::unordered_map<std::string, int>& m_out;
    size_t m_pos = 0;
    int m_line = 1;
};

} // namespace

std::unordered_map<std::string, int> LocateLines(const std::string& text) {
    std::unordered_map<std::string, int> lines;
    Scanner(text, lines).Value("");
    return lines;
}

} // namespace engine::timeline::detail
