/*
 * Checks the log through its three outputs: in-memory captures, a log file and standard error. The
 * tests write with LogInfo and LogError, then compare what each output received, including the
 * error mark, which differs between the file and standard error. These outputs are switched by
 * free functions and outlive a single test, so the fixture silences standard error first and
 * restores the defaults afterwards. Both tests that compare file contents call CloseLogFile before
 * reading them back.
 */
#include "TempFolder.h"
#include "engine/io/Log.h"

#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace engine::io {
namespace {

using test::ReadText;
using test::TempFolder;
using test::WriteText;

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { SetLogToStderr(false); }
    // GoogleTest runs this even when an ASSERT ends the test body early, so a file left open by a
    // failed test does not collect the next test's lines.
    void TearDown() override {
        CloseLogFile();
        SetLogToStderr(true);
    }
};

TEST_F(LogTest, CaptureRecordsExactTextsAndLevelsInOrder) {
    LogCapture capture;
    LogInfo("Mission complete");
    // The two trailing spaces matter: the lookup of the trimmed text below must miss.
    LogError("Ring \"7\" missed  ");
    LogInfo("Mission complete");

    const std::vector<LogLine> expected{{LogLevel::Info, "Mission complete"},
                                        {LogLevel::Error, "Ring \"7\" missed  "},
                                        {LogLevel::Info, "Mission complete"}};
    EXPECT_EQ(capture.Lines(), expected);
    EXPECT_EQ(capture.Texts(),
              (std::vector<std::string>{"Mission complete", "Ring \"7\" missed  ", "Mission complete"}));
    EXPECT_EQ(capture.Count("Mission complete"), 2u);
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(capture.Contains("Ring \"7\" missed  "));
    // Matching is exact: neither a prefix nor a trimmed text counts.
    EXPECT_FALSE(capture.Contains("Mission"));
    EXPECT_FALSE(capture.Contains("Ring \"7\" missed"));

    capture.Clear();
    EXPECT_TRUE(capture.Lines().empty());
    // Clear drops the recorded lines but leaves the capture listening, so this line is the only
    // one it holds.
    LogInfo("after clear");
    EXPECT_EQ(capture.Texts(), std::vector<std::string>{"after clear"});
}

TEST_F(LogTest, NestedCapturesEachReceiveLinesWhileAlive) {
    LogCapture outer;
    LogInfo("before inner");
    {
        // The inner capture starts after "before inner" and ends before "after inner", so it sees
        // one line while the outer one sees three.
        LogCapture inner;
        LogError("both");
        EXPECT_EQ(inner.Texts(), std::vector<std::string>{"both"});
    }
    LogInfo("after inner");
    EXPECT_EQ(outer.Texts(), (std::vector<std::string>{"before inner", "both", "after inner"}));
}

TEST_F(LogTest, LogFileHoldsEveryLineWithErrorsMarkedAndStartsEmpty) {
    TempFolder folder;
    const auto file = folder / "velmora.log";
    // Old contents show that opening truncates: had it appended, this line would lead the exact
    // comparison below.
    WriteText(file, "left over from an earlier run\n");

    std::string error;
    ASSERT_TRUE(OpenLogFile(file, &error)) << error;
    LogCapture capture;
    LogInfo("Scene Island loaded");
    LogError("Could not reach the store");
    // Line breaks inside a message are written as a backslash and a letter, so one message stays
    // one line in the file.
    LogInfo("first\nsecond\r");
    CloseLogFile();
    LogInfo("not in the file");

    EXPECT_EQ(ReadText(file), "Scene Island loaded\n"
                              "ERROR Could not reach the store\n"
                              "first\\nsecond\\r\n");
    // The escaping is only for the file: the capture keeps the text as logged.
    EXPECT_TRUE(capture.Contains("first\nsecond\r"));
}

TEST_F(LogTest, StandardErrorMarksErrorLinesAndCanBeTurnedOff) {
    // SetUp turned this output off, so the test has to turn it on itself.
    SetLogToStderr(true);
    ::testing::internal::CaptureStderr();
    LogInfo("hello");
    LogError("bad thing");
    // Turned off while the stderr capture is still running, so a leaked "quiet" would show up in
    // the comparison.
    SetLogToStderr(false);
    LogInfo("quiet");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "hello\nerror: bad thing\n");
}

TEST_F(LogTest, OpeningALogFileInAMissingFolderFailsAndLoggingGoesOn) {
    TempFolder folder;
    std::string error;
    // The parent folder does not exist, and opening the log does not create it.
    EXPECT_FALSE(OpenLogFile(folder / "missing" / "velmora.log", &error));
    EXPECT_FALSE(error.empty());
    LogCapture capture;
    LogInfo("still logging");
    EXPECT_TRUE(capture.Contains("still logging"));
}

TEST_F(LogTest, LinesFromAnotherThreadArriveWholeAndNeverInterleave) {
    TempFolder folder;
    const auto file = folder / "threads.log";
    ASSERT_TRUE(OpenLogFile(file));
    constexpr int k_Lines = 500;
    LogCapture capture;
    std::thread worker([] {
        for (int i = 0; i < k_Lines; ++i) {
            LogInfo("worker line with some length to widen the window " + std::to_string(i));
        }
    });
    for (int i = 0; i < k_Lines; ++i) {
        LogError("main line with some length to widen the window " + std::to_string(i));
    }
    // Join before closing and counting: otherwise the worker's last lines could miss the file.
    worker.join();
    CloseLogFile();

    EXPECT_EQ(capture.Count(LogLevel::Info), std::size_t{k_Lines});
    EXPECT_EQ(capture.Count(LogLevel::Error), std::size_t{k_Lines});
    // The counter runs from 0 to 499, so this is the worker's last line, and it must appear once.
    EXPECT_EQ(capture.Count("worker line with some length to widen the window 499"), 1u);

    std::istringstream lines(ReadText(file));
    int count = 0;
    // Each line read adds one to the count, so 500 lines from each thread must give 1000. A break
    // inside a line would either fail the prefix check or change the total.
    for (std::string line; std::getline(lines, line); ++count) {
        const bool whole = line.starts_with("worker line with some length") ||
                           line.starts_with("ERROR main line with some length");
        ASSERT_TRUE(whole) << "mangled line: " << line;
    }
    EXPECT_EQ(count, 2 * k_Lines);
}

} // namespace
} // namespace engine::io
