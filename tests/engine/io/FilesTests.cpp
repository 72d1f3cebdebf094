/*
 * Exercises whole-file writing, capped reading, setting a damaged file aside, appending, and
 * clearing leftover temporary files. Failures are provoked with real file system conditions: a
 * file size limit, a folder in the way, a missing parent, links and FIFOs. Besides the returned
 * result, the tests look at what is left on disk, since a failed operation must neither harm the
 * old data nor leave partial files behind.
 */
#include "FileSizeLimit.h"
#include "TempFolder.h"
#include "engine/io/Files.h"

#include <array>
#include <csignal>
#include <ctime>
#include <gtest/gtest.h>
#include <regex>
#include <sys/resource.h>
#include <sys/stat.h>

namespace engine::io {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::TempFolder;
using test::WriteText;

TEST(WriteFileAtomic, ReplacesContentsAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const auto file = folder / "save.dat";
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(file, std::string_view("first version"), &error)) << error;
    ASSERT_TRUE(WriteFileAtomic(file, std::string_view("second"), &error)) << error;
    EXPECT_EQ(ReadText(file), "second");

    // Zero bytes at both ends and a newline in the middle would expose a writer that stops at a
    // terminator or translates line ends.
    const std::array<std::byte, 4> raw{std::byte{0}, std::byte{0xff}, std::byte{'\n'}, std::byte{0}};
    ASSERT_TRUE(WriteFileAtomic(file, std::span<const std::byte>(raw), &error)) << error;
    // The explicit length is needed: built from the bare literal, the string would end at its
    // first zero byte and be empty.
    EXPECT_EQ(ReadText(file), std::string("\0\xff\n\0", 4));
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"save.dat"});
}

TEST(WriteFileAtomic, FailedWriteKeepsTheOldFileAndRemovesTheTemporary) {
    TempFolder folder;
    const auto file = folder / "prefs.json";
    WriteText(file, "old contents");
    // 64 KiB against a limit of 1024 bytes, so the write cannot complete. The limit lives in an
    // inner scope, which ends before the folder is examined.
    const std::string big(64 * 1024, 'x');
    std::string error;
    {
        ::test::FileSizeLimit limit(1024);
        EXPECT_FALSE(WriteFileAtomic(file, big, &error));
    }
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    // The new bytes go to a temporary file first, so a write that fails partway never touches the
    // contents under the real name.
    EXPECT_EQ(ReadText(file), "old contents");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"prefs.json"});
}

// Here the writing succeeds and the last step fails, so the error must speak of replacing and not
// of writing.
TEST(WriteFileAtomic, FailedRenameKeepsWhatIsThereAndRemovesTheTemporary) {
    TempFolder folder;
    // A non-empty folder under the target's name cannot be replaced by a file.
    fs::create_directory(folder / "prefs.json");
    WriteText(folder / "prefs.json" / "inside", "kept");
    std::string error;
    EXPECT_FALSE(WriteFileAtomic(folder / "prefs.json", std::string_view("new"), &error));
    EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
    EXPECT_EQ(ReadText(folder / "prefs.json" / "inside"), "kept");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"prefs.json"});

    error.clear();
    // With no parent folder there is nowhere to put even the temporary file.
    EXPECT_FALSE(WriteFileAtomic(folder / "missing" / "prefs.json", std::string_view("new"), &error));
    EXPECT_FALSE(error.empty());
}

TEST(ReadFile, ReadsWholeRegularFilesWithinTheCap) {
    TempFolder folder;
    const auto file = folder / "data.bin";
    // 5 bytes including a zero, plus 95 more, make exactly 100. The explicit length keeps the part
    // after the zero.
    const std::string bytes = std::string("ab\0cd", 5) + std::string(95, 'z');
    WriteText(file, bytes);
    std::string error;
    // The cap is inclusive: 100 bytes pass a cap of 100, while the test below refuses 101.
    EXPECT_EQ(ReadFile(file, 100, &error), bytes);
    EXPECT_EQ(ReadFile(file, 1000, &error), bytes);
    WriteText(folder / "empty", "");
    // An empty file is a success holding an empty string, distinct from the nullopt of a failure,
    // and it fits even a cap of 0.
    EXPECT_EQ(ReadFile(folder / "empty", 0, &error), std::string());
}

TEST(ReadFile, RefusesWhatItCannotSafelyRead) {
    TempFolder folder;
    WriteText(folder / "big", std::string(101, 'z'));
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_directory(folder / "dir");

    struct Case {
        const char* name;
        fs::path file;
        const char* errorPart;
    };
    const Case cases[] = {
        {"one byte above the cap", folder / "big", "too large: 101 bytes"},
        {"missing", folder / "missing", "cannot open"},
        {"folder", folder / "dir", "not a regular file"},
        {"FIFO, which would block a plain read", folder / "fifo", "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh string per case, so a message from the row before cannot satisfy the check.
        std::string error;
        EXPECT_EQ(ReadFile(c.file, 100, &error), std::nullopt);
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
}

// Builds the time part of a set-aside name: eight digits of date, a T and six digits of time, in
// UTC. These 15 characters and the terminator fit easily in the buffer.
std::string UtcStampIn(std::time_t secondsFromNow) {
    const std::time_t when = std::time(nullptr) + secondsFromNow;
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &utc);
    return text;
}

TEST(MoveAside, RenamesToATimestampedNameAndKeepsTheBytes) {
    TempFolder folder;
    const auto file = folder / "prefs.json";
    WriteText(file, "{broken");
    std::string error;
    const fs::path aside = MoveAside(file, &error);
    ASSERT_FALSE(aside.empty()) << error;
    EXPECT_EQ(aside.parent_path(), folder.Path());
    // The time is not known in advance, so the name is matched by pattern. regex_match must cover
    // the whole name, which also rules out a number suffix when the plain name is free.
    EXPECT_TRUE(
        std::regex_match(aside.filename().string(), std::regex(R"(prefs\.json\.corrupt-\d{8}T\d{6})")))
        << aside;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(ReadText(aside), "{broken");
}

TEST(MoveAside, NeverReplacesAnEarlierCorruptFile) {
    TempFolder folder;
    const auto file = folder / "prefs.json";
    // Occupy the plain name for this second and the next few, whichever one the call lands in.
    std::vector<std::string> taken;
    // Takes the names for the current second and the two after it. MoveAside has to run within
    // that window to meet a name already in use.
    for (std::time_t s = 0; s < 3; ++s) {
        taken.push_back(file.string() + ".corrupt-" + UtcStampIn(s));
        WriteText(taken.back(), "earlier");
    }
    WriteText(file, "latest");
    std::string error;
    const fs::path aside = MoveAside(file, &error);
    ASSERT_FALSE(aside.empty()) << error;
    // When the timestamped name is taken, the numbering starts at 2.
    EXPECT_TRUE(
        std::regex_match(aside.filename().string(), std::regex(R"(prefs\.json\.corrupt-\d{8}T\d{6}-2)")))
        << aside;
    EXPECT_EQ(ReadText(aside), "latest");
    for (const std::string& name : taken) {
        EXPECT_EQ(ReadText(name), "earlier");
    }
}

TEST(MoveAside, MissingFileGivesAnEmptyPathAndAReason) {
    TempFolder folder;
    std::string error;
    EXPECT_TRUE(MoveAside(folder / "absent", &error).empty());
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace engine::io

namespace engine::io {
namespace {

// The second append must keep the first line. The refusals cover a link, a FIFO and a folder under
// the target's name.
TEST(AppendToFile, AddsToTheEndAndRefusesLinksAndFifosAtOnce) {
    test::TempFolder folder;
    const std::filesystem::path file = folder / "events.jsonl";
    std::string error;
    ASSERT_TRUE(AppendToFile(file, "one\n", &error)) << error;
    ASSERT_TRUE(AppendToFile(file, "two\n", &error)) << error;
    EXPECT_EQ(ReadFile(file, 100), "one\ntwo\n");

    test::WriteText(folder / "outside", "kept");
    std::filesystem::create_symlink(folder / "outside", folder / "link.jsonl");
    EXPECT_FALSE(AppendToFile(folder / "link.jsonl", "x", &error));
    EXPECT_EQ(ReadFile(folder / "outside", 100), "kept") << "a link is never written through";
    // An ordinary open of a FIFO for writing waits until some reader opens it, so without a
    // non-blocking open this test would hang instead of failing.
    ASSERT_EQ(::mkfifo((folder / "fifo.jsonl").c_str(), 0600), 0);
    EXPECT_FALSE(AppendToFile(folder / "fifo.jsonl", "x", &error)) << "no reader: refused, not waited on";
    std::filesystem::create_directory(folder / "dir.jsonl");
    EXPECT_FALSE(AppendToFile(folder / "dir.jsonl", "x", &error));
}

// Two name forms count as leftovers: a dot, a file name, ".tmp-" and two numbers joined by a dash,
// or ".write-check-" with two such numbers.
TEST(RemoveStaleTemporaries, RemovesOnlyRegularFilesOfTheWritersOwnNames) {
    test::TempFolder folder;
    const char* stale[] = {".save.dat.tmp-123-0", ".options.json.tmp-9-41", ".write-check-77-3",
                           ".x.tmp-1-2"};
    // Near misses, each breaking one part of the pattern: a number missing or holding a letter, no
    // leading dot, no file name before ".tmp-", or extra characters at the end.
    const char* kept[] = {
        "save.dat",         ".save.dat.tmp-123-", ".save.dat.tmp--0",    ".save.dat.tmp-12a-0",
        "save.dat.tmp-1-0", ".tmp-1-0",           "..tmp-1-0",           ".write-check-77",
        ".write-check-7-x", ".save.dat.tmp-1-0~", ".save.dat.tmp-1-0.1",
    };
    for (const char* name : stale)
        test::WriteText(folder / name, "partial");
    for (const char* name : kept)
        test::WriteText(folder / name, "data");
    // This folder and the link below have matching names, so only their file type can save them.
    std::filesystem::create_directory(folder / ".dir.tmp-1-0");
    // The target is a regular file that exists, so a type check that followed links would take the
    // link for a regular file and remove it.
    std::filesystem::create_symlink(folder / "save.dat", folder / ".link.tmp-1-0");
    std::filesystem::create_directory(folder / "sub");
    test::WriteText(folder / "sub" / ".save.dat.tmp-1-0", "elsewhere");

    EXPECT_EQ(RemoveStaleTemporaries(folder.Path()), std::size(stale));
    for (const char* name : stale)
        EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
    for (const char* name : kept)
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(folder / ".dir.tmp-1-0"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / ".link.tmp-1-0"));
    EXPECT_TRUE(std::filesystem::exists(folder / "sub" / ".save.dat.tmp-1-0")) << "only the folder itself";
    // A folder that does not exist counts as nothing removed.
    EXPECT_EQ(RemoveStaleTemporaries(folder / "missing"), 0u);
}

} // namespace
} // namespace engine::io
