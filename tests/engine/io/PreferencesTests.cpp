/*
 * Checks the integer store kept in prefs.json, from loading through changes to saving. The tests
 * build a Preferences on a path in a temporary folder, call Load, change values with SetInt and
 * save with Flush, then look at the file, the Dirty flag, the write count and the captured log.
 * Flush writes only when the store is dirty, and a failed save leaves it dirty for another try. A
 * file that cannot be used is renamed to a "corrupt" name and the store starts empty.
 */
#include "TempFolder.h"
#include "engine/io/Log.h"
#include "engine/io/Preferences.h"

#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

namespace engine::io {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::TempFolder;
using test::WriteText;

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { SetLogToStderr(false); }
    void TearDown() override { SetLogToStderr(true); }

    /// Files in the folder other than prefs.json whose names start with "prefs.json.corrupt-".
    std::vector<fs::path> CorruptFiles() const {
        std::vector<fs::path> found;
        for (const std::string& name : folder.Entries()) {
            if (name.starts_with("prefs.json.corrupt-")) {
                found.push_back(folder / name);
            }
        }
        return found;
    }

    TempFolder folder;
    // Built from the folder, so it has to be declared after it: members are initialised in
    // declaration order.
    fs::path file = folder / "prefs.json";
    LogCapture log;
};

TEST_F(PreferencesTest, MissingFileGivesAnEmptyStoreThatReadsZeroWithoutAnyLogOrWrite) {
    Preferences prefs(file);
    prefs.Load();
    EXPECT_EQ(prefs.GetInt("Level"), 0);
    EXPECT_FALSE(prefs.HasKey("Level"));
    EXPECT_FALSE(prefs.Dirty());
    // With nothing to save, Flush reports success and does not create the file.
    EXPECT_TRUE(prefs.Flush());
    EXPECT_EQ(prefs.WriteCount(), 0u);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PreferencesTest, FlushedValuesSurviveAReloadAndTheFileIsSortedJson) {
    Preferences prefs(file);
    prefs.Load();
    prefs.SetInt("Zeta", 1);
    prefs.SetInt("Coins", -7);
    // The two ends of the 32-bit range must survive the trip through text and back.
    prefs.SetInt("Max", std::numeric_limits<std::int32_t>::max());
    prefs.SetInt("Min", std::numeric_limits<std::int32_t>::min());
    // A stored zero reads the same as a missing key, so only HasKey can tell them apart after the
    // reload.
    prefs.SetInt("Zero", 0);
    // This key tests both sides of JSON escaping: the quotes gain a backslash in the file, while
    // the UTF-8 bytes are written as they are.
    prefs.SetInt("Mission \"3\" \xc3\xa9", 3);
    EXPECT_TRUE(prefs.Dirty());
    ASSERT_TRUE(prefs.Flush());
    EXPECT_FALSE(prefs.Dirty());

    // Keys come out sorted rather than in the order they were set: "Zeta" was set first and is
    // written last.
    EXPECT_EQ(ReadText(file), "{\n"
                              "  \"Coins\": -7,\n"
                              "  \"Max\": 2147483647,\n"
                              "  \"Min\": -2147483648,\n"
                              "  \"Mission \\\"3\\\" \xc3\xa9\": 3,\n"
                              "  \"Zero\": 0,\n"
                              "  \"Zeta\": 1\n"
                              "}\n");

    Preferences reloaded(file);
    reloaded.Load();
    EXPECT_EQ(reloaded.GetInt("Coins"), -7);
    EXPECT_EQ(reloaded.GetInt("Max"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(reloaded.GetInt("Min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(reloaded.GetInt("Mission \"3\" \xc3\xa9"), 3);
    EXPECT_TRUE(reloaded.HasKey("Zero"));
    EXPECT_FALSE(reloaded.Dirty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PreferencesTest, StoringTheValueAlreadyHeldCostsNoWrite) {
    Preferences prefs(file);
    prefs.Load();
    prefs.SetInt("Level", 4);
    ASSERT_TRUE(prefs.Flush());
    // The struct keyword is needed because stat is also the name of the function called below.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    for (int frame = 0; frame < 10; ++frame) {
        prefs.SetInt("Level", 4);
        EXPECT_FALSE(prefs.Dirty());
        EXPECT_TRUE(prefs.Flush());
    }
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // The one write is the first Flush; the ten rounds above added none.
    EXPECT_EQ(prefs.WriteCount(), 1u);
    // Every real write renames a new file into place, so an unchanged inode means no write happened.
    EXPECT_EQ(after.st_ino, before.st_ino);

    prefs.SetInt("Level", 5);
    ASSERT_TRUE(prefs.Flush());
    EXPECT_EQ(prefs.WriteCount(), 2u);
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // The replacement file is created while the old one still exists, so the two cannot share an
    // inode number.
    EXPECT_NE(after.st_ino, before.st_ino);
}

TEST_F(PreferencesTest, FlushWritesOnlyWhenSomethingChanged) {
    Preferences prefs(file);
    prefs.Load();
    prefs.SetInt("Level", 2);
    ASSERT_TRUE(prefs.Flush());
    // Someone else's bytes stay put while the store has nothing new to say.
    WriteText(file, "{\"Level\": 9}");
    // Flush decides from the store's own state and does not compare with the disk, so the 9 stays
    // even though the store holds 2.
    EXPECT_TRUE(prefs.Flush());
    EXPECT_EQ(ReadText(file), "{\"Level\": 9}");

    prefs.SetInt("Other", 1);
    ASSERT_TRUE(prefs.Flush());
    // A save writes the whole store and does not merge with the file: the foreign 9 gives way to
    // the 2 held in memory.
    EXPECT_EQ(ReadText(file), "{\n  \"Level\": 2,\n  \"Other\": 1\n}\n");
}

TEST_F(PreferencesTest, UnusableFileIsMovedAsideWithOneErrorLineAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        std::string contents;
        const char* problem; ///< Part of the error line saying what is wrong.
    };
    // Values must be written as integers, so 12.0 and 1e3 fail although they are whole numbers.
    // 2147483648 is one above the largest 32-bit value, and 18446744073709551615 does not even fit
    // a signed 64-bit one. The last row is valid JSON padded with spaces: 12 bytes of text plus
    // k_MaxFileBytes, so only its size can be the reason for rejecting it.
    const Case cases[] = {
        {"truncated JSON", "{\"Coins\": 12", "not valid JSON"},
        {"empty file", "", "not valid JSON"},
        {"trailing bytes", "{\"Coins\": 12} {}", "not valid JSON"},
        {"invalid UTF-8 in a key", "{\"Co\xff\": 1}", "not valid JSON"},
        {"array at the top", "[1, 2]", "not a JSON object (the top level is an array)"},
        {"number at the top", "42", "not a JSON object (the top level is an integer)"},
        {"string value", "{\"Level\": 1, \"Coins\": \"12\"}",
         "key \"Coins\" holds a string, not a 32-bit integer"},
        {"float value", "{\"Coins\": 12.5}", "key \"Coins\" holds a float"},
        {"float with an integral value", "{\"Coins\": 12.0}", "key \"Coins\" holds a float"},
        {"exponent form", "{\"Coins\": 1e3}", "key \"Coins\" holds a float"},
        {"bool value", "{\"Coins\": true}", "key \"Coins\" holds a bool"},
        {"null value", "{\"Coins\": null}", "key \"Coins\" holds null"},
        {"nested object", "{\"Coins\": {\"a\": 1}}", "key \"Coins\" holds an object"},
        {"one above int32", "{\"Coins\": 2147483648}", "holds 2147483648, outside the 32-bit integer range"},
        {"one below int32", "{\"Coins\": -2147483649}",
         "holds -2147483649, outside the 32-bit integer range"},
        {"beyond int64", "{\"Coins\": 18446744073709551615}", "outside the 32-bit integer range"},
        {"key given twice", "{\"Coins\": 1, \"Coins\": 2}", "key \"Coins\" appears twice"},
        {"above the size cap", "{\"Coins\": 1" + std::string(Preferences::k_MaxFileBytes, ' ') + "}",
         "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(file, c.contents);
        // The capture lives for the whole test, so each row has to start from an empty one for the
        // single-line check.
        log.Clear();

        Preferences prefs(file);
        prefs.Load();

        EXPECT_FALSE(prefs.HasKey("Coins"));
        // The "string value" row has a good Level before its bad Coins. Level must be absent too:
        // a file is taken whole or not at all.
        EXPECT_FALSE(prefs.HasKey("Level"));
        // Dropping a bad file does not count as a change, so an empty store is not written back on
        // its own.
        EXPECT_FALSE(prefs.Dirty());
        ASSERT_EQ(log.Lines().size(), 1u);
        const LogLine& line = log.Lines()[0];
        EXPECT_EQ(line.level, LogLevel::Error);
        EXPECT_NE(line.text.find("\"" + file.string() + "\""), std::string::npos) << line.text;
        EXPECT_NE(line.text.find(c.problem), std::string::npos) << line.text;

        EXPECT_FALSE(fs::exists(file));
        const std::vector<fs::path> aside = CorruptFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadText(aside[0]), c.contents) << "the bad file is kept byte for byte";
        // The error line also gives the new path, so a reader of the log can find the kept file.
        EXPECT_NE(line.text.find(aside[0].string()), std::string::npos) << line.text;

        // The store is fully usable and its next save does not touch the kept file.
        prefs.SetInt("Coins", 3);
        ASSERT_TRUE(prefs.Flush());
        EXPECT_EQ(ReadText(aside[0]), c.contents);
        // Removed so that the next row again finds exactly one file moved aside.
        fs::remove(aside[0]);
    }
}

TEST_F(PreferencesTest, FolderUnderTheFilesNameIsMovedAsideToo) {
    // A folder occupies the path where the file belongs, so it cannot be read as one.
    fs::create_directory(file);
    Preferences prefs(file);
    prefs.Load();
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("not a regular file"), std::string::npos) << log.Lines()[0].text;
    EXPECT_EQ(CorruptFiles().size(), 1u);
    prefs.SetInt("Level", 1);
    // Succeeds only because Load moved the folder away and freed the name.
    EXPECT_TRUE(prefs.Flush());
}

TEST_F(PreferencesTest, FailingFlushStaysDirtyRetriesAndLogsOncePerRunOfFailures) {
    // A plain file where the store's folder should be makes every save fail until it is gone.
    const fs::path blocker = folder / "data";
    WriteText(blocker, "not a folder");
    Preferences prefs(blocker / "prefs.json");
    // Load stays quiet here: the single line checked below is the one from the failed save.
    prefs.Load();
    prefs.SetInt("Level", 1);
    // Five failures in a row stand for five frames; each must keep the change pending, yet only
    // the first is logged.
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_FALSE(prefs.Flush());
        EXPECT_TRUE(prefs.Dirty());
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_NE(log.Lines()[0].text.find("Could not save preferences to \"" +
                                       (blocker / "prefs.json").string() + "\""),
              std::string::npos)
        << log.Lines()[0].text;

    fs::remove(blocker);
    // The folder "data" no longer exists at this point, so this Flush also has to create it.
    ASSERT_TRUE(prefs.Flush());
    EXPECT_FALSE(prefs.Dirty());
    EXPECT_EQ(ReadText(blocker / "prefs.json"), "{\n  \"Level\": 1\n}\n");

    // A later failure starts a new run and is reported again.
    fs::remove_all(blocker);
    // The successful save turned "data" into a folder, which had to be removed with its contents
    // before a plain file could take its name again.
    WriteText(blocker, "not a folder");
    prefs.SetInt("Level", 2);
    EXPECT_FALSE(prefs.Flush());
    EXPECT_FALSE(prefs.Flush());
    // One line for the first run of five failures and one for this run of two; the successful save
    // in between ended the first.
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

} // namespace
} // namespace engine::io
