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
    // The route is registered before the socket opens, and the port is known as soon as
    // bind_to_any_port returns, so Endpoint() is usable once the constructor ends. The thread
    // starts last, when every member it touches already exists.
    Collector() {
        m_server.Get("/collect", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_hits.push_back(req.params);
            res.set_content("", "image/gif");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Construction waits until the server is really running. Without this, a very short test
        // could call stop() before listening has begun, and the join() in the destructor could
        // then wait forever.
        while (!m_server.is_running())
            std::this_thread::sleep_for(1ms);
    }
    ~Collector() {
        // stop() makes listen_after_bind return, which lets join() finish, so the two cannot be
        // swapped. The join also has to come before the members are destroyed, since the handler
        // uses the mutex and the hit list.
        m_server.stop();
        m_thread.join();
    }
    // Gives scheme, host and port only. The handler answers just /collect, so a hit is recorded
    // only if the component appends that path itself.
    std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Returns a copy made under the lock, because the handler appends from a server thread while
    // the test polls. The caller can index its copy freely while more hits arrive.
    std::vector<httplib::Params> Hits() {
        std::lock_guard lock(m_mutex);
        return m_hits;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    // Guarded by m_mutex. httplib has already decoded these parameters, so tests on them compare
    // plain text and not the escaped form.
    std::vector<httplib::Params> m_hits;
};

// A missing parameter gives a visible marker, so it cannot be mistaken for one that was sent with
// no value.
std::string Param(const httplib::Params& params, const std::string& name) {
    auto it = params.find(name);
    return it == params.end() ? std::string("<absent>") : it->second;
}

TEST(Analytics, HitsReachTheEndpointEscapedAndDifferOnlyInTheirOwnParameters) {
    Collector collector;
    engine::RuntimeConfig config;
    config.offline = false;
    // The id holds a space and an ampersand on purpose. Sent unescaped, the & would end cid at
    // "device 7" and leave a stray parameter named x.
    config.settings = {{"analytics.endpoint", collector.Endpoint()}, {"device.id", "device 7&x"}};
    test::GameRuntime rt(VELMORA_CONTENT, config);
    auto* analytics = rt.World().CreateGameObject("Analytics").AddComponent<game::GoogleAnalytics>();
    rt.Step();

    analytics->LogScreen("Main Menu");
    analytics->LogEvent("Level 1", "Play & Win");
    const auto end = std::chrono::steady_clock::now() + 5s;
    // Frames have to keep running while the requests are out, so the loop steps and polls. The
    // five seconds only bound a failing run; the assertion on the size below decides the result.
    while (collector.Hits().size() < 2 && std::chrono::steady_clock::now() < end) {
        rt.Step();
        std::this_thread::sleep_for(1ms);
    }
    const auto hits = collector.Hits();
    ASSERT_EQ(hits.size(), 2u);
    // Both reach the server in the order they were sent; the server decodes what the game escaped.
    const auto& screen = Param(hits[0], "t") == "appview" ? hits[0] : hits[1];
    // Both names are references into hits, not copies, so comparing addresses tells which element
    // screen took, and event gets the other one.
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

    // Takes its argument by value, so erasing leaves the recorded hits alone. Erasing an absent
    // key does nothing, which lets one lambda serve both kinds: a screen hit has no ec or ea, an
    // event hit has no cd. Everything left over has to match exactly.
    auto shared = [](httplib::Params p) {
        for (const char* own : {"t", "cd", "ec", "ea"})
            p.erase(own);
        return p;
    };
    EXPECT_EQ(shared(screen), shared(event));
}

TEST(Analytics, TheHubsScreenWrapperSendsAScreenHit) {
    Collector collector;
    engine::RuntimeConfig config;
    config.offline = false;
    config.settings = {{"analytics.endpoint", collector.Endpoint()}};
    test::GameRuntime rt(VELMORA_CONTENT, config);
    rt.World().CreateGameObject("Analytics").AddComponent<game::GoogleAnalytics>();
    // The hub is given no pointer to the analytics component, so the call below passes only if the
    // hub finds it by itself.
    auto* hub = rt.World().CreateGameObject("GameManager").AddComponent<game::GameManager>();
    rt.Step();

    hub->GoogleAnalytic("A0 Activity Start");
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (collector.Hits().empty() && std::chrono::steady_clock::now() < end) {
        rt.Step();
        std::this_thread::sleep_for(1ms);
    }
    const auto hits = collector.Hits();
    // Exactly one: a wrapper that sent the screen twice would fail here, provided both hits had
    // arrived when the loop ended.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(Param(hits[0], "t"), "appview");
    EXPECT_EQ(Param(hits[0], "cd"), "A0 Activity Start");
}

TEST(Analytics, OfflineRunsSendNothingAndReportNothing) {
    Collector collector;
    engine::RuntimeConfig config; // offline, as every headless run is
    config.settings = {{"analytics.endpoint", collector.Endpoint()}};
    // Created before the runtime so that lines logged during start-up are captured too.
    engine::io::LogCapture log;
    test::GameRuntime rt(VELMORA_CONTENT, config);
    auto* analytics = rt.World().CreateGameObject("Analytics").AddComponent<game::GoogleAnalytics>();
    rt.Step();
    analytics->LogEvent("Level 1", "Play");
    // Thirty frames give a wrongly sent hit a chance to leave. The collector is listening, so an
    // unreachable endpoint cannot be what keeps its list empty.
    rt.Step(30);
    EXPECT_TRUE(collector.Hits().empty());
    EXPECT_TRUE(log.Texts().empty());
}

TEST(Analytics, HitAddressesEscapeSpacesAsPlusAndAmpersands) {
    test::GameRuntime rt(VELMORA_CONTENT);
    auto* analytics = rt.World().CreateGameObject("Analytics").AddComponent<game::GoogleAnalytics>();
    rt.Step();
    // Builds the address without sending it, so this test needs neither a server nor an online
    // configuration.
    const std::string url = analytics->EventHitUrl("Level 1", "A&B");
    // The fragment is closed by & on both sides, which pins the full values and their
    // neighbourhood: ec comes directly before ea. Unescaped, "A&B" would end ea at "A".
    EXPECT_NE(url.find("&ec=Level+1&ea=A%26B&"), std::string::npos) << url;
    // rfind with position 0 can match only at the start of the string, so this is a prefix test.
    // With no analytics.endpoint set, the address falls back to the public collection host.
    EXPECT_EQ(url.rfind("https://www.google-analytics.com/collect?v=1&", 0), 0u) << url;
}

} // namespace

// --- exact hits, both builds, every variant ----------------------------------------------------

#include "TestHttpServer.h"
#include "engine/services/testing/PlatformDoubles.h"
#include "game/analytics/firebaseAnalytics.h"
#include "game/flow/Menus.h"

namespace {

/// Runs frames until `count` requests reached the server (or five seconds passed).
void StepUntilHits(test::GameRuntime& rt, test::TestHttpServer& server, std::size_t count) {
    // Running out of time is not reported here; callers find out from their own checks on
    // Targets(). The count is the total since the server was created, so a second wait asks for 2,
    // not for 1 more.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (server.Targets().size() < count && std::chrono::steady_clock::now() < end) {
        rt.Step();
        std::this_thread::sleep_for(1ms);
    }
}

// Configuration for a run that may use the network, pointed at the test server. The AmazonAds
// preference picks the build: 0 for Play, 1 for Amazon.
engine::RuntimeConfig Online(const test::TestHttpServer& server, int amazon) {
    engine::RuntimeConfig config;
    config.offline = false;
    config.prefs = {{"AmazonAds", amazon}};
    // "dev 1/é" covers three kinds of escaping: the space becomes +, the slash %2f, and é its two
    // UTF-8 bytes, %c3%a9. The 7 in ids.ABundle differs from the 2 of the Play build, so av shows
    // which build's value was used.
    config.settings = {{"analytics.endpoint", server.Url()}, {"device.id", "dev 1/é"}, {"ids.ABundle", "7"}};
    return config;
}

TEST(AnalyticsHits, ScreenAndEventQueriesAreExactInBothBuilds) {
    struct Case {
        int amazon;
        const char* tid;
        const char* av;
    };
    // Each build gets its own server and runtime, so neither hits nor preferences carry over from
    // one case to the next.
    for (const Case c : {Case{0, "UA-000000000-01", "2"}, Case{1, "UA-000000000-02", "7"}}) {
        test::TestHttpServer server;
        test::GameRuntime rt(VELMORA_CONTENT, Online(server, c.amazon));
        auto* analytics = rt.World().CreateGameObject("GA").AddComponent<game::GoogleAnalytics>();
        rt.Step();
        analytics->LogScreen("Level Selection");
        // Waiting for the first hit before sending the second fixes the arrival order, which the
        // indexes 0 and 1 below depend on.
        StepUntilHits(rt, server, 1);
        analytics->LogEvent("Menu & More", "Tap/Play");
        StepUntilHits(rt, server, 2);
        // The query as it travels, still escaped. The checks compare whole strings, so parameter
        // order and the lower case of the hex digits count as well. The "%s" marks the place of
        // the hit type and is filled in by the lambda below.
        const std::string common = std::string("/collect?v=1&ul=en-us&t=") + "%s" +
                                   "&sr=1280x720&an=Velmora&a=448166238&tid=" + c.tid +
                                   "&aid=com.velmora.dragon&cid=dev+1%2f%c3%a9&_u=.sB&av=" + c.av +
                                   "&_v=ma1b3";
        const auto with = [&common](const std::string& type) {
            std::string s = common;
            // Searching for "%s" cannot hit an escape such as %2f, and the 2 is the length of the
            // marker. The replacement works on a copy, so common can be used for both types.
            s.replace(s.find("%s"), 2, type);
            return s;
        };
        const auto targets = server.Targets();
        ASSERT_EQ(targets.size(), 2u) << "AmazonAds " << c.amazon;
        EXPECT_EQ(targets[0], with("appview") + "&cd=Level+Selection&qt=2500&z=185");
        EXPECT_EQ(targets[1], with("event") + "&ec=Menu+%26+More&ea=Tap%2fPlay&qt=2500&z=185");
    }
}

TEST(AnalyticsHits, PlatformVariantsUseTheirOwnSettingsAndTheDummyIdOnlyInTheFirstScene) {
    test::TestHttpServer server;
    test::GameRuntime rt(VELMORA_CONTENT, Online(server, 1));
    // The first scene of the build is up: the Play variant does not count in the Amazon build.
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow(rt->GetSceneManager().BuildScenes().front()));
    // The ads bootstrap of the first scene writes the store build; this is the Amazon one.
    rt->GetPreferences().SetInt("AmazonAds", 1);
    engine::GameObject& holder = rt.World().CreateGameObject("Variants");
    auto* android = holder.AddComponent<game::GoogleAnalytics_Android>();
    auto* amazon = holder.AddComponent<game::GoogleAnalytics_Amazon>();
    auto* ios = holder.AddComponent<game::GoogleAnalytics_iOS>();
    // The same designer values go into all three variants before a frame has run. Differences
    // after the steps below therefore come from the components themselves.
    for (game::MeasurementProtocol* v :
         {static_cast<game::MeasurementProtocol*>(android), static_cast<game::MeasurementProtocol*>(amazon),
          static_cast<game::MeasurementProtocol*>(ios)}) {
        v->propertyID = "UA-9";
        v->bundleID = "set.by.designer";
        v->appName = "Designer Name";
        v->appVersion = "5";
    }
    rt.Step(2);
    // With AmazonAds at 1 the Android and iOS variants give up "UA-9" for the dummy id, while the
    // Amazon variant keeps it.
    EXPECT_EQ(android->propertyID, "00-00000000-0");
    EXPECT_EQ(amazon->propertyID, "UA-9");
    EXPECT_EQ(ios->propertyID, "00-00000000-0");
    amazon->LogScreen("Tidecatcher");
    // One hit at a time again: the Amazon hit has to be targets[0] and the Android hit targets[1].
    StepUntilHits(rt, server, 1);
    android->LogScreen("com.velmora.tidecatcher");
    StepUntilHits(rt, server, 2);
    const auto targets = server.Targets();
    ASSERT_EQ(targets.size(), 2u);
    // Name, property and bundle come from the component's fields, in place of the "Velmora" and
    // "com.velmora.dragon" that the plain component sends.
    EXPECT_NE(targets[0].find("&an=Designer+Name&a=448166238&tid=UA-9&aid=set.by.designer&"),
              std::string::npos)
        << targets[0];
    // The version set on the component wins: av is 5 although this is the Amazon build and
    // ids.ABundle says 7.
    EXPECT_NE(targets[0].find("&av=5&_v=ma1b3&cd=Tidecatcher&"), std::string::npos) << targets[0];
    // Hits after the switch still go out, with the dummy id.
    EXPECT_NE(targets[1].find("&tid=00-00000000-0&"), std::string::npos) << targets[1];
}

TEST(AnalyticsHits, ASecondComponentOfATypeRemovesItsObjectAtOnce) {
    test::GameRuntime rt(VELMORA_CONTENT);
    auto* first = rt.World().CreateGameObject("A").AddComponent<game::GoogleAnalytics_Android>();
    engine::GameObject& second = rt.World().CreateGameObject("B");
    // The Ref turns false once its object is destroyed, so it can be tested afterwards. The plain
    // reference must not be used after the AddComponent call below.
    engine::Ref<engine::GameObject> secondRef = &second;
    // The object is destroyed during this very call. The returned pointer is therefore dropped,
    // and no frame is run before the check.
    second.AddComponent<game::GoogleAnalytics_Android>();
    EXPECT_FALSE(secondRef);
    // The earlier component stays the registered instance; the newcomer does not take its place.
    EXPECT_EQ(game::GoogleAnalytics_Android::Instance(), first);
}

TEST(AnalyticsHits, GoThroughTheHitServiceWhateverSendsThem) {
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "analytics on" : "analytics off");
        engine::RuntimeConfig config; // offline: the service is the only way out
        config.settings = {{"analytics.enabled", enabled ? "true" : "false"}};
        test::GameRuntime rt(VELMORA_CONTENT, config);
        auto hits = std::make_unique<engine::services::FakeHitAnalytics>();
        // Taken before the pointer is moved into the services, which then own the fake. The
        // reference stays good as long as this service is not replaced.
        engine::services::FakeHitAnalytics& sent = *hits;
        // The conversion hands the fake over as the HitAnalytics interface rather than under its
        // own type.
        rt->GetServices().Provide(std::unique_ptr<engine::services::HitAnalytics>(std::move(hits)));
        auto* analytics = rt.World().CreateGameObject("GA").AddComponent<game::GoogleAnalytics>();
        auto* hub = rt.World().CreateGameObject("GameManager").AddComponent<game::GameManager>();
        rt.Step();

        hub->GoogleAnalytic("A0 Activity Start");
        analytics->LogEvent("Level 1", "Play");
        rt.Step();
        // When switched off, the loop moves on before the hits are indexed. When on, the fake
        // receives both hits even though the run is offline, so being offline does not stop a hit
        // before it reaches the service.
        if (!enabled) {
            EXPECT_TRUE(sent.hits.empty());
            continue;
        }
        ASSERT_EQ(sent.hits.size(), 2u);
        // The service gets the full address, the same text that the component's URL builders
        // return. The hub's screen was sent first, so it is hit 0.
        EXPECT_EQ(sent.hits[0], analytics->ScreenHitUrl("A0 Activity Start"));
        EXPECT_EQ(sent.hits[1], analytics->EventHitUrl("Level 1", "Play"));
    }
}

TEST(AnalyticsHits, WithoutAHitServiceNothingIsSent) {
    test::TestHttpServer server;
    test::GameRuntime rt(VELMORA_CONTENT, Online(server, 0));
    // An empty pointer takes the place of the hit service. The run is online and the server is
    // listening, so only the lack of a service can keep the hit back.
    rt->GetServices().Provide(std::unique_ptr<engine::services::HitAnalytics>());
    auto* analytics = rt.World().CreateGameObject("GA").AddComponent<game::GoogleAnalytics>();
    rt.Step();
    analytics->LogScreen("MainMenu");
    rt.Step(30);
    // Frames may pass much faster than a network request. The pause gives a stray hit real time to
    // arrive, and the frames around it let the runtime work on it.
    std::this_thread::sleep_for(50ms);
    rt.Step(5);
    EXPECT_TRUE(server.Targets().empty());
}

TEST(AnalyticsHits, SwitchedOffNothingIsSentOrLogged) {
    test::TestHttpServer server;
    engine::RuntimeConfig config = Online(server, 0);
    config.settings.emplace_back("analytics.enabled", "false");
    test::GameRuntime rt(VELMORA_CONTENT, config);
    // Stands in for the platform services, so that the event logger's output can be checked next
    // to the HTTP hits. One setting has to silence both.
    engine::services::FakePlatform platform(rt->GetServices());
    engine::GameObject& go = rt.World().CreateGameObject("GA");
    auto* analytics = go.AddComponent<game::GoogleAnalytics>();
    auto* events = go.AddComponent<game::firebaseAnalytics>();
    rt.Step();
    analytics->LogScreen("MainMenu");
    events->FireBaseScreenChecker("MainMenu");
    rt.Step(30);
    std::this_thread::sleep_for(50ms);
    rt.Step(5);
    EXPECT_TRUE(server.Targets().empty());
    EXPECT_TRUE(platform.events->events.empty());
}

TEST(AnalyticsHits, ADeadSlowOrHugeEndpointCostsNoFrameAndNoLine) {
    for (const char* path : {"/down", "/fail", "/hang", "/huge"}) {
        test::TestHttpServer server;
        std::string endpoint = server.Url();
        if (std::string(path) == "/down") {
            // A port nothing listens on.
            test::TestHttpServer gone;
            // The URL is copied out before gone leaves scope at the end of this block, while
            // server lives on for the rest of the pass.
            endpoint = gone.Url();
        }
        engine::RuntimeConfig config = Online(server, 0);
        // Online has already added an analytics.endpoint, so the list now holds the key twice. The
        // case depends on the later entry being the one in effect.
        config.settings.emplace_back("analytics.endpoint", endpoint + path);
        // The 300 ms limit is a tenth of the three seconds waited below, so a hanging request
        // should be ended by its own timeout well before the loop gives up.
        config.settings.emplace_back("web.totalTimeoutMs", "300");
        engine::io::LogCapture log;
        test::GameRuntime rt(VELMORA_CONTENT, config);
        auto* analytics = rt.World().CreateGameObject("GA").AddComponent<game::GoogleAnalytics>();
        rt.Step();
        analytics->LogScreen("MainMenu");
        // Frames go on while the hit is out: sixty of them, however the endpoint behaves.
        const int64_t before = rt->GetClock().FrameCount();
        rt.Step(60);
        EXPECT_EQ(rt->GetClock().FrameCount() - before, 60) << path;
        const auto end = std::chrono::steady_clock::now() + 3s;
        while (rt->GetWeb().ActiveCount() > 0 && std::chrono::steady_clock::now() < end) {
            rt.Step();
            std::this_thread::sleep_for(1ms);
        }
        // The request has to be finished, not merely ignored: nothing may stay active after the
        // wait.
        EXPECT_EQ(rt->GetWeb().ActiveCount(), 0u) << path;
        // front() is safe to write here because the message is evaluated only when the expectation
        // fails, and then there is at least one line.
        EXPECT_TRUE(log.Lines().empty()) << path << ": " << log.Lines().front().text;
    }
}

TEST(EventLogger, GameStartAndScreensReachTheClientOncePerComponent) {
    test::GameRuntime rt(VELMORA_CONTENT);
    engine::services::FakePlatform platform(rt->GetServices());
    auto* first = rt.World().CreateGameObject("F1").AddComponent<game::firebaseAnalytics>();
    // Unlike the analytics variants, a second logger is allowed to live. It reports its own "Game
    // Started", which is why two come before the screen event, but instance() stays with the
    // first.
    auto* second = rt.World().CreateGameObject("F2").AddComponent<game::firebaseAnalytics>();
    rt.Step();
    EXPECT_EQ(game::firebaseAnalytics::instance(), first);
    first->FireBaseScreenChecker("Level Selection");
    // A reference to the live list, not a snapshot.
    const auto& events = platform.events->events;
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].name, "Game Started");
    EXPECT_EQ(events[1].name, "Game Started");
    EXPECT_EQ(events[0].parameter, "");
    EXPECT_EQ(events[2].name, "Level Selection");
    EXPECT_EQ(events[2].parameter, "percent");
    // The value starts as a float. 0.4f widened to double is about 0.400000006, so comparing with
    // the literal 0.4 would fail.
    EXPECT_EQ(events[2].value, static_cast<double>(0.4f));
    engine::DestroyImmediate(first->GetGameObject());
    // The second logger is still alive here but does not inherit the role. instance() stays null
    // until a new component, the third, claims it.
    EXPECT_EQ(game::firebaseAnalytics::instance(), nullptr);
    auto* third = rt.World().CreateGameObject("F3").AddComponent<game::firebaseAnalytics>();
    EXPECT_EQ(game::firebaseAnalytics::instance(), third);
    (void)second;
}

} // namespace

namespace {

TEST(AnalyticsHits, TheMenusSendTheirScreensFromTheStartUpAnalytics) {
    test::TestHttpServer server;
    test::GameRuntime rt(VELMORA_CONTENT, Online(server, 0));
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Splash"));
    // Enough game time for the splash scene to give way to the main menu, which the lookup below
    // needs. The test creates no analytics component; the one that sends comes with the scenes.
    rt.StepSeconds(8.2f);
    StepUntilHits(rt, server, 1);
    auto* menu = engine::FindObjectOfType<game::MainMenu>();
    ASSERT_NE(menu, nullptr);
    // Sets off the move to the level selection, whose screen should be the second hit. The main
    // menu hit was awaited first, so the order is fixed.
    menu->SceneLoad();
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (server.Targets().size() < 2 && std::chrono::steady_clock::now() < end) {
        rt.Step();
        std::this_thread::sleep_for(1ms);
    }
    const auto targets = server.Targets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_NE(targets[0].find("&t=appview&"), std::string::npos) << targets[0];
    EXPECT_NE(targets[0].find("&cd=MainMenu&qt=2500&z=185"), std::string::npos) << targets[0];
    EXPECT_NE(targets[1].find("&cd=Level+Selection&qt=2500&z=185"), std::string::npos) << targets[1];
}

} // namespace

// --- the client id and the account table's defaults --------------------------------------------

#include "TempFolder.h"
#include "engine/io/Settings.h"
#include "engine/services/DesktopPlatform.h"

#include <fstream>

namespace {

/// The query value `key` of the last hit the server received, as sent (still escaped).
std::string SentValue(test::TestHttpServer& server, const std::string& key) {
    // Keeps its own copy of the list, so the reference t below stays valid until the value has
    // been cut out.
    const auto targets = server.Targets();
    if (targets.empty())
        return "<no hit>";
    const std::string& t = targets.back();
    // The leading & stops a key from matching the tail of a longer name: "a" does not match inside
    // "&ea=". It also means that the first parameter, which follows the ?, is reported as absent.
    const std::size_t at = t.find("&" + key + "=");
    if (at == std::string::npos)
        return "<absent>";
    // Skips the key and the two characters around it. For "&av=2&_v=" with key "av", the value
    // starts 4 characters after the &.
    const std::size_t from = at + key.size() + 2;
    // For the last parameter find returns npos; the length is then far too large and substr cuts
    // it at the end of the string.
    return t.substr(from, t.find('&', from) - from);
}

/// The cid of one screen hit sent by a run on `data` with the extra `settings`.
std::string CidOfARun(const std::filesystem::path& data,
                      std::vector<std::pair<std::string, std::string>> settings = {}) {
    // Server and runtime both end with this function, so calling it twice on one folder acts like
    // starting the game twice. No device.id is set unless the caller passes one.
    test::TestHttpServer server;
    engine::RuntimeConfig config;
    config.offline = false;
    config.dataDir = data;
    config.settings = {{"analytics.endpoint", server.Url()}};
    for (auto& s : settings)
        config.settings.push_back(std::move(s));
    test::GameRuntime rt(VELMORA_CONTENT, config);
    auto* analytics = rt.World().CreateGameObject("GA").AddComponent<game::GoogleAnalytics>();
    rt.Step();
    analytics->LogScreen("MainMenu");
    StepUntilHits(rt, server, 1);
    return SentValue(server, "cid");
}

std::string Contents(const std::filesystem::path& file) {
    // Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AnalyticsClient, EveryHitCarriesTheDevicesOwnIdTheSameInEveryRunOfOneDataFolder) {
    test::TempFolder a, b;
    const std::string first = CidOfARun(a.Path());
    // Has to be an ASSERT, because the next checks index the string. If no hit arrived, first is
    // "<no hit>", only 8 characters long, and first[14] would be out of range.
    ASSERT_TRUE(engine::services::IsUuid(first)) << first;
    EXPECT_EQ(first[14], '4') << "a random (version 4) UUID: " << first;
    // In the 8-4-4-4-12 layout index 14 opens the third group and holds the version, and index 19
    // opens the fourth and holds the variant, which is 8, 9, a or b.
    EXPECT_NE(std::string("89ab").find(first[19]), std::string::npos) << first;
    EXPECT_EQ(Contents(a.Path() / "device-id"), first + "\n");
    EXPECT_EQ(CidOfARun(a.Path()), first);
    const std::string other = CidOfARun(b.Path());
    EXPECT_TRUE(engine::services::IsUuid(other)) << other;
    EXPECT_NE(other, first);
    // The setting speaks for the device, and leaves the kept one alone.
    EXPECT_EQ(CidOfARun(a.Path(), {{"device.id", "bench-7"}}), "bench-7");
    // Had the run with the setting written "bench-7" to the folder, this run would send it.
    // Getting the first id back shows that the file was not touched.
    EXPECT_EQ(CidOfARun(a.Path()), first);
}

TEST(AnalyticsClient, ADamagedIdIsMovedAsideAndReplacedOnce) {
    // Four kinds of damage: plain text, an empty file, a UUID whose last group has 11 digits
    // instead of 12, and 500 hex digits without dashes.
    for (const std::string damaged :
         {std::string("not-an-id\n"), std::string(""), std::string("0f0e7d3c-1b2a-4c9d-8e7f-6a5b4c3d2e1"),
          std::string(500, 'f')}) {
        test::TempFolder data;
        { std::ofstream(data.Path() / "device-id", std::ios::binary) << damaged; }
        engine::io::LogCapture log;
        const std::string id = CidOfARun(data.Path());
        EXPECT_TRUE(engine::services::IsUuid(id)) << id;
        EXPECT_EQ(Contents(data.Path() / "device-id"), id + "\n");
        // Counts the files set aside. There must be exactly one per damaged id, still holding the
        // original bytes, so the old content is kept for inspection.
        std::size_t aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(data.Path()))
            if (entry.path().filename().string().rfind("device-id.corrupt-", 0) == 0) {
                ++aside;
                EXPECT_EQ(Contents(entry.path()), damaged);
            }
        EXPECT_EQ(aside, 1u) << damaged;
        // Counted before the second run below, so it covers the first run alone: one damaged file,
        // one error line.
        EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 1u) << damaged;
        // The second run has to accept the replacement as it stands and send it again, not make
        // another id.
        EXPECT_EQ(CidOfARun(data.Path()), id) << damaged;
    }
}

TEST(AnalyticsClient, SwitchedOffNoIdIsMadeOrKept) {
    test::TempFolder data;
    engine::RuntimeConfig config;
    config.dataDir = data.Path();
    config.settings = {{"analytics.enabled", "false"}};
    test::GameRuntime rt(VELMORA_CONTENT, config);
    auto* analytics = rt.World().CreateGameObject("GA").AddComponent<game::GoogleAnalytics>();
    rt.Step();
    analytics->LogScreen("MainMenu");
    rt.Step(3);
    EXPECT_EQ(analytics->clientID, "");
    // The folder is writable and was handed to the run, so the file is absent because analytics is
    // off.
    EXPECT_FALSE(std::filesystem::exists(data.Path() / "device-id"));
}

TEST(AnalyticsClient, UnsetNameAndVersionCodeTakeTheProductsDefaults) {
    test::TestHttpServer server;
    // One server serves both passes, so its hits add up: the first pass waits for amazon + 1 = 1
    // and the second for 2. SentValue reads the last hit, the one of the current pass.
    for (const int amazon : {0, 1}) {
        test::GameRuntime rt(VELMORA_CONTENT, Online(server, amazon));
        // A settings table that names only the endpoint: every id is unset.
        engine::io::Settings bare;
        ASSERT_TRUE(bare.Set("analytics.endpoint", server.Url()));
        engine::io::Settings* full = engine::io::Settings::Current();
        // Only a pointer to a local table is installed, so the runtime's own table must be back
        // before bare goes out of scope. No ASSERT stands between the swap and the restore, since
        // its early return would leave the pointer dangling.
        engine::io::Settings::SetCurrent(&bare);
        // Created after the swap, so that the component meets the bare table from its start.
        auto* analytics = rt.World().CreateGameObject("GA").AddComponent<game::GoogleAnalytics>();
        rt.Step();
        analytics->LogScreen("MainMenu");
        StepUntilHits(rt, server, static_cast<std::size_t>(amazon + 1));
        engine::io::Settings::SetCurrent(full);
        EXPECT_EQ(SentValue(server, "an"), "Velmora") << "AmazonAds " << amazon;
        // 2 in both builds. Online supplies ids.ABundle as 7, so a 7 in the Amazon pass would mean
        // that the full table was still being read.
        EXPECT_EQ(SentValue(server, "av"), "2") << "AmazonAds " << amazon;
        engine::DestroyImmediate(analytics->GetGameObject());
    }
}

} // namespace

namespace {

TEST(EventLogger, TheMenuScreensLogTheirNamesAsTheyOpen) {
    for (const auto& [scene, screen] :
         {std::pair{"MainMenu", "MainMenu"}, std::pair{"LevelSelection", "Level Selection"}}) {
        test::GameRuntime rt(VELMORA_CONTENT);
        // Has to be in place before the scene loads, because the screens log as they open.
        engine::services::FakePlatform platform(rt->GetServices());
        ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow(scene));
        rt.Step(2);
        const auto& events = platform.events->events;
        // Searched by name because other events, such as "Game Started", may be in the list too,
        // at positions this test does not fix.
        const auto it =
            std::find_if(events.begin(), events.end(), [&](const auto& e) { return e.name == screen; });
        ASSERT_NE(it, events.end()) << scene;
        EXPECT_EQ(it->parameter, "percent");
        EXPECT_EQ(it->value, static_cast<double>(0.4f));
        // Finding the event is not enough: a screen that logged again on the second frame would
        // show up here as 2.
        EXPECT_EQ(
            std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.name == screen; }), 1)
            << scene;
    }
}

} // namespace
