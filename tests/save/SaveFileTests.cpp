/*
 * Checks writing, reading and setting aside save files, and the command line built on them. Each
 * test works in a temporary folder of its own and compares whole files byte for byte with the
 * encoder's output or the stored default save. Several tests also list the folder afterwards, so
 * that a leftover temporary file fails them. Failures are checked through the start of the error
 * text, which names the path concerned.
 */
#include "SaveTestSupport.h"
#include "game/core/SaveCommand.h"
#include "game/core/SaveFile.h"
#include "game/core/SaveFormat.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace game {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::DefaultBin;

class SaveFileTest : public ::testing::Test {
protected:
    // The process id and test name keep test processes running side by side out of each other's
    // folders. Clearing first removes what a crashed run with the same id may have left. m_save is
    // only a path at this point: a test that needs an existing file calls PutOldSave.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() / ("velmora-save-" + std::to_string(::getpid()) + "-" +
                                             info->test_suite_name() + "-" + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_save = m_dir / "Tovarin.Data";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    /// `m_save` holding the default tree, as an earlier build left it.
    void PutOldSave() const { test::WriteBytes(m_save, DefaultBin()); }

    /// Names in the test's folder, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted to make whole-list
        // comparisons work.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
    fs::path m_save;
};

// Starts from an existing save, so the write has to replace a file and not merely create one.
TEST_F(SaveFileTest, WriteThenReadRoundTripsAndLeavesNoTemporaryFile) {
    PutOldSave();
    const GameData edited = test::EditedTree();
    const SaveStatus written = WriteSaveFile(m_save, edited);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(test::ReadBytes(m_save), EncodeSave(edited));
    EXPECT_EQ(Entries(), std::vector<std::string>{"Tovarin.Data"});

    const SaveResult<GameData> read = ReadSaveFile(m_save);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, edited);
}

// A file cannot be renamed over a folder that has content, so the write gets as far as the replace
// step and fails there. By then the new data may already be on disk under another name, and the
// folder listing shows that it was removed.
TEST_F(SaveFileTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    // A save path that cannot be replaced: a folder with something in it.
    const fs::path folder = m_dir / "folder";
    fs::create_directories(folder / "inside");
    const SaveStatus written = WriteSaveFile(folder, GameData());
    ASSERT_FALSE(written);
    // rfind with position 0 can match only at the start, so a result of 0 means "starts with".
    EXPECT_EQ(written.error().rfind(folder.string() + ": cannot save: cannot replace", 0), 0u)
        << written.error();
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"folder"});
}

// A writer that simply opened Tovarin.Data.tmp would follow the link and overwrite the victim. The
// victim must keep its 8 bytes, and the save must end up as a regular file, not as the link
// renamed into place. The first command creates the save and the second replaces it.
TEST_F(SaveFileTest, LinksPlantedAtTemporaryNamesAreNeverWrittenThrough) {
    // Every writer of a save, the game and each `velmora save` command, goes through WriteSaveFile.
    const fs::path victim = m_dir / "victim";
    test::WriteBytes(victim, Bytes{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'});
    fs::create_symlink(victim, m_dir / "Tovarin.Data.tmp");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"default", m_save.string()},
          std::vector<std::string>{"copy", test::DataPath("default.bin").string(), m_save.string()}}) {
        SCOPED_TRACE(args[0]);
        std::ostringstream out, err;
        ASSERT_EQ(RunSaveCommand(args, out, err), 0) << err.str();
        EXPECT_EQ(test::ReadBytes(victim), (Bytes{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
        EXPECT_FALSE(fs::is_symlink(m_save));
        EXPECT_EQ(test::ReadBytes(m_save), DefaultBin());
    }
}

TEST_F(SaveFileTest, ConcurrentWritersLeaveOneWholeSave) {
    // Two writers of one file, as with two `velmora save copy` into it at once.
    const Bytes mine = EncodeSave(test::EditedTree());
    // Atomic because both threads count failures; mixed is touched by this thread alone.
    std::atomic<int> failures{0};
    bool mixed = false;
    std::thread other([&] {
        for (int i = 0; i < 300; ++i)
            if (!WriteSaveFile(m_save, GameData()))
                ++failures;
    });
    for (int i = 0; i < 300; ++i) {
        if (!WriteSaveFile(m_save, test::EditedTree()))
            ++failures;
        const Bytes now = test::ReadBytes(m_save);
        // Either writer may have been last, so both encodings are right. Anything else would be a
        // partial file or a blend of the two.
        if (now != mine && now != DefaultBin())
            mixed = true;
    }
    // Joined before the checks, so the final count and folder listing include every write.
    other.join();
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(mixed);
    EXPECT_EQ(Entries(), std::vector<std::string>{"Tovarin.Data"});
}

// Reuses one path for four states in turn: absent, cut to 100 bytes, one byte over the size limit,
// and a FIFO. Each must come back as an error and not as a default tree.
TEST_F(SaveFileTest, ReadErrorsNameTheFile) {
    const SaveResult<GameData> missing = ReadSaveFile(m_save);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().rfind(m_save.string() + ": cannot open", 0), 0u) << missing.error();

    Bytes truncated = DefaultBin();
    truncated.resize(100);
    test::WriteBytes(m_save, truncated);
    const SaveResult<GameData> damaged = ReadSaveFile(m_save);
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().rfind(m_save.string() + ": stream truncated", 0), 0u) << damaged.error();

    // A sparse file: large on paper, cheap on disk.
    test::WriteBytes(m_save, DefaultBin());
    fs::resize_file(m_save, k_MaxSaveFileBytes + 1);
    const SaveResult<GameData> huge = ReadSaveFile(m_save);
    ASSERT_FALSE(huge);
    EXPECT_NE(huge.error().find("too large"), std::string::npos) << huge.error();

    // A FIFO would block a plain open until something writes to it.
    fs::remove(m_save);
    ASSERT_EQ(::mkfifo(m_save.c_str(), 0600), 0);
    const SaveResult<GameData> fifo = ReadSaveFile(m_save);
    ASSERT_FALSE(fifo);
    EXPECT_EQ(fifo.error(), m_save.string() + ": not a regular file");
}

// The time is passed in, which makes the new name predictable. A second move within the same
// second finds the name taken and adds -1, leaving the first file in place. The third call fails
// because the second has already moved the save away.
TEST_F(SaveFileTest, MoveAsideRenamesWithTheUtcTimeAndACounter) {
    // 2024-01-02 03:04:05 UTC
    const auto when = std::chrono::system_clock::from_time_t(1704164645);
    PutOldSave();
    const SaveResult<fs::path> first = MoveAside(m_save, when);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(*first, m_dir / "Tovarin.Data.corrupt-20240102T030405");
    EXPECT_EQ(test::ReadBytes(*first), DefaultBin());
    EXPECT_FALSE(fs::exists(m_save));

    PutOldSave();
    const SaveResult<fs::path> second = MoveAside(m_save, when);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(*second, m_dir / "Tovarin.Data.corrupt-20240102T030405-1");
    EXPECT_TRUE(fs::exists(*first));

    const SaveResult<fs::path> gone = MoveAside(m_save, when);
    EXPECT_FALSE(gone);
}

struct CommandRun {
    int code = 0;
    std::string out;
    std::string err;
};

// Runs the command inside the test process, with string streams in place of the console.
CommandRun RunCommand(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunSaveCommand(args, out, err);
    return {code, out.str(), err.str()};
}

/// Exactly one line, ending in a newline.
bool IsOneLine(const std::string& text) {
    // The first newline must also be the last character: "a\n" passes, while "a\nb\n" fails
    // because its first newline is at 1, not 3. The empty check comes first because back() on an
    // empty string is undefined.
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

TEST_F(SaveFileTest, SaveCommandShowCopyAndDefault) {
    const fs::path in = test::DataPath("default.bin");

    const CommandRun shown = RunCommand({"show", in.string()});
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_EQ(shown.out, test::ReadText(test::DataPath("default.json")));
    EXPECT_EQ(shown.err, "");

    const fs::path edited = m_dir / "edited.Data";
    // An edited tree, so a copy command that just wrote the defaults would fail the comparison.
    ASSERT_TRUE(WriteSaveFile(edited, test::EditedTree()));
    const fs::path copy = m_dir / "copy.Data";
    const CommandRun copied = RunCommand({"copy", edited.string(), copy.string()});
    EXPECT_EQ(copied.code, 0) << copied.err;
    EXPECT_EQ(test::ReadBytes(copy), EncodeSave(test::EditedTree()));

    const CommandRun made = RunCommand({"default", m_save.string()});
    EXPECT_EQ(made.code, 0) << made.err;
    EXPECT_EQ(test::ReadBytes(m_save), DefaultBin());
}

// Exit code 1 means the arguments were understood but the file work failed; 2 means wrong
// arguments or an unknown subcommand. In both cases the standard output stays empty and the error
// is a single line.
TEST_F(SaveFileTest, SaveCommandErrorsAndUsage) {
    Bytes damaged = DefaultBin();
    // Overwrites a byte that is read as a record type, so the first case reports 0xff as type 255.
    damaged[0x111] = 0xff;
    const fs::path bad = m_dir / "bad.Data";
    test::WriteBytes(bad, damaged);
    const std::string missing = (m_dir / "missing.Data").string();
    const std::string noFolder = (m_dir / "no" / "such" / "folder.Data").string();

    struct Case {
        std::vector<std::string> args;
        int code;
        std::string errStart;
    };
    const Case cases[] = {
        {{"show", bad.string()}, 1, "velmora save: " + bad.string() + ": unknown record type 255"},
        {{"show", missing}, 1, "velmora save: " + missing + ": cannot open"},
        {{"copy", bad.string(), m_save.string()}, 1, "velmora save: " + bad.string()},
        {{"default", noFolder}, 1, "velmora save: "},
        {{}, 2, "usage: velmora save"},
        {{"show"}, 2, "usage: velmora save"},
        {{"show", "a", "b"}, 2, "usage: velmora save"},
        {{"copy", "a"}, 2, "usage: velmora save"},
        {{"default"}, 2, "usage: velmora save"},
        {{"erase", "a"}, 2, "usage: velmora save"},
    };
    for (const Case& c : cases) {
        // Labels a failing case by subcommand and argument count, the subcommand included: show
        // with a and b becomes "show x3".
        const std::string name =
            c.args.empty() ? "(no arguments)" : c.args[0] + " x" + std::to_string(c.args.size());
        const CommandRun run = RunCommand(c.args);
        EXPECT_EQ(run.code, c.code) << name;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_TRUE(IsOneLine(run.err)) << name << ": " << run.err;
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << name << ": " << run.err;
    }
    EXPECT_FALSE(fs::exists(m_save)); // the failed copy wrote nothing
}

} // namespace
} // namespace game
