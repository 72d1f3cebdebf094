#include "SaveTestSupport.h"
#include "game/core/SaveCommand.h"
#include "game/core/SaveFile.h"
#include "game/core/SaveFormat.h"

#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace game {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::DefaultBin;

class SaveFileTest : public ::testing::Test {
protected:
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

    fs::path m_dir;
    fs::path m_save;
};

TEST_F(SaveFileTest, WriteThenReadRoundTripsAndLeavesNoTemporaryFile) {
    PutOldSave();
    const GameData edited = test::EditedTree();
    const SaveStatus written = WriteSaveFile(m_save, edited);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(test::ReadBytes(m_save), EncodeSave(edited));
    EXPECT_FALSE(fs::exists(SaveTempPath(m_save)));

    const SaveResult<GameData> read = ReadSaveFile(m_save);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, edited);
}

TEST_F(SaveFileTest, FailedWritesLeaveTheOldSaveUntouched) {
    // A folder where the temporary file belongs: it cannot be created, and is not ours to remove.
    PutOldSave();
    fs::create_directory(SaveTempPath(m_save));
    SaveStatus written = WriteSaveFile(m_save, test::EditedTree());
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("cannot create the temporary save file"), std::string::npos)
        << written.error();
    EXPECT_EQ(test::ReadBytes(m_save), DefaultBin());
    EXPECT_TRUE(fs::is_directory(SaveTempPath(m_save)));
    fs::remove(SaveTempPath(m_save));

    // A disk that fills up while the temporary file is written.
    if (fs::exists("/dev/full")) {
        fs::create_symlink("/dev/full", SaveTempPath(m_save));
        written = WriteSaveFile(m_save, test::EditedTree());
        ASSERT_FALSE(written);
        EXPECT_NE(written.error().find("cannot write the temporary save file"), std::string::npos)
            << written.error();
        EXPECT_EQ(test::ReadBytes(m_save), DefaultBin());
        EXPECT_FALSE(fs::exists(fs::symlink_status(SaveTempPath(m_save))));
    }

    // A save path that cannot be replaced: the staged file is removed again.
    const fs::path folder = m_dir / "folder";
    fs::create_directories(folder / "inside");
    written = WriteSaveFile(folder, GameData());
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("cannot replace the save file"), std::string::npos) << written.error();
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_FALSE(fs::exists(SaveTempPath(folder)));
}

TEST_F(SaveFileTest, CrashBetweenWriteAndRenameKeepsTheOldSave) {
    PutOldSave();
    const GameData edited = test::EditedTree();
    ASSERT_TRUE(StageSaveFile(m_save, edited));
    // The game dies here, before CommitSaveFile.

    const SaveResult<GameData> afterCrash = ReadSaveFile(m_save);
    ASSERT_TRUE(afterCrash) << afterCrash.error();
    EXPECT_EQ(*afterCrash, GameData());
    EXPECT_EQ(test::ReadBytes(SaveTempPath(m_save)), EncodeSave(edited));

    // The next save goes through the leftover temporary file.
    ASSERT_TRUE(WriteSaveFile(m_save, edited));
    EXPECT_EQ(test::ReadBytes(m_save), EncodeSave(edited));
    EXPECT_FALSE(fs::exists(SaveTempPath(m_save)));
}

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
    EXPECT_NE(huge.error().find("larger than 16 MiB"), std::string::npos) << huge.error();
}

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

CommandRun RunCommand(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunSaveCommand(args, out, err);
    return {code, out.str(), err.str()};
}

/// Exactly one line, ending in a newline.
bool IsOneLine(const std::string& text) {
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

TEST_F(SaveFileTest, SaveCommandShowCopyAndDefault) {
    const fs::path in = test::DataPath("default.bin");

    const CommandRun shown = RunCommand({"show", in.string()});
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_EQ(shown.out, test::ReadText(test::DataPath("default.json")));
    EXPECT_EQ(shown.err, "");

    const fs::path edited = m_dir / "edited.Data";
    ASSERT_TRUE(WriteSaveFile(edited, test::EditedTree()));
    const fs::path copy = m_dir / "copy.Data";
    const CommandRun copied = RunCommand({"copy", edited.string(), copy.string()});
    EXPECT_EQ(copied.code, 0) << copied.err;
    EXPECT_EQ(test::ReadBytes(copy), EncodeSave(test::EditedTree()));

    const CommandRun made = RunCommand({"default", m_save.string()});
    EXPECT_EQ(made.code, 0) << made.err;
    EXPECT_EQ(test::ReadBytes(m_save), DefaultBin());
}

TEST_F(SaveFileTest, SaveCommandErrorsAndUsage) {
    Bytes damaged = DefaultBin();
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
