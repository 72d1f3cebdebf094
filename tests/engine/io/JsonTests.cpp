/*
 * Checks the JSON reader at the edges of what it accepts and the messages it gives beyond them.
 * Limits are tested from both sides: nesting depth, number range and repeated keys. A refusal must
 * produce a single line that says what is wrong and, for a bad field, where it is.
 */
#include "engine/io/Json.h"

#include <gtest/gtest.h>
#include <string>

namespace engine::io {
namespace {

// Builds empty arrays inside each other: Nested(3) gives "[[[]]]".
std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(ParseJson, ReadsDocumentsUpToTheLimits) {
    const std::string limitFloat = "3.4028234e38"; // just below the largest float
    const auto document = ParseJson(R"({"a": [1, -2, 18446744073709551615, 0.5, "x", null, true],
                                        "b": {"a": 1}, "big": )" +
                                    limitFloat + ", \"small\": -" + limitFloat + "}");
    ASSERT_TRUE(document);
    EXPECT_EQ((*document)["a"].size(), 7u);
    // This is the largest 64-bit unsigned value. Passing through a double would round it up to
    // 2^64, so an exact match shows it was kept as an integer.
    EXPECT_EQ((*document)["a"][2].get<std::uint64_t>(), 18446744073709551615u);
    EXPECT_EQ((*document)["b"]["a"], 1); // the same key in two objects is no repeat
    EXPECT_GT((*document)["big"].get<double>(), 3.4e38);
    EXPECT_TRUE(ParseJson(Nested(k_MaxJsonNesting)));
    EXPECT_TRUE(ParseJson("[\"[[[[\"]")); // brackets in strings do not nest
}

TEST(ParseJson, RefusesWithOneLineNamingWhereTheFaultIs) {
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    // Two range checks appear here. 9e999 overflows a double and is reported with its line; 3.5e38
    // fits a double but exceeds the largest float, about 3.4028e38, and is reported with its
    // value. In "/t/1" the 1 is the array index, counted from 0.
    const Case cases[] = {
        {"truncated", R"({"a": )", "not valid JSON: parse error at line 1"},
        {"trailing bytes", "{} {}", "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"one level too deep", Nested(k_MaxJsonNesting + 1), "nested 101 levels deep, more than the 100"},
        {"very deep", Nested(50000), "nested 50000 levels deep"},
        {"key twice", R"({"a": {"b": 1, "b": 2}})",
         "field \"/a/b\": the key \"b\" appears twice in one object"},
        {"overflowing double", "{\"t\": [0,\n 9e999]}",
         "field \"/t/1\" (line 2): the number is out of range"},
        {"overflowing negative", R"({"d": -1e400})", "field \"/d\" (line 1): the number is out of range"},
        {"past a float", R"({"d": 3.5e38})", "field \"/d\": the number 3.5e38 is out of range"},
        {"past a float, negative", R"([-3.5e38])", "field \"/0\": the number -3.5e38 is out of range"},
        {"bare number", "1e999", "the top-level value (line 1): the number is out of range"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseJson(c.text, &error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        // The message must stay on one line even when the input itself contains a line break.
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": " << error;
    }
}

} // namespace
} // namespace engine::io
