// The desktop platform services as a player and a collector see them: the event log file and
// its uploads, the popups as modal dialogs, and installed apps from desktop entries.
#include "GameRuntime.h"
#include "TestHttpServer.h"
#include "engine/io/OpenUrl.h"
#include "engine/services/DesktopPlatform.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace {

using namespace std::chrono_literals;
using engine::services::MessageState;
using Kind = engine::services::NativePopups::Kind;

// Parses the file line by line. A missing file gives an empty list, while a line that is not
// complete JSON throws and fails the test, which is how "one event, one line" is checked.
std::vector<nlohmann::json> Lines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST(DesktopEvents, EachEventIsOneJsonLineAndBatchesSurviveAFailedUpload) {
    test::TestHttpServer server;
    test::TempFolder folder;
    engine::RuntimeConfig config;
    config.offline = false;
    engine::io::LogCapture log;
    test::GameRuntime rt(VELMORA_CONTENT, config);
    server.Serve("/events", "", 500);
    engine::services::EventLogOptions options;
    options.file = folder.Path() / "events.jsonl";
    options.endpoint = server.Url("/events");
    options.batchSize = 2;
    options.flushSeconds = 0.05;
    options.maxPending = 3;
    auto events = engine::services::MakeDesktopEventAnalytics(options);
    auto* polled = dynamic_cast<engine::services::Polled*>(events.get());
    ASSERT_NE(polled, nullptr);

    events->LogEvent("Game Started");
    events->LogEvent("MainMenu", "percent", static_cast<double>(0.4f));
    const auto lines = Lines(options.file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["name"], "Game Started");
    EXPECT_FALSE(lines[0].contains("parameter"));
    EXPECT_EQ(lines[1]["name"], "MainMenu");
    EXPECT_EQ(lines[1]["parameter"], "percent");
    EXPECT_EQ(lines[1]["value"].get<double>(), static_cast<double>(0.4f));
    const std::string time = lines[1]["time"];
    EXPECT_EQ(time.size(), 20u);
    EXPECT_EQ(time.back(), 'Z');

    const auto pollUntil = [&](auto done) {
        double now = 0.0;
        const auto end = std::chrono::steady_clock::now() + 3s;
        while (!done() && std::chrono::steady_clock::now() < end) {
            now += 0.1;
            polled->Poll(now);
            rt->GetWeb().Poll();
            std::this_thread::sleep_for(1ms);
        }
        return done();
    };
    // The first upload fails: one line, and its events wait for the next batch.
    ASSERT_TRUE(pollUntil([&] { return log.Count(engine::io::LogLevel::Error) == 1; }));
    EXPECT_EQ(log.Lines()[0].text, "Event upload failed: HTTP 500; 2 event(s) kept for the next batch");
    // Past the cap the oldest waiting event goes, with one line.
    events->LogEvent("A");
    events->LogEvent("B");
    EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 2u);
    server.Serve("/events", "{}", 200);
    ASSERT_TRUE(pollUntil([&] { return server.Posts().size() >= 3; }));
    std::vector<std::string> sent;
    for (const auto& post : server.Posts()) {
        const nlohmann::json batch = nlohmann::json::parse(post);
        for (const auto& e : batch["events"])
            sent.push_back(e["name"]);
    }
    // Failed batches were sent again; once they got through, the rest followed.
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(sent.end() - 3, sent.end()),
              (std::vector<std::string>{"MainMenu", "A", "B"}));
    EXPECT_EQ(Lines(options.file).size(), 4u);
}

/// One run's event client on a data folder, as the runtime makes it: the events logged, the
/// frames polled, and the end of the run.
class EventRuns : public ::testing::Test {
protected:
    EventRuns() {
        engine::RuntimeConfig config;
        config.offline = false;
        config.settings = {{"web.totalTimeoutMs", "2000"}, {"web.maxBodyBytes", "4096"}};
        rt = std::make_unique<test::GameRuntime>(VELMORA_CONTENT, config);
        server.Serve("/events", "{}", 200);
    }

    engine::services::EventLogOptions Options(const std::string& path = "/events") {
        engine::services::EventLogOptions options;
        options.file = folder.Path() / "events.jsonl";
        options.endpoint = server.Url(path);
        options.flushSeconds = 0.05;
        options.exitWaitSeconds = 1.0;
        return options;
    }

    /// A run: starts the client, logs `names`, polls for `frames` frames (a tenth of a second
    /// each), then ends the run.
    void Run(const std::vector<std::string>& names, int frames, const std::string& path = "/events",
             engine::services::EventLogOptions options = {}) {
        if (options.file.empty())
            options = Options(path);
        auto events = engine::services::MakeDesktopEventAnalytics(options);
        for (const std::string& name : names)
            events->LogEvent(name);
        auto* polled = dynamic_cast<engine::services::Polled*>(events.get());
        for (int i = 0; i < frames; ++i) {
            now += 0.1;
            polled->Poll(now);
            (*rt)->GetWeb().Poll();
            std::this_thread::sleep_for(2ms);
        }
        dynamic_cast<engine::services::FinishedAtExit&>(*events).FinishAtExit();
    }

    /// The names of the events in every POST to `path` that the server accepted (a 2xx answer).
    std::vector<std::string> Sent(const std::string& path) {
        std::vector<std::string> names;
        for (const auto& post : server.Answered())
            if (post.path == path && post.status >= 200 && post.status <= 299) {
                const nlohmann::json batch = nlohmann::json::parse(post.body);
                for (const auto& e : batch["events"])
                    names.push_back(e["name"]);
            }
        return names;
    }

    test::TempFolder folder;
    test::TestHttpServer server;
    std::unique_ptr<test::GameRuntime> rt;
    double now = 0.0;
};

TEST_F(EventRuns, ShortRunsAndAFailingEndpointLoseNoEventAndSendNoneTwice) {
    engine::io::LogCapture log;
    // Three runs too short for a flush interval: each one's end sends what it logged.
    Run({"Game Started"}, 0);
    Run({"MainMenu"}, 0);
    Run({"Level Selection"}, 0);
    EXPECT_EQ(Sent("/events"), (std::vector<std::string>{"Game Started", "MainMenu", "Level Selection"}));
    // An endpoint that fails keeps the events in the file; the next run sends them first.
    Run({"A"}, 0, "/fail");
    Run({"B"}, 0, "/fail");
    EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 2u) << "one line per failed upload";
    Run({"C"}, 3);
    EXPECT_EQ(Sent("/events"),
              (std::vector<std::string>{"Game Started", "MainMenu", "Level Selection", "A", "B", "C"}));
    Run({}, 3);
    EXPECT_EQ(Sent("/events").size(), 6u) << "nothing accepted goes again";
    EXPECT_EQ(Lines(folder.Path() / "events.jsonl").size(), 6u);
}

TEST_F(EventRuns, AnyAnswerWithA2xxStatusIsAcceptedWhateverItsBody) {
    // Bodies the client will not keep: over its cap, or not what it expects.
    server.Serve("/big", std::string(64 * 1024, 'x'), 200);
    server.Serve("/garbage", "\x89PNG<html>", 204);
    for (const std::string path : {"/huge", "/big", "/garbage"}) {
        SCOPED_TRACE(path);
        test::TempFolder runFolder;
        engine::services::EventLogOptions options = Options(path);
        options.file = runFolder.Path() / "events.jsonl";
        const std::size_t before = server.Posts().size();
        Run({"Game Started"}, 5, path, options);
        Run({"MainMenu"}, 5, path, options);
        const auto posts = server.Posts();
        ASSERT_EQ(posts.size() - before, 2u);
        EXPECT_EQ(nlohmann::json::parse(posts[before])["events"].size(), 1u);
        EXPECT_EQ(nlohmann::json::parse(posts[before + 1])["events"].size(), 1u);
        EXPECT_EQ(nlohmann::json::parse(posts[before + 1])["events"][0]["name"], "MainMenu");
    }
}

TEST_F(EventRuns, AHangingEndpointHoldsTheEndOfARunOnlyBrieflyAndLosesNothing) {
    engine::services::EventLogOptions options = Options("/hang");
    options.exitWaitSeconds = 0.2;
    Run({"Game Started"}, 0, "/hang", options);
    server.Release();
    Run({}, 3);
    EXPECT_EQ(Sent("/events"), (std::vector<std::string>{"Game Started"}));
}

TEST_F(EventRuns, AMarkThatDescribesAnotherFileSendsTheWholeFile) {
    Run({"A", "B"}, 3);
    ASSERT_EQ(Sent("/events").size(), 2u);
    const auto mark = folder.Path() / "events.jsonl.mark";
    ASSERT_TRUE(std::filesystem::exists(mark));
    // The log replaced by another one (a new file, a new identity): nothing of it was accepted.
    const std::string text = [&] {
        std::ifstream in(folder.Path() / "events.jsonl");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    { std::ofstream(folder.Path() / "events.jsonl.new") << text; }
    std::filesystem::rename(folder.Path() / "events.jsonl.new", folder.Path() / "events.jsonl");
    Run({}, 3);
    EXPECT_EQ(Sent("/events"), (std::vector<std::string>{"A", "B", "A", "B"}));
}

TEST_F(EventRuns, ALongLogRotatesWithoutLosingWhatIsStillToBeSent) {
    engine::services::EventLogOptions options = Options("/fail");
    options.maxFileBytes = 200;
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i)
        names.push_back("E" + std::to_string(i));
    Run(names, 0, "/fail", options);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "events.jsonl.1"));
    options.endpoint = server.Url("/events");
    Run({}, 3, "/events", options);
    EXPECT_EQ(Sent("/events"), names);
}

TEST(DesktopEvents, SwitchedOffNothingIsWritten) {
    test::TempFolder folder;
    engine::services::EventLogOptions options;
    options.file = folder.Path() / "events.jsonl";
    options.enabled = false;
    auto events = engine::services::MakeDesktopEventAnalytics(options);
    events->LogEvent("Game Started");
    EXPECT_FALSE(std::filesystem::exists(options.file));
}

class DesktopPopupsTest : public ::testing::Test {
protected:
    DesktopPopupsTest() {
        engine::RuntimeConfig config;
        config.settings = {{"url.open", "log"}};
        rt = std::make_unique<test::GameRuntime>(VELMORA_CONTENT, config);
        popups = (*rt)->GetServices().Popups();
        popups->Subscribe(Kind::RateUs, [this](MessageState s) { answers.push_back(s); });
        popups->Subscribe(Kind::Message, [this](MessageState s) { answers.push_back(s); });
        (*rt)->SetEventSource([this](engine::input::Input& input) {
            if (m_pending)
                input.InjectKey(m_key, *m_pending);
            m_pending.reset();
        });
    }
    /// A key press and release, as the window would deliver them, one frame each.
    void Key(engine::input::Key key) {
        m_key = key;
        m_pending = true;
        rt->Step();
        m_pending = false;
        rt->Step();
    }
    engine::input::Key m_key = engine::input::Key::Space;
    std::optional<bool> m_pending;
    std::unique_ptr<test::GameRuntime> rt;
    engine::services::NativePopups* popups = nullptr;
    std::vector<MessageState> answers;
};

TEST_F(DesktopPopupsTest, APopupIsModalAndAnswersToMouseAndKeyboard) {
    // A game button in the middle of the screen, under where the popup comes.
    engine::GameObject& canvas = rt->World().CreateGameObject("GameCanvas");
    canvas.AddComponent<engine::ui::Canvas>();
    engine::GameObject& under = rt->World().CreateGameObject("Under");
    under.GetTransform().SetParent(&canvas.GetTransform(), false);
    under.AddComponent<engine::ui::RectTransform>()->sizeDelta = {400, 400};
    under.AddComponent<engine::ui::Image>();
    under.AddComponent<engine::ui::Button>();

    // Both popups are requested before a frame runs, which makes the second one queue behind the
    // first.
    popups->ShowRateUs("Like this game?", "Please rate", "market://details?id=com.velmora.dragon");
    popups->ShowMessage("No Internet!", "Please connect");
    rt->Step();
    ASSERT_TRUE(popups->Showing());
    // The point lies over the 400 by 400 game button, so without the popup's own canvas on top the
    // ray would end at that button.
    engine::GameObject* top = (*rt)->GetUi().Raycast({640, 360});
    ASSERT_NE(top, nullptr);
    EXPECT_NE(top, &under);
    EXPECT_EQ(top->GetTransform().Root().GetGameObject().GetName(), "NativePopup");
    // Only one popup at a time: the message waits.
    auto* rate = rt->World().Find("NativePopup/Frame/Rate");
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rt->World().Find("NativePopup/Frame/OK"), nullptr);

    // Right moves the focus to "Later", Return presses it.
    Key(engine::input::Key::RightArrow);
    Key(engine::input::Key::Return);
    ASSERT_EQ(answers, std::vector<MessageState>{MessageState::REMIND});
    // "Later" must not open the store, so the last opened link may not be a market one yet.
    EXPECT_EQ(engine::io::LastOpenedUrl().find("market://"), std::string::npos);
    // Now the message is up; Escape closes it.
    rt->Step();
    ASSERT_NE(rt->World().Find("NativePopup/Frame/OK"), nullptr);
    Key(engine::input::Key::Escape);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1], MessageState::CLOSED);
    EXPECT_FALSE(popups->Showing());
    // The popup's objects must be gone as well, not just hidden, or they could go on catching
    // clicks.
    EXPECT_EQ(rt->World().Find("NativePopup"), nullptr);

    // A click on Rate answers RATED and opens the store link.
    popups->ShowRateUs("Like this game?", "Please rate", "market://details?id=com.velmora.dragon");
    rt->Step();
    auto* button = rt->World().Find("NativePopup/Frame/Rate")->GetComponent<engine::ui::Button>();
    ASSERT_TRUE((*rt)->GetUi().Click(*button));
    rt->Step();
    EXPECT_EQ(answers.back(), MessageState::RATED);
    EXPECT_EQ(engine::io::LastOpenedUrl(), "market://details?id=com.velmora.dragon");
}

TEST(DesktopInstalledApps, AnAppIsInstalledWhenItsDesktopEntryIsInAnXdgFolder) {
    test::TempFolder home, system;
    std::filesystem::create_directories(home.Path() / "applications");
    std::filesystem::create_directories(system.Path() / "applications");
    std::ofstream(home.Path() / "applications/com.velmora.skyforge.desktop") << "[Desktop Entry]\n";
    std::ofstream(system.Path() / "applications/com.velmora.emberwing.desktop") << "[Desktop Entry]\n";
    ::setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    ::setenv("XDG_DATA_DIRS", ("relative/ignored:" + system.Path().string()).c_str(), 1);
    // Made after both variables are set, so it does not matter whether they are read here or at
    // each lookup. The system list begins with a relative folder, which must not keep the search
    // from reaching the absolute one after the colon.
    auto apps = engine::services::MakeDesktopInstalledApps();
    std::string error;
    EXPECT_TRUE(apps->IsInstalled("com.velmora.skyforge", &error));
    EXPECT_TRUE(apps->IsInstalled("com.velmora.emberwing", &error));
    EXPECT_FALSE(apps->IsInstalled("com.velmora.tidecatcher", &error));
    // An app that is not installed is an ordinary answer, so the error text stays empty.
    EXPECT_EQ(error, "");
    // An id that would leave the folders is never looked up.
    std::ofstream(home.Path() / "escape.desktop") << "[Desktop Entry]\n";
    EXPECT_FALSE(apps->IsInstalled("../escape", &error));
    EXPECT_EQ(error, "'../escape' is not a package id");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_DATA_DIRS");
}

} // namespace
