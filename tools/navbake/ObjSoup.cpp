/*
 * Turns OBJ text into flat vertex, index and area arrays. ReadObjSoup walks the text once, line by
 * line: each line loses its comment, is cut into words and is handled by its first word. Numbers
 * go through two strict parsers, and the vertices read so far and the current area carry over from
 * line to line. Statement order therefore matters: a face can only use vertices above it, and
 * takes the area set last before it. The first bad line ends the parse with its number in the
 * error.
 */
#include "ObjSoup.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace navbake {

namespace {

// Numbered areas stop at 15, so none of them can collide with k_NotWalkable, which is 255.
constexpr int k_AreaCount = 16;

/// Splits a line into words separated by spaces or tabs.
std::vector<std::string_view> Words(std::string_view line) {
    // The words are views into the caller's text, not copies, so they are valid only while that
    // text lives.
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// The whole word has to be used up, so "1.5x" fails. from_chars also reads "inf" and "nan", which
// is why the result is tested for being finite.
bool ParseFloat(std::string_view word, float& out) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size() && std::isfinite(out);
}

bool ParseInt(std::string_view word, long long& out) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size();
}

} // namespace

bool ReadObjSoup(std::string_view text, ObjSoup& out, std::string& error) {
    out = {};
    uint8_t area = 0;
    size_t lineNumber = 0;
    size_t at = 0;
    std::vector<uint32_t> corners;
    // The test is <= so that an empty last line still gets its pass; at then becomes size + 1,
    // which ends the loop.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        // Words does not split at '\r', so in a file with CRLF line ends it would stick to the
        // last word and spoil its number.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (const size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        const std::vector<std::string_view> words = Words(line);
        if (words.empty())
            continue;
        const auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        const std::string_view key = words[0];
        if (key == "v") {
            if (words.size() != 4 && words.size() != 5)
                return fail("a vertex needs x, y and z");
            glm::vec3 v;
            if (!ParseFloat(words[1], v.x) || !ParseFloat(words[2], v.y) || !ParseFloat(words[3], v.z))
                return fail("a vertex coordinate is not a finite number");
            // Indices are 32 bits wide; this limit keeps the cast of a corner's index further down
            // lossless.
            if (out.vertices.size() >= std::numeric_limits<uint32_t>::max())
                return fail("too many vertices");
            out.vertices.push_back(v);
        } else if (key == "f") {
            if (words.size() < 4)
                return fail("a face needs at least three corners");
            corners.clear();
            for (size_t i = 1; i < words.size(); ++i) {
                const std::string_view ref = words[i].substr(0, words[i].find('/'));
                long long n = 0;
                if (!ParseInt(ref, n) || n == 0)
                    return fail("'" + std::string(words[i]) + "' is not a vertex number");
                const long long count = static_cast<long long>(out.vertices.size());
                // With 8 vertices so far, 3 gives index 2, -1 gives 7 and -8 gives 0, while 9 and
                // -9 fall outside and are refused.
                const long long index = n > 0 ? n - 1 : count + n;
                if (index < 0 || index >= count)
                    return fail("vertex " + std::to_string(n) + " does not exist (" + std::to_string(count) +
                                " so far)");
                corners.push_back(static_cast<uint32_t>(index));
            }
            // Corners a b c d become a b c and a c d, which keeps the winding. Each triangle gets
            // its own area entry, so areas stays one third as long as indices.
            for (size_t i = 2; i < corners.size(); ++i) {
                out.indices.insert(out.indices.end(), {corners[0], corners[i - 1], corners[i]});
                out.areas.push_back(area);
            }
        } else if (key == "area") {
            if (words.size() != 2)
                return fail("area takes one value");
            long long n = 0;
            if (words[1] == "none")
                area = k_NotWalkable;
            else if (ParseInt(words[1], n) && n >= 0 && n < k_AreaCount)
                area = static_cast<uint8_t>(n);
            else
                return fail("area must be 0.." + std::to_string(k_AreaCount - 1) + " or none");
        } else if (key == "vt" || key == "vn" || key == "vp" || key == "o" || key == "g" || key == "s" ||
                   key == "l" || key == "usemtl" || key == "mtllib") {
            continue;
        } else {
            return fail("unknown statement '" + std::string(key) + "'");
        }
    }
    return true;
}

} // namespace navbake
