/*
 * Runs the game's ad layer against fake networks and checks which source is asked and shown, when
 * banners appear, and how the in-house panels and the reminder stand in or go away. The fixture
 * installs the fakes, builds the ad holders by code and then opens a menu, since loads begin as
 * these start. Tests set fills before that start, and preferences after it, because starting
 * writes some of them. The fakes write their calls to one shared journal, which with the log tells
 * the order of events. Leaving the menu stores "POP" as 1, which opens many of the later paths.
 */
#include "GameTestSupport.h"
#include "engine/core/Screen.h"
#include "engine/input/Key.h"
#include "engine/services/testing/TestDoubles.h"
#include "game/ads/AdNetworks.h"
#include "game/ads/AddsCalling.h"
#include "game/ads/AdmobScript.h"
#include "game/ads/AudienceNetwork.h"
#include "game/ads/BannerRules.h"
#include "game/ads/InHouse.h"
#include "game/core/PrefKeys.h"
#include "game/flow/DesktopMenus.h"

#include <algorithm>
#include <utility>

namespace {

namespace services = engine::services;
using game::InHouse::BigPanel;
using game::InHouse::ChildOf;
using game::InHouse::Find;
using services::AdKind;

/// The ad layer over doubles of every network: the bootstrap, the holders of the start-up
/// scenes and the main menu's in-house objects, all built by code.
class AdsTest : public test::GameTest {
protected:
    // The base class has built the runtime by now, so the fakes can take the place of its services
    // before any ad object is created.
    AdsTest() : fakes(rt->GetServices(), game::AdNetworks()) {}

    struct Build {
        bool amazon = false;
        bool family = false;
        int banner = 2; // 0 none, 1 smart, 2 standard
    };

    /// Every source empty unless a test fills it.
    void FillNothing() {
        // Called before Start: the holders load as they start, and an ad that had filled by then
        // would stay ready.
        for (auto* n : fakes.networks)
            for (AdKind k : {AdKind::Interstitial, AdKind::Rewarded, AdKind::Banner})
                n->SetFill(k, false);
    }

    /// Starts the ad layer as the start-up scene does, then opens the main menu; loads finish.
    void Start(Build build) {
        // The ad layer comes first, as the menu's in-house objects rely on the banner mode and
        // family flag it has set up.
        StartAds(build);
        menu = &rt.World().CreateGameObject("Menu");
        menu->AddComponent<game::MainMenuIH>();
        rt.Step(3);
    }

    /// The ad layer alone, as the start-up scene leaves it for the scenes that follow.
    void StartAds(Build build) {
        engine::GameObject& ads = rt.World().CreateGameObject("Ads");
        // Kept inactive until every holder is added and the flags are set. Otherwise Adds would
        // wake with its default flags, before the build had been chosen.
        ads.SetActive(false);
        ads.AddComponent<game::AdmobScript>();
        ads.AddComponent<game::InterstitialAdTest>();
        ads.AddComponent<game::RewardedVideoAdTest>();
        ads.AddComponent<game::AdViewTest>();
        ads.AddComponent<game::AdmobNative>();
        auto* adds = ads.AddComponent<game::Adds>();
        adds->IsAmazon = build.amazon;
        adds->IsFamily = build.family;
        // At most one of the two flags is set; banner 0 leaves both off and so means no banner.
        adds->SmartBanner = build.banner == 1;
        adds->TopBanner = build.banner == 2;
        ads.SetActive(true);
        // Keeps the holders through scene loads, which the options-screen test needs as it goes
        // from the menu to a level and back.
        rt.World().SurviveLoads(ads);
    }

    void LeaveMenu() {
        // Switching the menu object off is what counts as leaving: it stores "POP" as 1 and brings
        // up the top banner.
        menu->SetActive(false);
        rt.Step(2);
    }

    /// The "ready?" and "show" calls the sources received since the last Clear.
    std::vector<std::string> Asked() const {
        std::vector<std::string> asked;
        // Loads and other calls are left out, while the order of the rest is kept, so a waterfall
        // can be compared as one list.
        for (const std::string& line : *fakes.journal)
            if (line.ends_with(": ready?") || line.ends_with(": show"))
                asked.push_back(line);
        return asked;
    }
    bool Journaled(const std::string& line) const {
        return std::find(fakes.journal->begin(), fakes.journal->end(), line) != fakes.journal->end();
    }
    // Empties journal and log together, so what the start-up wrote can't satisfy a later check.
    void Clear() {
        fakes.journal->clear();
        log.Clear();
    }
    void SetPref(std::string_view key, int value) { rt->GetPreferences().SetInt(key, value); }
    int Pref(std::string_view key) { return rt->GetPreferences().GetInt(key); }

    services::FakeServices fakes;
    engine::GameObject* menu = nullptr;
};

// --- The game's networks on the desktop -----------------------------------------------------

TEST(GameAdNetworks, TheGameStartsWithItsNetworksSimulatedUnderTheirSettingsNames) {
    engine::RuntimeConfig config;
    // The setting for one network and kind overrides the general one: everything answers "nofill"
    // except AppLovin's interstitial.
    config.settings = {{"ads.fill", "nofill"}, {"ads.AppLovin.interstitial", "fill"}, {"ads.delay", "0"}};
    test::GameRuntime rt(VELMORA_CONTENT, config);
    EXPECT_NE(rt->GetServices().NativeAds(), nullptr);
    for (const char* name : {"AdMob", "AudienceNetwork", "ironSource", "AppLovin"}) {
        SCOPED_TRACE(name);
        services::AdNetwork* network = rt->GetServices().Ads(name);
        ASSERT_NE(network, nullptr);
        auto ad = network->CreateInterstitial("unit");
        bool loaded = false;
        std::string failed;
        // Callbacks are set before Load, so an answer that comes quickly is not missed.
        ad->callbacks.loaded = [&loaded] { loaded = true; };
        ad->callbacks.failed = [&failed](const std::string& error) { failed = error; };
        ad->Load({});
        rt.Step(3);
        // Only the last network fills, as `--set ads.fill=nofill --set ads.AppLovin.interstitial=fill` says.
        EXPECT_EQ(loaded, std::string(name) == "AppLovin");
        // An ad that loads leaves the text empty, so together with the check above each network is
        // seen to give exactly one of the two answers.
        EXPECT_EQ(failed, std::string(name) == "AppLovin" ? "" : "No fill");
    }
}

// --- The interstitial waterfall --------------------------------------------------------------

const std::string k_AN = "AudienceNetwork interstitial 000000000000001_000000000000012";
// These source names are the start of journal lines and are also taken apart below: the first word
// must be the network's name and the second the kind of ad.
const std::string k_AdMob = "AdMob interstitial ca-app-pub-0000000000000000/1000000002";
const std::string k_IsRv = "ironSource rewarded DefaultRewardedVideo";
const std::string k_IsInt = "ironSource interstitial DefaultInterstitial";
const std::string k_AlIncent = "AppLovin rewarded (no zone)";
const std::string k_AlInt = "AppLovin interstitial (no zone)";

// One row of the waterfall: which sources have an ad, the switches that open or close the path,
// and the log line and calls expected from it.
struct WaterfallCase {
    const char* name;
    std::vector<std::string> fills; ///< sources (journal prefixes above) that have an ad
    // With 0 only the first source may show; the others wait for 1.
    int pop = 1;
    bool amazon = false;
    bool family = false;
    bool bigPanel = true; ///< "Big(Clone)" exists
    int showAds = -1;     ///< overrides "Show_Ads" after the bootstrap wrote it
    std::string throws;   ///< a source whose client throws on every call
    std::string logged;   ///< the line that says what happened
    // The full list in order, so one call too many fails a row just as a missing one does.
    std::vector<std::string> asked;
};

// GoogleTest finds this by argument lookup and prints the row's name in place of its raw bytes.
void PrintTo(const WaterfallCase& c, std::ostream* os) {
    *os << c.name;
}

services::FakeAdNetwork& NetworkOf(const services::FakeServices& f, const std::string& source) {
    return f.Network(source.substr(0, source.find(' ')));
}
AdKind KindOf(const std::string& source) {
    // Cuts out the word between the first two spaces. In "ironSource rewarded
    // DefaultRewardedVideo" they are at 10 and 19, so 8 characters from 11 on give "rewarded".
    const std::string word =
        source.substr(source.find(' ') + 1, source.find(' ', source.find(' ') + 1) - source.find(' ') - 1);
    // Any word but "rewarded" counts as an interstitial, which covers the sources listed above.
    return word == "rewarded" ? AdKind::Rewarded : AdKind::Interstitial;
}

class Waterfall : public AdsTest, public ::testing::WithParamInterface<WaterfallCase> {};

TEST_P(Waterfall, ShowsTheFirstReadySourceAskingInOrder) {
    const WaterfallCase& c = GetParam();
    FillNothing();
    for (const std::string& source : c.fills)
        NetworkOf(fakes, source).SetFill(KindOf(source), true);
    // The client throws from the start, so its failing load during start-up has to be survived as
    // well as the request itself.
    if (!c.throws.empty())
        NetworkOf(fakes, c.throws).SetThrows(KindOf(c.throws), true);
    Start({c.amazon, c.family, 2});
    // Stored after Start, because the start-up writes these preferences itself and would replace
    // earlier values.
    SetPref(game::PrefKeys::Pop, c.pop);
    if (c.showAds >= 0)
        SetPref(game::PrefKeys::ShowAds, c.showAds);
    if (!c.bigPanel)
        engine::DestroyImmediate(*Find("Big(Clone)"));
    // Comes last in the preparation, so the journal holds only what the request below asks for.
    Clear();

    // True means that the request ran, not that an ad appeared: rows which end in "No ad shown"
    // expect it as well.
    EXPECT_TRUE(game::AddsCalling::Show_Ads());

    EXPECT_TRUE(log.Contains(c.logged)) << testing::PrintToString(log.Texts());
    EXPECT_EQ(Asked(), c.asked);
    const bool inHouseShown = c.logged == "Ad shown: in-house panel";
    // The panel is missing when the row destroyed it and in family builds; then the row must not
    // expect it to be shown.
    if (engine::GameObject* panel = BigPanel()) {
        EXPECT_EQ(panel->ActiveSelf(), inHouseShown);
    } else {
        EXPECT_FALSE(inHouseShown);
    }
    if (!c.throws.empty()) {
        // A client that throws must leave an error in the log, although the next source takes over
        // and the player still gets an ad.
        EXPECT_GE(log.Count(engine::io::LogLevel::Error), 1u);
    }
}

const std::string k_NothingReady = "No ad shown: no source had an ad ready";
const std::string k_Gated =
    "No ad shown: no Audience Network interstitial is loaded, and the other sources wait until \"POP\" is 1";

// The values follow the order of the fields: name, fills, pop, amazon, family, bigPanel, showAds,
// throws, logged, asked. The Audience Network interstitial is never asked "ready?", so it appears
// in the lists only when shown. A throwing AdMob is asked once and then passed over. The Amazon
// rows ask AdMob alone and ignore a "Show_Ads" of 2, which stops the other builds. The row names
// become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Ads, Waterfall,
    ::testing::Values(
        WaterfallCase{"AllFill",
                      {k_AN, k_AdMob, k_IsRv, k_IsInt, k_AlIncent, k_AlInt},
                      1,
                      false,
                      false,
                      true,
                      -1,
                      "",
                      "Ad shown: Audience Network interstitial",
                      {k_AN + ": show"}},
        WaterfallCase{"AdMobSecond",
                      {k_AdMob, k_IsRv},
                      1,
                      false,
                      false,
                      true,
                      -1,
                      "",
                      "Ad shown: AdMob interstitial",
                      {k_AdMob + ": ready?", k_AdMob + ": show"}},
        WaterfallCase{"IronSourceRewarded",
                      {k_IsRv, k_IsInt, k_AlInt},
                      1,
                      false,
                      false,
                      true,
                      -1,
                      "",
                      "Ad shown: ironSource rewarded video",
                      {k_AdMob + ": ready?", k_IsRv + ": ready?", k_IsRv + ": show"}},
        WaterfallCase{"IronSourceInterstitial",
                      {k_IsInt, k_AlIncent},
                      1,
                      false,
                      false,
                      true,
                      -1,
                      "",
                      "Ad shown: ironSource interstitial",
                      {k_AdMob + ": ready?", k_IsRv + ": ready?", k_IsInt + ": ready?", k_IsInt + ": show"}},
        WaterfallCase{"AppLovinIncentivised",
                      {k_AlIncent, k_AlInt},
                      1,
                      false,
                      false,
                      true,
                      -1,
                      "",
                      "Ad shown: AppLovin incentivised interstitial",
                      {k_AdMob + ": ready?", k_IsRv + ": ready?", k_IsInt + ": ready?",
                       k_AlIncent + ": ready?", k_AlIncent + ": show"}},
        WaterfallCase{"OnlyTheLastNetworkFills",
                      {k_AlInt},
                      1,
                      false,
                      false,
                      true,
                      -1,
                      "",
                      "Ad shown: AppLovin interstitial",
                      {k_AdMob + ": ready?", k_IsRv + ": ready?", k_IsInt + ": ready?",
                       k_AlIncent + ": ready?", k_AlInt + ": ready?", k_AlInt + ": show"}},
        WaterfallCase{"NoneFillInHousePanel",
                      {},
                      1,
                      false,
                      false,
                      true,
                      -1,
                      "",
                      "Ad shown: in-house panel",
                      {k_AdMob + ": ready?", k_IsRv + ": ready?", k_IsInt + ": ready?",
                       k_AlIncent + ": ready?", k_AlInt + ": ready?"}},
        WaterfallCase{"NoneFillNoPanel",
                      {},
                      1,
                      false,
                      false,
                      false,
                      -1,
                      "",
                      k_NothingReady,
                      {k_AdMob + ": ready?", k_IsRv + ": ready?", k_IsInt + ": ready?",
                       k_AlIncent + ": ready?", k_AlInt + ": ready?"}},
        WaterfallCase{"FamilyBuildHasNoPanel",
                      {},
                      1,
                      false,
                      true,
                      true,
                      -1,
                      "",
                      k_NothingReady,
                      {k_AdMob + ": ready?", k_IsRv + ": ready?", k_IsInt + ": ready?",
                       k_AlIncent + ": ready?", k_AlInt + ": ready?"}},
        WaterfallCase{"FirstRunStopsAfterTheFirstSource",
                      {k_AdMob, k_AlInt},
                      0,
                      false,
                      false,
                      true,
                      -1,
                      "",
                      k_Gated,
                      {}},
        WaterfallCase{"FirstRunStillShowsTheFirstSource",
                      {k_AN},
                      0,
                      false,
                      false,
                      true,
                      -1,
                      "",
                      "Ad shown: Audience Network interstitial",
                      {k_AN + ": show"}},
        WaterfallCase{"BrokenClientHandsOver",
                      {k_AdMob, k_IsInt},
                      1,
                      false,
                      false,
                      true,
                      -1,
                      k_AdMob,
                      "Ad shown: ironSource interstitial",
                      {k_AdMob + ": ready?", k_IsRv + ": ready?", k_IsInt + ": ready?", k_IsInt + ": show"}},
        WaterfallCase{
            "SwitchedOff", {k_AN}, 1, false, false, true, 2, "", "No ad shown: \"Show_Ads\" is 2", {}},
        WaterfallCase{"AmazonShowsAdMob",
                      {k_AdMob, k_AN},
                      1,
                      true,
                      false,
                      true,
                      2,
                      "",
                      "Ad shown: AdMob interstitial",
                      {k_AdMob + ": ready?", k_AdMob + ": show"}},
        WaterfallCase{"AmazonHasNoFallback",
                      {k_AN, k_IsInt},
                      1,
                      true,
                      false,
                      true,
                      -1,
                      "",
                      "No ad shown: the Amazon build's AdMob interstitial is not loaded",
                      {k_AdMob + ": ready?"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AdsTest, AfterTheFirstStageTheNextAudienceInterstitialLoadsButOnlyWithPop) {
    FillNothing();
    Start({});
    SetPref(game::PrefKeys::Pop, 0);
    Clear();
    game::AddsCalling::Show_Ads();
    EXPECT_FALSE(Journaled(k_AN + ": load"));
    SetPref(game::PrefKeys::Pop, 1);
    // The journal was not cleared in between, but the load was absent after the first request, so
    // finding it now ties it to this one.
    game::AddsCalling::Show_Ads();
    EXPECT_TRUE(Journaled(k_AN + ": load"));
}

TEST_F(AdsTest, WithoutItsFirstHolderTheRequestFailsToTheGuard) {
    // Start was not called, so no holder exists and the request reports false instead of showing
    // anything.
    EXPECT_FALSE(game::AddsCalling::Show_Ads());
    game::GameManager& hub = MakeHub();
    // The hub's own request meets the same failure and turns it into a log line, so the game goes
    // on without an ad.
    hub.Ads();
    EXPECT_TRUE(log.Contains("No Ads"));
}

TEST_F(AdsTest, RewardedPathFallsBackThroughAdMobWithPop) {
    FillNothing();
    // Only an interstitial fills, so the rewarded request must pass the empty rewarded sources and
    // accept another kind of ad.
    fakes.Network(game::networks::IronSource).SetFill(AdKind::Interstitial, true);
    Start({});
    SetPref(game::PrefKeys::Pop, 1);
    Clear();
    EXPECT_TRUE(game::AddsCalling::Show_Rewarded_Ads());
    EXPECT_TRUE(log.Contains("Ad shown: ironSource interstitial"));
    // The failed request also loads the next rewarded ad, under a unit of its own and not that of
    // the interstitial.
    EXPECT_TRUE(Journaled("AudienceNetwork rewarded 000000000000001_000000000000013: load"));
}

// --- Banner rules ----------------------------------------------------------------------------

const std::string k_FBBanner = "000000000000001_000000000000011";

struct BannerSeen {
    std::string network;
    services::FakeAdNetwork::BannerInfo info;
};

class Banners : public AdsTest {
protected:
    /// Every network banner on screen now.
    std::vector<BannerSeen> Visible() const {
        std::vector<BannerSeen> seen;
        for (auto* n : fakes.networks)
            for (const services::BannerView* b : n->VisibleBanners())
                seen.push_back({n->Name(), services::FakeAdNetwork::Describe(*b)});
        return seen;
    }
    size_t Loads(const std::string& prefix) const {
        return static_cast<size_t>(
            std::count_if(fakes.journal->begin(), fakes.journal->end(), [&](const std::string& l) {
                return l.starts_with(prefix) && l.ends_with(": load");
            }));
    }
    // Which child comes first depends on the banner mode: "Strip" in smart mode, but "PanelAd" in
    // standard mode, where the strip has been removed.
    engine::GameObject* Strip() { return ChildOf(Find("Ban(Clone)"), 0); }
};

TEST_F(Banners, LeavingTheMenuPutsTheTopBannerUpAndShowsTheInHousePanel) {
    Start({});
    // Nothing from a network shows while the player is still in the first menu, even though the
    // banner mode is already set.
    EXPECT_TRUE(Visible().empty());
    EXPECT_EQ(Pref(game::PrefKeys::Pop), 0);
    LeaveMenu();
    const auto seen = Visible();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].network, "AudienceNetwork");
    EXPECT_EQ(seen[0].info.unit, k_FBBanner);
    EXPECT_EQ(seen[0].info.position, services::AdPosition::Top);
    EXPECT_EQ(Pref(game::PrefKeys::Pop), 1);
    ASSERT_NE(BigPanel(), nullptr);
    EXPECT_TRUE(BigPanel()->ActiveSelf());
}

TEST_F(Banners, FamilyBuildLeavesTheMenuWithoutThePanel) {
    // The second value is the family flag: the network banner still comes, but no in-house panel
    // is created at all.
    Start({false, true, 2});
    EXPECT_EQ(Find("Big(Clone)"), nullptr);
    EXPECT_EQ(Find("Inhouse_Ads(Clone)"), nullptr);
    LeaveMenu();
    EXPECT_EQ(Pref(game::PrefKeys::Pop), 1);
    EXPECT_EQ(Visible().size(), 1u);
}

struct FallbackCase {
    int banner;
    bool phone;
    services::AdSize size;
};

class AdMobFallback : public Banners, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(AdMobFallback, AFailedAudienceBannerIsReplacedByAnAdMobBannerAtTheTop) {
    const FallbackCase c = GetParam();
    // The screen is set before the ad layer starts, as the size of the replacement banner is
    // chosen by it.
    if (c.phone)
        engine::Screen::Set(2400, 1080, 400.0f);
    else
        engine::Screen::Set(1280, 800, 96.0f);
    // Only the Audience Network's banner is made to fail; AdMob keeps its fill and can replace it.
    fakes.Network(game::networks::AudienceNetwork).SetFill(AdKind::Banner, false);
    Start({false, false, c.banner});
    LeaveMenu();
    const auto seen = Visible();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].network, "AdMob");
    EXPECT_EQ(seen[0].info.size, c.size);
    EXPECT_EQ(seen[0].info.position, services::AdPosition::Top);
    EXPECT_EQ(Pref(game::PrefKeys::Pak), 1);
    // The screen is shared by the whole process, so later tests would otherwise run with the size
    // of this case.
    engine::Screen::Set(1280, 720, 96.0f);
}

// Smart mode asks for a smart size. Standard mode takes 320 by 50 on a phone and 468 by 60 on the
// larger screen.
INSTANTIATE_TEST_SUITE_P(Ads, AdMobFallback,
                         ::testing::Values(FallbackCase{1, true, services::AdSize::Smart()},
                                           FallbackCase{2, true, {320, 50, false}},
                                           FallbackCase{2, false, {468, 60, false}}));

TEST_F(Banners, TheAdMobFlagSaysABannerIsShownOnlyWhileOneIs) {
    Start({false, false, 2});
    LeaveMenu();
    struct Case {
        int banner;
        // The rows run one after another in the same game: 0 follows a shown banner, so both the
        // flag and the banner itself have to be taken back, not merely left unset.
        int pak;
    } cases[] = {{1, 1}, {2, 1}, {0, 0}, {3, 0}};
    for (const Case c : cases) {
        SetPref(game::PrefKeys::Banner, c.banner);
        game::AdmobScript::BannerTC();
        rt.Step();
        EXPECT_EQ(Pref(game::PrefKeys::Pak), c.pak) << "banner " << c.banner;
        bool admobShown = false;
        for (const auto& seen : Visible())
            admobShown = admobShown || seen.network == "AdMob";
        EXPECT_EQ(admobShown, c.pak == 1) << "banner " << c.banner;
    }
}

TEST_F(Banners, NoBannerModeRestoresNothing) {
    Start({false, false, 0});
    LeaveMenu();
    EXPECT_TRUE(Visible().empty());
}

TEST_F(Banners, ABannerFreeScreenClearsBannersAndRestoresThemWhenItCloses) {
    Start({});
    LeaveMenu();
    ASSERT_EQ(Visible().size(), 1u);
    engine::GameObject& screen = rt.World().CreateGameObject("Shop");
    screen.AddComponent<game::HideBanner>();
    rt.Step(2);
    EXPECT_TRUE(Visible().empty());
    EXPECT_EQ(Find("Ban(Clone)"), nullptr);
    // Switching the screen off makes a new banner object, which in turn requests the network
    // banner again.
    screen.SetActive(false);
    rt.Step(2);
    EXPECT_NE(Find("Ban(Clone)"), nullptr);
    const auto seen = Visible();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].network, "AudienceNetwork");

    // Closing with its scene, the screen leaves a banner object that outlives the scene.
    engine::Scene& page = rt.World().CreateScene("Page");
    // With the page as the active scene, a banner object created while it closes could end up in
    // it and be unloaded too; the check for the survivor scene below rules that out.
    rt.World().SetActiveScene(page);
    rt.World().CreateGameObject("More games", &page).AddComponent<game::HideBanner>();
    rt.Step(2);
    ASSERT_EQ(Find("Ban(Clone)"), nullptr);
    rt.World().UnloadScene(page);
    // Looked up before any further step, so the object must have been made during the unloading
    // itself.
    engine::GameObject* ban = Find("Ban(Clone)");
    ASSERT_NE(ban, nullptr);
    EXPECT_EQ(ban->GetScene(), &rt.World().SurvivorScene());
    rt.Step(2);
    EXPECT_EQ(Visible().size(), 1u);
}

TEST_F(Banners, TheOptionsScreenIsBannerFreeOnEveryOpeningAndLeavesOneBannerObjectEachClosing) {
    // No menu is built by code here, because the MainMenu scene loaded below brings its own.
    StartAds({});
    const auto bannerObjects = [&] {
        size_t n = 0;
        // Counts every banner object in the world, where Find would return one and hide a
        // duplicate left by an earlier closing.
        for (const game::DOYU* d : rt.World().FindObjectsOfType<game::DOYU>())
            n += d->GetGameObject().GetName() == "Ban(Clone)";
        return n;
    };
    // Opens and closes the scene's options screen twice: `topBanner` is whether a network banner
    // is up after each closing.
    const auto openAndCloseTwice = [&](bool topBanner) {
        // Looked up on each call, since every scene load replaces the menus object and an older
        // pointer would no longer be valid.
        auto* menus = rt.World().FindObjectOfType<game::DesktopMenus>();
        ASSERT_NE(menus, nullptr);
        // The second round shows that opening removes what the last closing made, so banner
        // objects do not pile up.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            menus->OpenOptions();
            rt.Step(3);
            EXPECT_TRUE(Visible().empty());
            EXPECT_EQ(bannerObjects(), 0u);
            menus->CloseOptions();
            rt.Step(3);
            EXPECT_EQ(bannerObjects(), 1u);
            EXPECT_EQ(Visible().size(), topBanner ? 1u : 0u);
        }
    };
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("MainMenu"));
    rt.Step(3);
    ASSERT_EQ(bannerObjects(), 1u);
    ASSERT_TRUE(Visible().empty());
    {
        SCOPED_TRACE("the menu before the player first leaves it");
        openAndCloseTwice(false);
    }
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("FreeRoam"));
    rt.Step(3);
    // Loading the level closed the menu, which counts as leaving it, so the network banner is up
    // now.
    ASSERT_EQ(Visible().size(), 1u);
    {
        SCOPED_TRACE("a level");
        openAndCloseTwice(true);
    }
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("MainMenu"));
    rt.Step(3);
    {
        SCOPED_TRACE("the menu come back to");
        // Unlike on the first visit a banner returns after each closing, as "POP" stays 1 once the
        // menu has been left.
        openAndCloseTwice(true);
    }
}

TEST_F(Banners, TheInHouseBannerRenewsEverySixtySecondsOnceThePlayerHasLeftTheMenu) {
    for (int pop : {0, 1}) {
        SCOPED_TRACE(pop);
        // Each value gets a runtime of its own, so the timer and the preferences of the first
        // round do not reach the second.
        test::GameRuntime run(VELMORA_CONTENT);
        services::FakeServices doubles(run->GetServices(), game::AdNetworks());
        run->GetPreferences().SetInt(game::PrefKeys::Pop, pop);
        engine::GameObject& ads = run.World().CreateGameObject("Ads");
        ads.AddComponent<game::AdmobScript>();
        ads.AddComponent<game::AdViewTest>();
        ads.AddComponent<game::Adds>()->TopBanner = true;
        run->GetPreferences().SetInt(game::PrefKeys::Banner, 2);
        run.World().CreateGameObject("Menu").AddComponent<game::MainMenuIH>();
        run.Step(3);
        // The renewed object bears the same name, and the old pointer would be useless after it is
        // destroyed, so the identity is kept as an id.
        const engine::ObjectId first = run.World().Find("Ban(Clone)")->Id();
        doubles.journal->clear();
        // Steps of 0.1 s pass the 60 s mark in about 610 frames instead of 3660.
        run.StepSeconds(61.0f, 0.1f);
        engine::GameObject* now = run.World().Find("Ban(Clone)");
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->Id() != first, pop == 1);
        const bool requested =
            std::any_of(doubles.journal->begin(), doubles.journal->end(), [](const std::string& l) {
                return l == "AudienceNetwork banner " + k_FBBanner + " smart top: load";
            });
        EXPECT_EQ(requested, pop == 1);
    }
}

TEST_F(Banners, TheInHouseStripStandsInForAFailedBannerOnlyWithPop) {
    for (int pop : {0, 1}) {
        SCOPED_TRACE(pop);
        Start({});
        // Stored after the start, as the strip is decided when the failure is reported and not
        // when the banner object is made.
        SetPref(game::PrefKeys::Pop, pop);
        game::AddsCalling::Admob_Banner_Failed();
        ASSERT_NE(Strip(), nullptr);
        EXPECT_EQ(Strip()->ActiveSelf(), pop == 1);
        // These objects would outlast the round, and the lookups by name in the next one could
        // then find the old ones.
        engine::DestroyImmediate(*Find("Ban(Clone)"));
        engine::DestroyImmediate(*Find("Big(Clone)"));
        engine::DestroyImmediate(*Find("Ads"));
    }
}

TEST_F(Banners, TheBannerObjectKeepsTheChildItsModeUses) {
    Start({false, false, 2});
    engine::GameObject* ban = Find("Ban(Clone)");
    ASSERT_EQ(ban->GetTransform().ChildCount(), 1u);
    EXPECT_EQ(ChildOf(ban, 0)->GetName(), "PanelAd");

    // The mode is read when the banner object is created, so the old one is destroyed and a new
    // one made after the change.
    engine::DestroyImmediate(*ban);
    SetPref(game::PrefKeys::Banner, 1);
    engine::Resources::Current().Instantiate("Ban");
    rt.Step(2);
    ban = Find("Ban(Clone)");
    ASSERT_EQ(ban->GetTransform().ChildCount(), 1u);
    EXPECT_EQ(ChildOf(ban, 0)->GetName(), "Strip");
    EXPECT_FLOAT_EQ(ChildOf(ban, 0)->GetTransform().LocalScale().y, 0.75f); // a tablet
}

TEST_F(Banners, AmazonBannersComeFromThePluginAndFallBackToTheStrip) {
    Start({true, false, 1});
    LeaveMenu();
    // The plugin's banner belongs to none of the fake networks, so it does not count as visible
    // here and is looked up by name below.
    EXPECT_TRUE(Visible().empty());
    ASSERT_EQ(fakes.native->banners.count("defaultBanner"), 1u);
    EXPECT_EQ(fakes.native->banners["defaultBanner"], "ca-app-pub-0000000000000000/2000000001 smart top 0");
    fakes.native->Emit(services::NativeAdPlugin::Channel::Banner, services::NativeAdPlugin::k_FailedToLoad,
                       "No fill");
    // The plugin's event is handled on the next frame: the failed banner is then dropped and the
    // strip takes its place.
    rt.Step(1);
    EXPECT_TRUE(log.Contains("handler onAdmobBannerEvent---onAdFailedToLoad   No fill"));
    EXPECT_EQ(fakes.native->banners.count("defaultBanner"), 0u);
    ASSERT_NE(Strip(), nullptr);
    EXPECT_TRUE(Strip()->ActiveSelf());
}

TEST_F(Banners, APanelShowsTheInHousePanelAdWhenThereIsNoNetworkBanner) {
    Start({false, false, 0});
    SetPref(game::PrefKeys::Pop, 1);
    engine::GameObject& panel = rt.World().CreateGameObject("Pause");
    panel.AddComponent<game::NativeAdsController>();
    // Without a banner mode neither child is removed, so "PanelAd" is still the second one, at
    // index 1.
    engine::GameObject* ad = ChildOf(Find("Ban(Clone)"), 1);
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->GetName(), "PanelAd");
    EXPECT_TRUE(ad->ActiveSelf());
    panel.SetActive(false);
    // Showing and hiding are both checked without a step: the ad follows the panel's switch
    // directly.
    EXPECT_FALSE(ad->ActiveSelf());
}

} // namespace

namespace {

TEST_F(Banners, ComingBackToTheMenuAddsNoSecondInHouseObject) {
    Start({});
    LeaveMenu();
    rt.World().CreateGameObject("Menu again").AddComponent<game::MainMenuIH>();
    rt.Step(2);
    size_t bans = 0, bigs = 0;
    // Only the roots that survive scene loads are counted, where the in-house objects live; each
    // matching name adds 1.
    for (engine::GameObject* root : rt.World().SurvivorScene().Roots()) {
        bans += root->GetName() == "Ban(Clone)";
        bigs += root->GetName() == "Big(Clone)";
    }
    EXPECT_EQ(bans, 1u);
    EXPECT_EQ(bigs, 1u);
}

class Reminder : public AdsTest {};

TEST_F(Reminder, LosingFocusSchedulesTheReminderThreeHoursOutAndComingBackCancelsIt) {
    Start({});
    // Starting has already initialised the notifications, so coming back is measured as one more
    // than this count.
    const int before = fakes.notifications->initialisations;
    rt->GetInput().InjectFocus(false);
    rt.Step();
    ASSERT_EQ(fakes.notifications->scheduled.size(), 1u);
    const auto& n = fakes.notifications->scheduled[0];
    EXPECT_EQ(n.title, "Velmora");
    // Three hours in seconds: 10800.
    EXPECT_DOUBLE_EQ(n.delaySeconds, 3 * 60 * 60);
    EXPECT_EQ(n.customData, game::TestNotifications::k_ReminderData);
    auto* reminder = Find("Notification(Clone)")->GetComponent<game::TestNotifications>();
    EXPECT_EQ(n.text, reminder->messege);
    // The text is one of several, so the test checks that index and message agree instead of
    // expecting fixed words.
    EXPECT_EQ(reminder->messeges[static_cast<size_t>(reminder->index)], reminder->messege);
    rt->GetInput().InjectFocus(true);
    rt.Step();
    // Coming back initialises the notifications again, and the pending reminder is gone after it.
    EXPECT_EQ(fakes.notifications->initialisations, before + 1);
    EXPECT_TRUE(fakes.notifications->scheduled.empty());
}

TEST_F(Reminder, WithNoTextsNothingIsScheduledAndTheOpeningDataIsShown) {
    // Set before the start, since the text is filled in while the notification object starts up.
    fakes.notifications->openedData = "opened from the reminder";
    Start({});
    auto* reminder = Find("Notification(Clone)")->GetComponent<game::TestNotifications>();
    EXPECT_EQ(reminder->openText->text, "opened from the reminder");
    // An empty list has no index to choose from, so losing focus must return before a text is
    // picked.
    reminder->messeges.clear();
    reminder->OnApplicationFocus(false);
    EXPECT_TRUE(fakes.notifications->scheduled.empty());
}

} // namespace

namespace {

TEST_F(Banners, TheNeutralBuildRemovesTheInHouseObjectsAfterFiveSeconds) {
    Start({});
    rt.World().CreateGameObject("Neutral").AddComponent<game::NutralBuild>();
    // 4.9 s is just before the removal; the 0.2 s stepped next pass the 5 s mark.
    rt.StepSeconds(4.9f);
    EXPECT_NE(Find("Ban(Clone)"), nullptr);
    rt.StepSeconds(0.2f);
    EXPECT_EQ(Find("Ban(Clone)"), nullptr);
    EXPECT_EQ(Find("Big(Clone)"), nullptr);
    EXPECT_EQ(Find("Inhouse_Ads(Clone)"), nullptr);
    EXPECT_EQ(Pref(game::PrefKeys::Banner), 0);
    EXPECT_EQ(Pref(game::PrefKeys::IsFamily), 1);
    EXPECT_EQ(Pref(game::PrefKeys::Mgru), 1);
    // Leaving the menu would normally put the top banner up, so this shows that the stored banner
    // mode of 0 holds.
    LeaveMenu();
    EXPECT_TRUE(Visible().empty()) << "no banner comes back once banners are off";
}

TEST_F(AdsTest, TheHiddenKeyOpensTheTestScreens) {
    Start({});
    bool pressed = false;
    rt->SetEventSource([&pressed](engine::input::Input& input) {
        // The source is called again on later frames; exchange returns the old value, so the key
        // goes down only the first time.
        if (!std::exchange(pressed, true))
            input.InjectKey(*engine::input::KeyFromName(game::Adds::k_TestScreenKey), true);
    });
    rt.Step(3);
    // The list of visited scenes is searched instead of the current one, so the test holds even if
    // "Test" has already moved on.
    const auto& visited = rt->GetSceneManager().Visited();
    EXPECT_NE(std::find(visited.begin(), visited.end(), "Test"), visited.end());
}

} // namespace
