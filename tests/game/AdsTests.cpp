#include "GameTestSupport.h"
#include "engine/core/Screen.h"
#include "engine/services/TestDoubles.h"
#include "game/ads/AddsCalling.h"
#include "game/ads/AdmobScript.h"
#include "game/ads/AudienceNetwork.h"
#include "game/ads/BannerRules.h"
#include "game/ads/InHouse.h"
#include "game/core/PrefKeys.h"

#include <algorithm>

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
    AdsTest() : fakes(rt->GetServices()) {}

    struct Build {
        bool amazon = false;
        bool family = false;
        int banner = 2; // 0 none, 1 smart, 2 standard
    };

    /// Every source empty unless a test fills it.
    void FillNothing() {
        for (auto* n : {fakes.adMob, fakes.audience, fakes.ironSource, fakes.appLovin})
            for (AdKind k : {AdKind::Interstitial, AdKind::Rewarded, AdKind::Banner})
                n->SetFill(k, false);
    }

    /// Starts the ad layer as the start-up scene does, then opens the main menu; loads finish.
    void Start(Build build) {
        engine::GameObject& ads = rt.World().CreateGameObject("Ads");
        ads.SetActive(false);
        ads.AddComponent<game::AdmobScript>();
        ads.AddComponent<game::InterstitialAdTest>();
        ads.AddComponent<game::RewardedVideoAdTest>();
        ads.AddComponent<game::AdViewTest>();
        ads.AddComponent<game::AdmobNative>();
        auto* adds = ads.AddComponent<game::Adds>();
        adds->IsAmazon = build.amazon;
        adds->IsFamily = build.family;
        adds->SmartBanner = build.banner == 1;
        adds->TopBanner = build.banner == 2;
        ads.SetActive(true);
        menu = &rt.World().CreateGameObject("Menu");
        menu->AddComponent<game::MainMenuIH>();
        rt.Step(3);
    }

    void LeaveMenu() {
        menu->SetActive(false);
        rt.Step(2);
    }

    /// The "ready?" and "show" calls the sources received since the last Clear.
    std::vector<std::string> Asked() const {
        std::vector<std::string> asked;
        for (const std::string& line : *fakes.journal)
            if (line.ends_with(": ready?") || line.ends_with(": show"))
                asked.push_back(line);
        return asked;
    }
    bool Journaled(const std::string& line) const {
        return std::find(fakes.journal->begin(), fakes.journal->end(), line) != fakes.journal->end();
    }
    void Clear() {
        fakes.journal->clear();
        log.Clear();
    }
    void SetPref(std::string_view key, int value) { rt->GetPreferences().SetInt(key, value); }
    int Pref(std::string_view key) { return rt->GetPreferences().GetInt(key); }

    services::FakeServices fakes;
    engine::GameObject* menu = nullptr;
};

// --- The interstitial waterfall --------------------------------------------------------------

const std::string k_AN = "AudienceNetwork interstitial 000000000000001_000000000000012";
const std::string k_AdMob = "AdMob interstitial ca-app-pub-0000000000000000/1000000002";
const std::string k_IsRv = "ironSource rewarded DefaultRewardedVideo";
const std::string k_IsInt = "ironSource interstitial DefaultInterstitial";
const std::string k_AlIncent = "AppLovin rewarded (no zone)";
const std::string k_AlInt = "AppLovin interstitial (no zone)";

struct WaterfallCase {
    const char* name;
    std::vector<std::string> fills; ///< sources (journal prefixes above) that have an ad
    int pop = 1;
    bool amazon = false;
    bool family = false;
    bool bigPanel = true; ///< "Big(Clone)" exists
    int showAds = -1;     ///< overrides "Show_Ads" after the bootstrap wrote it
    std::string throws;   ///< a source whose client throws on every call
    std::string logged;   ///< the line that says what happened
    std::vector<std::string> asked;
};

void PrintTo(const WaterfallCase& c, std::ostream* os) {
    *os << c.name;
}

services::FakeAdNetwork& NetworkOf(const services::FakeServices& f, const std::string& source) {
    return f.Network(source.substr(0, source.find(' ')));
}
AdKind KindOf(const std::string& source) {
    const std::string word =
        source.substr(source.find(' ') + 1, source.find(' ', source.find(' ') + 1) - source.find(' ') - 1);
    return word == "rewarded" ? AdKind::Rewarded : AdKind::Interstitial;
}

class Waterfall : public AdsTest, public ::testing::WithParamInterface<WaterfallCase> {};

TEST_P(Waterfall, ShowsTheFirstReadySourceAskingInOrder) {
    const WaterfallCase& c = GetParam();
    FillNothing();
    for (const std::string& source : c.fills)
        NetworkOf(fakes, source).SetFill(KindOf(source), true);
    if (!c.throws.empty())
        NetworkOf(fakes, c.throws).SetThrows(KindOf(c.throws), true);
    Start({c.amazon, c.family, 2});
    SetPref(game::PrefKeys::Pop, c.pop);
    if (c.showAds >= 0)
        SetPref(game::PrefKeys::ShowAds, c.showAds);
    if (!c.bigPanel)
        engine::DestroyImmediate(*Find("Big(Clone)"));
    Clear();

    EXPECT_TRUE(game::AddsCalling::Show_Ads());

    EXPECT_TRUE(log.Contains(c.logged)) << testing::PrintToString(log.Texts());
    EXPECT_EQ(Asked(), c.asked);
    const bool inHouseShown = c.logged == "Ad shown: in-house panel";
    if (engine::GameObject* panel = BigPanel())
        EXPECT_EQ(panel->ActiveSelf(), inHouseShown);
    else
        EXPECT_FALSE(inHouseShown);
    if (!c.throws.empty())
        EXPECT_GE(log.Count(engine::io::LogLevel::Error), 1u);
}

const std::string k_NothingReady = "No ad shown: no source had an ad ready";
const std::string k_Gated =
    "No ad shown: no Audience Network interstitial is loaded, and the other sources wait until \"POP\" is 1";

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
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsTest, AfterTheFirstStageTheNextAudienceInterstitialLoadsButOnlyWithPop) {
    FillNothing();
    Start({});
    SetPref(game::PrefKeys::Pop, 0);
    Clear();
    game::AddsCalling::Show_Ads();
    EXPECT_FALSE(Journaled(k_AN + ": load"));
    SetPref(game::PrefKeys::Pop, 1);
    game::AddsCalling::Show_Ads();
    EXPECT_TRUE(Journaled(k_AN + ": load"));
}

TEST_F(AdsTest, WithoutItsFirstHolderTheRequestFailsToTheGuard) {
    EXPECT_FALSE(game::AddsCalling::Show_Ads());
    game::GameManager& hub = MakeHub();
    hub.Ads();
    EXPECT_TRUE(log.Contains("No Ads"));
}

TEST_F(AdsTest, RewardedPathFallsBackThroughAdMobWithPop) {
    FillNothing();
    fakes.ironSource->SetFill(AdKind::Interstitial, true);
    Start({});
    SetPref(game::PrefKeys::Pop, 1);
    Clear();
    EXPECT_TRUE(game::AddsCalling::Show_Rewarded_Ads());
    EXPECT_TRUE(log.Contains("Ad shown: ironSource interstitial"));
    EXPECT_TRUE(Journaled("AudienceNetwork rewarded 000000000000001_000000000000013: load"));
}

} // namespace
