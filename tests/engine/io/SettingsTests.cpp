/*
 * Checks the typed settings store: loading a flat JSON object, reading through typed getters, and
 * overriding single values from text. The fixture loads a small valid file before each test, so
 * the tests start from known values and can show that a rejected override or file leaves them
 * alone. Getters do not fail: a missing name quietly gives the fallback, while a wrong type gives
 * it and logs an error once. LoadFile and Set instead return false and describe the problem in the
 * error string.
 */
#include "TempFolder.h"
#include "engine/io/Log.h"
#include "engine/io/Settings.h"

#include <gtest/gtest.h>

namespace engine::io {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::WriteText;

// Holds at least one setting of each type. The 5000000000 fits in 64 bits, so the file loads, but
// it is above 2147483647 and cannot be returned as an int.
constexpr const char* k_SettingsJson = R"({
  "store.address": "https://store.example/app",
  "download.timeout_seconds": 10,
  "ads.fill_delay": 1.5,
  "analytics.enabled": true,
  "download.max_bytes": 5000000000
})";

class SettingsTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs on settings that
    // did not load.
    void SetUp() override {
        SetLogToStderr(false);
        WriteText(file, k_SettingsJson);
        std::string error;
        ASSERT_TRUE(settings.LoadFile(file, &error)) << error;
    }
    void TearDown() override { SetLogToStderr(true); }

    TempFolder folder;
    // Depends on the folder, so it must stay declared after it.
    fs::path file = folder / "settings.json";
    Settings settings;
    LogCapture log;
};

TEST_F(SettingsTest, GettersReturnFileValuesAndMissingNamesGiveTheFallbackQuietly) {
    EXPECT_EQ(settings.GetString("store.address"), "https://store.example/app");
    EXPECT_EQ(settings.GetInt("download.timeout_seconds"), 10);
    EXPECT_DOUBLE_EQ(settings.GetFloat("ads.fill_delay"), 1.5);
    // This widening goes one way only: reading a float as an integer is an error in the next test.
    EXPECT_DOUBLE_EQ(settings.GetFloat("download.timeout_seconds"), 10.0) << "integers read as floats";
    EXPECT_TRUE(settings.GetBool("analytics.enabled"));
    EXPECT_TRUE(settings.Has("ads.fill_delay"));

    EXPECT_FALSE(settings.Has("absent"));
    EXPECT_EQ(settings.GetString("absent", "dflt"), "dflt");
    EXPECT_EQ(settings.GetInt("absent", 7), 7);
    EXPECT_TRUE(settings.GetBool("absent", true));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SettingsTest, WrongTypeGivesTheFallbackAndOneErrorLinePerNameAndGetter) {
    // The whole message is compared, so a change to its wording has to be made here too.
    EXPECT_EQ(settings.GetInt("store.address", 3), 3);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{
                               "Setting \"store.address\" is a string, not an integer; using the fallback"});

    // The function makes one read and returns true when the getter gave back its fallback.
    struct Case {
        const char* name;
        std::function<bool()> readsFallback;
    };
    // Fallbacks are picked to differ from a converted value where possible: 1.5 cut to an integer
    // would be 1, not -1. For the bool rows the fallback is true, so there the error count below
    // is what shows that the type was rejected.
    const Case cases[] = {
        {"string read as bool", [&] { return settings.GetBool("store.address", true); }},
        {"integer read as string",
         [&] { return settings.GetString("download.timeout_seconds", "x") == "x"; }},
        {"integer read as bool", [&] { return settings.GetBool("download.timeout_seconds", true); }},
        {"float read as integer", [&] { return settings.GetInt("ads.fill_delay", -1) == -1; }},
        {"bool read as float", [&] { return settings.GetFloat("analytics.enabled", 2.5) == 2.5; }},
        {"integer beyond int", [&] { return settings.GetInt("download.max_bytes", 9) == 9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This empties the capture but not the record of what was already reported. Every row
        // therefore needs a name and getter pair not used before in this test, or its count would
        // be 0 instead of 1.
        log.Clear();
        EXPECT_TRUE(c.readsFallback());
        EXPECT_TRUE(c.readsFallback());
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << "reading again every frame must not flood the log";
    }
}

TEST_F(SettingsTest, OverrideIsParsedAsTheExistingType) {
    struct Case {
        const char* name;
        const char* value;
    };
    // The stored type decides how the text is read: "2" becomes the float 2.0 and "42" stays a
    // string.
    const Case accepted[] = {{"download.timeout_seconds", "-25"},
                             {"ads.fill_delay", "2"},
                             {"analytics.enabled", "false"},
                             {"store.address", "42"}};
    for (const Case& c : accepted) {
        std::string error;
        EXPECT_TRUE(settings.Set(c.name, c.value, &error)) << c.name << ": " << error;
    }
    EXPECT_EQ(settings.GetInt("download.timeout_seconds"), -25);
    EXPECT_DOUBLE_EQ(settings.GetFloat("ads.fill_delay"), 2.0);
    EXPECT_FALSE(settings.GetBool("analytics.enabled", true));
    EXPECT_EQ(settings.GetString("store.address"), "42") << "a string setting stays a string";
    EXPECT_TRUE(log.Lines().empty());

    // The whole text must parse, so "7 " fails on its trailing space. Floats must be finite: 1e999
    // is beyond the range of a double and is refused like "nan" and "inf". Bools take neither "1"
    // nor "yes".
    const Case rejected[] = {{"download.timeout_seconds", "7.5"}, {"download.timeout_seconds", "ten"},
                             {"download.timeout_seconds", ""},    {"download.timeout_seconds", "7 "},
                             {"ads.fill_delay", "nan"},           {"ads.fill_delay", "inf"},
                             {"ads.fill_delay", "1e999"},         {"analytics.enabled", "1"},
                             {"analytics.enabled", "yes"}};
    for (const Case& c : rejected) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        std::string error;
        EXPECT_FALSE(settings.Set(c.name, c.value, &error));
        EXPECT_NE(error.find(std::string("Setting \"") + c.name + "\""), std::string::npos) << error;
    }
    EXPECT_EQ(settings.GetInt("download.timeout_seconds"), -25) << "a rejected override keeps the old value";
    // These are the values from the accepted overrides, not the 1.5 and true of the file.
    EXPECT_DOUBLE_EQ(settings.GetFloat("ads.fill_delay"), 2.0);
    EXPECT_FALSE(settings.GetBool("analytics.enabled", true));
}

TEST_F(SettingsTest, OverrideOfANewNameTakesTheTypeItsTextReadsAs) {
    // With no existing type to follow, the text decides: true is a bool, -3 an integer, 0.25 a
    // float, and whatever fits none of these is a string.
    ASSERT_TRUE(settings.Set("a", "true"));
    ASSERT_TRUE(settings.Set("b", "-3"));
    ASSERT_TRUE(settings.Set("c", "0.25"));
    ASSERT_TRUE(settings.Set("d", "http://127.0.0.1:8080/x"));
    ASSERT_TRUE(settings.Set("e", ""));
    EXPECT_TRUE(settings.GetBool("a"));
    EXPECT_EQ(settings.GetInt("b"), -3);
    EXPECT_DOUBLE_EQ(settings.GetFloat("c"), 0.25);
    EXPECT_EQ(settings.GetString("d"), "http://127.0.0.1:8080/x");
    EXPECT_TRUE(settings.Has("e"));
    // An empty string is a real value, so it is returned in place of the fallback.
    EXPECT_EQ(settings.GetString("e", "fallback"), "");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SettingsTest, BadFileIsRejectedWholeAndTheLoadedValuesStay) {
    struct Case {
        const char* name;
        std::string contents;
        const char* problem;
    };
    // The first row has a good "a" before its bad "b", so a partial load would be noticed.
    // Repeating a key is refused even when both values are equal. The oversized row is otherwise
    // valid: k_MaxFileBytes characters plus 9 bytes of JSON around them.
    const Case cases[] = {
        {"nested object", R"({"a": 1, "b": {"c": 2}})", "key \"b\" holds an object"},
        {"array value", R"({"a": [1]})", "key \"a\" holds an array"},
        {"null value", R"({"a": null})", "key \"a\" holds null"},
        {"integer beyond 64 bits", R"({"a": 18446744073709551615})", "too large for 64 bits"},
        {"not an object", R"(["a"])", "not a JSON object"},
        {"truncated", R"({"a": "text)", "not valid JSON"},
        {"key given twice", R"({"a": 1, "a": 1})", "key \"a\" appears twice"},
        {"above the size cap", "{\"a\": \"" + std::string(Settings::k_MaxFileBytes, 'x') + "\"}",
         "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate name, rewritten for each row, keeps the file loaded by SetUp out of the way.
        const fs::path bad = folder / "bad.json";
        WriteText(bad, c.contents);
        std::string error;
        EXPECT_FALSE(settings.LoadFile(bad, &error));
        EXPECT_NE(error.find("Settings file \"" + bad.string() + "\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
        EXPECT_FALSE(settings.Has("a"));
        // The 10 comes from the file loaded in SetUp: a failed load neither clears nor changes
        // what was there.
        EXPECT_EQ(settings.GetInt("download.timeout_seconds"), 10);
        EXPECT_TRUE(fs::exists(bad)) << "content files are never moved";
    }
    std::string error;
    // A missing settings file is an error, whereas a missing preferences file just means an empty
    // store.
    EXPECT_FALSE(settings.LoadFile(folder / "missing.json", &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

} // namespace
} // namespace engine::io
