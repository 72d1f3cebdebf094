// Analytics hits as the collection endpoint receives them: one GET per hit, escaped values, and
// screen and event hits that differ only in their own parameters.
#include "GameTestSupport.h"
#include "game/analytics/GoogleAnalytics.h"
#include "game/core/GameManager.h"

#include <chrono>
#include <httplib.h>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

/// A collection endpoint on a loopback port that records the query of every hit.
class Collector {
public:
    Collector() {
        m_server.Get("/collect", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_hits.push_back(req.params);
            res.set_content("", "image/gif");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(1ms);
    }
    ~Collector() {
        m_server.stop();
        m_thread.join();
    }
    std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::vector<httplib::Params> Hits() {
        std::lock_guard lock(m_mutex);
        return m_hits;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<httplib::Params> m_hits;
};

std::string Param(const httplib::Params& params, const std::string& name) {
    auto it = params.find(name);
    return it == params.end() ? std::string("<absent>") : it->second;
}

TEST(Analytics, HitsReachTheEndpointEscapedAndDifferOnlyInTheirOwnParameters) {
    game::RegisterGameTypes();
    Collector collector;
    engine::RuntimeConfig config;
    config.offline = false;
    config.settings = {{"analytics.endpoint", collector.Endpoint()}, {"device.id", "device 7&x"}};
    test::TestRuntime rt(VELMORA_CONTENT, config);
    auto* analytics = rt.World().CreateGameObject("Analytics").AddComponent<game::GoogleAnalytics>();
    rt.Step();

    analytics->LogScreen("Main Menu");
    analytics->LogEvent("Level 1", "Play & Win");
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (collector.Hits().size() < 2 && std::chrono::steady_clock::now() < end) {
        rt.Step();
        std::this_thread::sleep_for(1ms);
    }
    const auto hits = collector.Hits();
    ASSERT_EQ(hits.size(), 2u);
    // Both reach the server in the order they were sent; the server decodes what the game escaped.
    const auto& screen = Param(hits[0], "t") == "appview" ? hits[0] : hits[1];
    const auto& event = &screen == &hits[0] ? hits[1] : hits[0];
    EXPECT_EQ(Param(screen, "t"), "appview");
    EXPECT_EQ(Param(screen, "cd"), "Main Menu");
    EXPECT_EQ(Param(event, "t"), "event");
    EXPECT_EQ(Param(event, "ec"), "Level 1");
    EXPECT_EQ(Param(event, "ea"), "Play & Win");
    EXPECT_EQ(Param(event, "cid"), "device 7&x");
    EXPECT_EQ(Param(event, "tid"), "UA-000000000-01");
    EXPECT_EQ(Param(event, "aid"), "com.velmora.dragon");
    EXPECT_EQ(Param(event, "sr"), "1280x720");

    auto shared = [](httplib::Params p) {
        for (const char* own : {"t", "cd", "ec", "ea"})
            p.erase(own);
        return p;
    };
    EXPECT_EQ(shared(screen), shared(event));
}

TEST(Analytics, TheHubsScreenWrapperSendsAScreenHit) {
    game::RegisterGameTypes();
    Collector collector;
    engine::RuntimeConfig config;
    config.offline = false;
    config.settings = {{"analytics.endpoint", collector.Endpoint()}};
    test::TestRuntime rt(VELMORA_CONTENT, config);
    rt.World().CreateGameObject("Analytics").AddComponent<game::GoogleAnalytics>();
    auto* hub = rt.World().CreateGameObject("GameManager").AddComponent<game::GameManager>();
    rt.Step();

    hub->GoogleAnalytic("A0 Activity Start");
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (collector.Hits().empty() && std::chrono::steady_clock::now() < end) {
        rt.Step();
        std::this_thread::sleep_for(1ms);
    }
    const auto hits = collector.Hits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(Param(hits[0], "t"), "appview");
    EXPECT_EQ(Param(hits[0], "cd"), "A0 Activity Start");
}

TEST(Analytics, OfflineRunsSendNothingAndReportNothing) {
    game::RegisterGameTypes();
    Collector collector;
    engine::RuntimeConfig config; // offline, as every headless run is
    config.settings = {{"analytics.endpoint", collector.Endpoint()}};
    engine::io::LogCapture log;
    test::TestRuntime rt(VELMORA_CONTENT, config);
    auto* analytics = rt.World().CreateGameObject("Analytics").AddComponent<game::GoogleAnalytics>();
    rt.Step();
    analytics->LogEvent("Level 1", "Play");
    rt.Step(30);
    EXPECT_TRUE(collector.Hits().empty());
    EXPECT_TRUE(log.Texts().empty());
}

TEST(Analytics, HitAddressesEscapeSpacesAsPlusAndAmpersands) {
    game::RegisterGameTypes();
    test::TestRuntime rt(VELMORA_CONTENT);
    auto* analytics = rt.World().CreateGameObject("Analytics").AddComponent<game::GoogleAnalytics>();
    rt.Step();
    const std::string url = analytics->EventHitUrl("Level 1", "A&B");
    EXPECT_NE(url.find("&ec=Level+1&ea=A%26B&"), std::string::npos) << url;
    EXPECT_EQ(url.rfind("https://www.google-analytics.com/collect?v=1&", 0), 0u) << url;
}

} // namespace
