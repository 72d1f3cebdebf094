/*
 * Checks EscapeUrl by comparing its output with fixed expected strings. Together the tables show
 * three outcomes for a byte: it stays as it is, a space becomes '+', and others become '%' with
 * two lowercase hex digits.
 */
#include "engine/io/UrlEscape.h"

#include <gtest/gtest.h>
#include <string>

namespace engine::io {
namespace {

struct EscapeCase {
    std::string text;
    std::string escaped;
};

TEST(UrlEscapeTest, EachReservedCharacterBecomesLowercaseHex) {
    // The digits are the character's code in hex: ';' is 0x3b, so it becomes "%3b".
    const EscapeCase cases[] = {
        {"@", "%40"}, {"&", "%26"},  {";", "%3b"}, {":", "%3a"}, {"<", "%3c"},  {">", "%3e"}, {"=", "%3d"},
        {"?", "%3f"}, {"\"", "%22"}, {"'", "%27"}, {"/", "%2f"}, {"\\", "%5c"}, {"!", "%21"}, {"#", "%23"},
        {"%", "%25"}, {"+", "%2b"},  {"$", "%24"}, {",", "%2c"}, {"{", "%7b"},  {"}", "%7d"}, {"|", "%7c"},
        {"^", "%5e"}, {"[", "%5b"},  {"]", "%5d"}, {"`", "%60"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(EscapeUrl(c.text), c.escaped) << "for " << c.text;
    }
}

TEST(UrlEscapeTest, SpacesControlBytesAndUtf8) {
    // Escaping works byte by byte, so "é", two bytes in UTF-8, gives two escapes, and bytes that
    // are not valid UTF-8 are escaped as well. The zero byte is built by length because a plain
    // literal would give an empty string.
    const EscapeCase cases[] = {
        {"", ""},
        {" ", "+"},
        {"Velmora Island  2", "Velmora+Island++2"},
        {std::string(1, '\0'), "%00"},
        {"\x01\t\n\r\x1f", "%01%09%0a%0d%1f"},
        {"\x7f", "%7f"},
        {"\xab\xff", "%ab%ff"},
        {"é", "%c3%a9"},
        {"日本", "%e6%97%a5%e6%9c%ac"},
        {"a b&c=d/é", "a+b%26c%3dd%2f%c3%a9"},
        {"100% sure?", "100%25+sure%3f"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(EscapeUrl(c.text), c.escaped) << "for \"" << c.text << "\"";
    }
}

TEST(UrlEscapeTest, LettersDigitsAndUnreservedMarksStayAsTheyAre) {
    // The marks at the end, including '*' and the parentheses, are left unescaped.
    const std::string plain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~*()";
    EXPECT_EQ(EscapeUrl(plain), plain);
    EXPECT_EQ(EscapeUrl("com.velmora.island"), "com.velmora.island");
}

} // namespace
} // namespace engine::io
