/*
 * Checks which addresses OpenUrl accepts and what it does with an accepted one: log it, or start
 * an opener program when the url.open setting says "system". Each call is judged by its returned
 * status, the lines in the log capture and LastOpenedUrl, which changes only when an address was
 * logged or opened. The current settings and the opener program are shared state outside the
 * fixture, so they are replaced for a test and put back in TearDown. The system-mode tests use a
 * script or a missing program in place of the real opener.
 */
#include "TempFolder.h"
#include "engine/io/Log.h"
#include "engine/io/OpenUrl.h"
#include "engine/io/Settings.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace engine::io {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::TempFolder;
using test::WriteText;

// Starts each test with no current settings, the state in which OpenUrl only logs, so a test has
// to ask for system mode before anything is launched.
class OpenUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogToStderr(false);
        m_previous = Settings::Current();
        Settings::SetCurrent(nullptr);
    }
    void TearDown() override {
        // The current-settings pointer may refer to the fixture's own member. TearDown runs before
        // the members are destroyed, so restoring here keeps it from dangling.
        Settings::SetCurrent(m_previous);
        SetUrlOpenerProgram("xdg-open");
        SetLogToStderr(true);
    }
    /// Makes `url.open` = `mode` the current setting.
    void UseMode(const std::string& mode) {
        // The first call creates the setting as text; later calls replace that text. The pointer
        // refers to this same object, so later changes apply without another SetCurrent.
        settings.Set("url.open", mode);
        Settings::SetCurrent(&settings);
    }
    /// Waits (up to a generous bound, for slow machines) until `done` holds.
    static bool Eventually(const std::function<bool()>& done) {
        // 1000 rounds of 10 ms give about ten seconds. The call after the loop checks once more,
        // in case the condition came true during the last sleep.
        for (int i = 0; i < 1000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }

    Settings settings;
    LogCapture log;

private:
    Settings* m_previous = nullptr;
};

TEST_F(OpenUrlTest, OnlyWebAndStoreAddressesWithAHostAreOpened) {
    // The address is a std::string rather than a C string so that one row can hold a zero byte in
    // its middle.
    struct Case {
        std::string url;
        bool allowed;
    };
    // Schemes match in any letter case. The refused rows cover other schemes, leading dashes,
    // spaces and control bytes, non-ASCII hosts, missing hosts, user names, bad ports and broken
    // percent escapes. For example, 99999 is above the highest port, 65535, and "%2" lacks its
    // second hex digit. The zero-byte row passes length 22 (20 characters, the zero, then 'x'), as
    // the literal would otherwise end at the zero.
    const std::vector<Case> cases = {
        {"https://example.com", true},
        {"http://example.com/path/page.html?q=1&r=two#part", true},
        {"HTTPS://EXAMPLE.COM/Upper", true},
        {"Http://example.com", true},
        {"market://details?id=com.example.game", true},
        {"amzn://apps/android?p=com.example.game", true},
        {"https://127.0.0.1:8080/x", true},
        {"https://[::1]:443/", true},
        {"https://example.com/a%20b", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,hello", false},
        {"ftp://example.com/file", false},
        {"mailto:someone@example.com", false},
        {"intent://details#Intent;scheme=market;end", false},
        {"-e foo", false},
        {"--help", false},
        {"-https://example.com", false},
        {"https://exa mple.com", false},
        {"https://example.com/\nhttps://evil.example", false},
        {"https://example.com/\tx", false},
        {std::string("https://example.com/\0x", 22), false},
        {"https://example.com/\x7f", false},
        {"https://ex\xc3\xa4mple.com", false},
        {"", false},
        {"https:example.com", false},
        {"https:///path", false},
        {"market:details?id=com.example.game", false},
        {"https://:443/", false},
        {"https://user@evil.example", false},
        {"https://example.com:99999/", false},
        {"https://example.com:80x/", false},
        {"https://example.com/\"quoted\"", false},
        {"https://example.com/<b>", false},
        {"https://example.com/%zz", false},
        {"https://example.com/%2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.url << '"');
        log.Clear();
        // The last address carries over from row to row, so a refusal is compared with the value
        // just before the call.
        const std::string before = LastOpenedUrl();
        const OpenUrlResult result = OpenUrl(c.url);
        // This must be an ASSERT, since the checks below index the first line.
        ASSERT_EQ(log.Lines().size(), 1u) << "one line either way";
        if (c.allowed) {
            EXPECT_EQ(result.status, OpenUrlStatus::Logged) << result.error;
            EXPECT_TRUE(result.Ok());
            EXPECT_EQ(log.Lines()[0], (LogLine{LogLevel::Info, "Open URL: " + c.url}));
            EXPECT_EQ(LastOpenedUrl(), c.url);
        } else {
            EXPECT_EQ(result.status, OpenUrlStatus::Refused);
            EXPECT_FALSE(result.error.empty());
            EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
            // Searching backwards from position 0 can only match at the very start, so this is a
            // prefix test.
            EXPECT_EQ(log.Lines()[0].text.rfind("Refused to open URL \"", 0), 0u) << log.Lines()[0].text;
            // Bites on the row with a line break in its address, which must not split the log
            // line.
            EXPECT_EQ(log.Lines()[0].text.find('\n'), std::string::npos)
                << "the address is escaped in the line";
            EXPECT_EQ(LastOpenedUrl(), before) << "a refused address is not recorded";
        }
    }
}

TEST_F(OpenUrlTest, TheSettingChoosesLoggingAndAnUnknownValueLogsOnce) {
    EXPECT_EQ(OpenUrl("https://example.com/none").status, OpenUrlStatus::Logged) << "no settings: log";

    // The settings object has no url.open yet; this step has to come before UseMode, which adds
    // it.
    Settings::SetCurrent(&settings);
    EXPECT_EQ(OpenUrl("https://example.com/absent").status, OpenUrlStatus::Logged) << "no url.open: log";

    UseMode("log");
    EXPECT_EQ(OpenUrl("https://example.com/log").status, OpenUrlStatus::Logged);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);

    UseMode("browser");
    // An unknown mode falls back to logging. Both calls succeed, but only one error line about the
    // value appears.
    EXPECT_EQ(OpenUrl("https://example.com/a").status, OpenUrlStatus::Logged);
    EXPECT_EQ(OpenUrl("https://example.com/b").status, OpenUrlStatus::Logged);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("Open URL: https://example.com/b"));
    EXPECT_EQ(LastOpenedUrl(), "https://example.com/b");
}

TEST_F(OpenUrlTest, SystemModeHandsTheAddressToTheOpenerAsOneArgumentWithoutAShell) {
    TempFolder folder;
    const fs::path args = folder / "args.txt";
    const fs::path opener = folder / "opener.sh";
    // The script writes its argument count, then each argument on its own line. It writes to
    // args.tmp and renames it, so once args.txt exists it is complete. The cd makes the relative
    // names land in the test's folder.
    WriteText(opener, "#!/bin/sh\ncd '" + folder.Path().string() +
                          "'\nprintf '%s\\n' \"$#\" \"$@\" > args.tmp\n" + "mv args.tmp args.txt\n");
    // The script is started directly as a program, so it needs the execute permission.
    fs::permissions(opener, fs::perms::owner_all);
    SetUrlOpenerProgram(opener.string());
    UseMode("system");

    // Through a shell, the ';' would end the command and the rest would create a marker file.
    const std::string url = "https://example.com/?q=1;touch$IFS'marker'&x=$(id)";
    const OpenUrlResult result = OpenUrl(url);
    ASSERT_EQ(result.status, OpenUrlStatus::Opened) << result.error;
    EXPECT_GT(result.processId, 0);
    // Unlike log mode, a successful hand-over to the opener writes no line.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(LastOpenedUrl(), url);

    // OpenUrl can return before the script has finished, so its result has to be polled for.
    ASSERT_TRUE(Eventually([&] { return fs::exists(args); })) << "the opener never ran";
    // The leading 1 is the argument count; the address must follow unchanged, with its ';', '$'
    // and quotes intact.
    EXPECT_EQ(ReadText(args), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(folder / "marker"));
    // Once the opener has exited nothing of it stays behind: not even a zombie entry.
    const fs::path proc = "/proc/" + std::to_string(result.processId);
    EXPECT_TRUE(Eventually([&] { return !fs::exists(proc); })) << "the opener was not reaped";
}

TEST_F(OpenUrlTest, AMissingOpenerFailsWithOneErrorLine) {
    SetUrlOpenerProgram("velmora-no-such-opener");
    UseMode("system");
    const std::string before = LastOpenedUrl();
    const OpenUrlResult result = OpenUrl("https://example.com/missing");
    EXPECT_EQ(result.status, OpenUrlStatus::Failed);
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    // A failed start, like a refusal, leaves the last opened address alone.
    EXPECT_EQ(LastOpenedUrl(), before);
}

} // namespace
} // namespace engine::io
