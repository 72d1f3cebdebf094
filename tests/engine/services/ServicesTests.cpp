/*
 * Simulated ads and logged notifications of the desktop services are driven here through a
 * headless runtime whose time moves only when a test steps it. Text settings choose how long an ad
 * takes to load and whether it fills, fails, hangs or throws. A test creates an ad from a network,
 * attaches callbacks that write to an Outcome, loads it and steps the runtime to let events
 * arrive. Shown ads and banners are ordinary objects in the world, so tests find them by path and
 * click their buttons through the UI. The callbacks hold the Outcome by reference, so it has to
 * live through every step that may still deliver an event.
 */
#include "TestRuntime.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/services/DesktopAds.h"
#include "engine/services/Services.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

namespace services = engine::services;
using services::AdKind;

/// A headless runtime with no content but the settings given, and the desktop services over the
/// networks a game names.
class DesktopServices : public ::testing::Test {
protected:
    explicit DesktopServices(std::vector<std::pair<std::string, std::string>> settings = {})
        : rt(content.Path(), Config(std::move(settings))) {
        engine::ui::RegisterUiTypes();
    }
    // It is static and touches no member, so it can run while the fixture's runtime is still being
    // built. The four names in the inner list are found through Ads(); the separate last one is
    // for native ads.
    static engine::RuntimeConfig Config(std::vector<std::pair<std::string, std::string>> settings) {
        engine::RuntimeConfig config;
        config.settings = std::move(settings);
        config.adNetworks = {{"AdMob", "AudienceNetwork", "ironSource", "AppLovin"}, "AdmobNative"};
        return config;
    }
    void Set(const std::string& name, const std::string& value) { rt->GetSettings().Set(name, value); }
    // The name has to be one of the four in Config: Ads() returns null for others, and the result
    // is dereferenced unchecked.
    services::AdNetwork& Network(const char* name) { return *rt->GetServices().Ads(name); }
    engine::GameObject* Find(const char* path) { return rt.World().Find(path); }

    // Declaration order matters: the runtime takes the folder's path and its start-up runs under
    // the log capture, so both are built before it and destroyed after it.
    test::TempFolder content;
    engine::io::LogCapture log;
    test::TestRuntime rt;
};

// Events of a shown ad are counted rather than flagged, so one that arrives twice fails a test. An
// empty failed text means that no failure was reported.
struct Outcome {
    bool loaded = false;
    std::string failed;
    int opened = 0, closed = 0, rewarded = 0;
};

void Watch(services::FullScreenAd& ad, Outcome& o) {
    ad.callbacks.loaded = [&o] { o.loaded = true; };
    ad.callbacks.failed = [&o](const std::string& e) { o.failed = e; };
    ad.callbacks.opening = [&o] { ++o.opened; };
    ad.callbacks.closed = [&o] { ++o.closed; };
    ad.callbacks.rewarded = [&o](const std::string&, double) { ++o.rewarded; };
}

TEST_F(DesktopServices, AShownTestAdNamesItsSourcePausesTheGameAndClosesByItsButton) {
    Set("ads.AdMob.rewarded.delay", "0.5");
    Set("ads.closeDelay", "2");
    auto ad = Network("AdMob").CreateRewarded("ca-app-pub-0000000000000000/1");
    Outcome o;
    Watch(*ad, o);
    ad->Load({});
    // The load takes 0.5 s: after 0.4 s it is still pending, and after 0.4 + 0.2 = 0.6 s it is
    // done.
    rt.StepSeconds(0.4f);
    EXPECT_FALSE(ad->IsLoaded());
    rt.StepSeconds(0.2f);
    ASSERT_TRUE(ad->IsLoaded());
    EXPECT_TRUE(o.loaded);

    ASSERT_TRUE(ad->Show());
    rt.Step();
    EXPECT_EQ(o.opened, 1);
    engine::GameObject* creative = Find("TestAd");
    ASSERT_NE(creative, nullptr);
    EXPECT_EQ(Find("TestAd/Frame/Title")->GetComponent<engine::ui::Text>()->text,
              "Test ad \u2014 AdMob rewarded");
    EXPECT_EQ(Find("TestAd/Frame/Unit")->GetComponent<engine::ui::Text>()->text,
              "ca-app-pub-0000000000000000/1");
    EXPECT_EQ(rt->GetClock().TimeScale(), 0.0f);
    const double gameTime = rt->GetClock().Time();
    EXPECT_EQ(Find("TestAd/Close"), nullptr) << "the close button waits";
    // The close delay of 2 s runs out although the time scale is 0, so it has to be counted in
    // real time and not game time.
    rt.StepSeconds(2.1f);
    EXPECT_EQ(rt->GetClock().Time(), gameTime) << "game time stands still under the ad";
    engine::GameObject* close = Find("TestAd/Close");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(rt->GetUi().Click(*close->GetComponent<engine::ui::Button>()));
    rt.Step();
    EXPECT_EQ(Find("TestAd"), nullptr);
    EXPECT_EQ(o.rewarded, 1);
    EXPECT_EQ(o.closed, 1);
    EXPECT_EQ(rt->GetClock().TimeScale(), 1.0f);
    // A loaded ad is good for one showing; another needs a new Load.
    EXPECT_FALSE(ad->IsLoaded());
}

TEST_F(DesktopServices, FillPoliciesPerNetworkAndKind) {
    // The most specific setting wins: network and kind, then network, then the general one.
    // AppLovin rewarded fills by its own entry and AppLovin interstitial hangs by the network's,
    // while ironSource rewarded has neither and falls back to nofill.
    Set("ads.fill", "nofill");
    Set("ads.AppLovin", "hang");
    Set("ads.AppLovin.rewarded", "fill");
    Set("ads.ironSource.interstitial", "error");
    Set("ads.delay", "0");
    struct Case {
        const char* network;
        AdKind kind;
        const char* expect; // "loaded", "No fill", "pending", "throws"
    };
    for (const Case& c :
         {Case{"AdMob", AdKind::Interstitial, "No fill"}, Case{"AppLovin", AdKind::Interstitial, "pending"},
          Case{"AppLovin", AdKind::Rewarded, "loaded"}, Case{"ironSource", AdKind::Interstitial, "throws"},
          Case{"ironSource", AdKind::Rewarded, "No fill"}}) {
        SCOPED_TRACE(std::string(c.network) + " " + c.expect);
        auto ad = c.kind == AdKind::Rewarded ? Network(c.network).CreateRewarded("u")
                                             : Network(c.network).CreateInterstitial("u");
        Outcome o;
        Watch(*ad, o);
        if (std::string(c.expect) == "throws") {
            // The error policy throws from the call itself instead of reporting through the failed
            // callback, and asking for the state throws too.
            EXPECT_THROW(ad->Load({}), std::runtime_error);
            EXPECT_THROW((void)ad->IsLoaded(), std::runtime_error);
            continue;
        }
        ad->Load({});
        // Five seconds with no load delay leave ample time for an answer, so a request that hangs
        // shows neither a load nor a failure.
        rt.StepSeconds(5.0f, 0.5f);
        EXPECT_EQ(o.loaded, std::string(c.expect) == "loaded");
        EXPECT_EQ(o.failed, std::string(c.expect) == "No fill" ? "No fill" : "");
    }
}

TEST_F(DesktopServices, ABannerIsAStripOfItsSizeAtItsPlace) {
    Set("ads.delay", "0");
    engine::Screen::Set(1280, 720, 96.0f);
    auto top = Network("AdMob").CreateBanner("unit", {320, 50, false}, services::AdPosition::Top);
    top->Load({});
    top->Show();
    rt.Step(2);
    ASSERT_TRUE(top->IsVisible());
    const engine::ui::Rect r = engine::ui::ScreenRectOf(*Find("TestBanner AdMob/Strip"));
    EXPECT_FLOAT_EQ(r.Width(), 320.0f);
    EXPECT_FLOAT_EQ(r.Height(), 50.0f);
    // Screen y grows upwards, so a strip at the top has its upper edge at 720; its centre lies at
    // 1280 / 2 = 640.
    EXPECT_FLOAT_EQ(r.max.y, 720.0f);
    EXPECT_FLOAT_EQ(r.Center().x, 640.0f);
    EXPECT_TRUE(Find("TestBanner AdMob")->GetComponent<engine::ui::Canvas>()->banner)
        << "the game's screens lay out below its strip";
    top->Hide();
    // Hiding removes the object at once, without a step. The next banner uses the same object
    // name, so a leftover strip could be found in its place.
    EXPECT_EQ(Find("TestBanner AdMob"), nullptr);

    // A custom place is measured from the top left corner: 5 to the right and 80 down puts the
    // upper edge at 720 - 80 = 640.
    auto custom =
        Network("AdMob").CreateBanner("unit", {300, 250, false}, services::AdPosition::Custom, 5, 80);
    custom->Load({});
    custom->Show();
    rt.Step(2);
    const engine::ui::Rect c = engine::ui::ScreenRectOf(*Find("TestBanner AdMob/Strip"));
    EXPECT_FLOAT_EQ(c.min.x, 5.0f);
    EXPECT_FLOAT_EQ(c.max.y, 720.0f - 80.0f);
    EXPECT_FLOAT_EQ(c.Height(), 250.0f);
}

TEST_F(DesktopServices, AShownAdTheGameDropsStaysUpUntilClosed) {
    Set("ads.delay", "0");
    Set("ads.closeDelay", "1");
    auto ad = Network("AudienceNetwork").CreateInterstitial("p");
    Outcome o;
    Watch(*ad, o);
    ad->Load({});
    rt.Step(2);
    ASSERT_TRUE(ad->Show());
    // The game lets go before a single step has run since Show, so the ad's screen and callbacks
    // have to be kept alive by something other than this handle.
    ad.reset();
    rt.StepSeconds(1.5f);
    EXPECT_EQ(o.opened, 1) << "the dropped ad's events still arrive";
    EXPECT_EQ(o.closed, 0);
    ASSERT_NE(Find("TestAd/Close"), nullptr);
    EXPECT_EQ(rt->GetClock().TimeScale(), 0.0f);
    rt->GetUi().Click(*Find("TestAd/Close")->GetComponent<engine::ui::Button>());
    rt.Step();
    EXPECT_EQ(Find("TestAd"), nullptr);
    // Game time resumes on closing even though the game no longer holds the ad.
    EXPECT_EQ(rt->GetClock().TimeScale(), 1.0f);
    EXPECT_EQ(o.closed, 1);
}

TEST(DesktopAdNetworks, TheRuntimeSimulatesExactlyTheNetworksItsConfigurationNames) {
    struct Case {
        const char* what;
        services::AdNetworkNames names;
        std::vector<std::string> present, absent;
        bool native;
    };
    // Gamma is given only as the native name, so Ads() must not find it, and AdMob is absent
    // because no network is built in. With no names at all, native ads are null as well.
    for (const Case& c :
         {Case{"named", {{"Alpha", "Beta"}, "Gamma"}, {"Alpha", "Beta"}, {"Gamma", "AdMob"}, true},
          Case{"none", {}, {}, {"Alpha", "AdMob", "AudienceNetwork"}, false}}) {
        SCOPED_TRACE(c.what);
        test::TempFolder content;
        engine::RuntimeConfig config;
        config.adNetworks = c.names;
        // Alpha has no entry of its own and takes the general nofill, while Beta's interstitial
        // entry overrides it.
        config.settings = {{"ads.fill", "nofill"}, {"ads.Beta.interstitial", "fill"}, {"ads.delay", "0"}};
        test::TestRuntime rt(content.Path(), config);
        for (const std::string& name : c.present)
            EXPECT_NE(rt->GetServices().Ads(name), nullptr) << name;
        for (const std::string& name : c.absent)
            EXPECT_EQ(rt->GetServices().Ads(name), nullptr) << name;
        EXPECT_EQ(rt->GetServices().NativeAds() != nullptr, c.native);
        // With no networks, Ads("Alpha") is null and must not be dereferenced below.
        if (c.present.empty())
            continue;
        // A network's settings go by the name it was given.
        Outcome alpha, beta;
        auto a = rt->GetServices().Ads("Alpha")->CreateInterstitial("u");
        auto b = rt->GetServices().Ads("Beta")->CreateInterstitial("u");
        Watch(*a, alpha);
        Watch(*b, beta);
        a->Load({});
        b->Load({});
        rt.Step(3);
        EXPECT_EQ(alpha.failed, "No fill");
        EXPECT_TRUE(beta.loaded);
    }
}

class DesktopNotificationsTest : public DesktopServices {
protected:
    // The base constructor has already built the runtime when this body runs, so the variable is
    // cleared before the first step but not before start-up.
    DesktopNotificationsTest() : DesktopServices({{"notifications.openedData", "from the reminder"}}) {
        // No session bus: the notification service is out of reach, so notifications are logged.
        if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            m_bus = bus;
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ~DesktopNotificationsTest() override {
        // An empty value means there was nothing to save, and the variable then stays unset.
        if (!m_bus.empty())
            setenv("DBUS_SESSION_BUS_ADDRESS", m_bus.c_str(), 1);
    }
    std::string m_bus;
};

TEST_F(DesktopNotificationsTest, ScheduledNotificationsShowWhenDueUnlessCancelled) {
    services::LocalNotifications& n = *rt->GetServices().Notifications();
    EXPECT_EQ(n.OpenedNotificationData(), "from the reminder");
    n.Initialize(false);
    n.Schedule({"Velmora", "Come back", 1.0, "data"});
    // Due after 1 s, the notification must be missing at 0.9 s and logged by 1.1 s.
    rt.StepSeconds(0.9f);
    EXPECT_FALSE(log.Contains("Notification: Velmora: Come back"));
    rt.StepSeconds(0.2f);
    EXPECT_TRUE(log.Contains("Notification: Velmora: Come back"));
    n.Schedule({"Velmora", "Later", 1.0, "data"});
    // Initializing with true drops what is still pending; the 2 s that follow run well past the 1
    // s due time to show that nothing fires late.
    n.Initialize(true);
    EXPECT_EQ(n.PendingCount(), 0);
    rt.StepSeconds(2.0f);
    EXPECT_FALSE(log.Contains("Notification: Velmora: Later"));
}

} // namespace
