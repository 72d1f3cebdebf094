/*
 * Decides, from saved prefs, which ad source, store page or web page answers each request, and
 * writes most of those prefs itself at start-up. Adds::OnCreated stores the banner mode and the
 * Amazon, family and ShowAds values; the AddsCalling methods read them afresh on each call, so
 * they only route as configured once it has run. Full-screen requests are handed to a holder
 * component found through its instance() call, and ads_detail::Fallbacks is the tail of the chain
 * those holders run. TestNotifications stands apart: it schedules a reminder when the game loses
 * focus.
 */
#include "AdsInternal.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/io/OpenUrl.h"
#include "engine/io/UrlEscape.h"
#include "engine/math/Random.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Services.h"
#include "engine/time/Sequence.h"
#include "game/ads/AddIds.h"
#include "game/ads/AddsCalling.h"
#include "game/ads/AdmobScript.h"
#include "game/ads/AudienceNetwork.h"
#include "game/ads/InHouse.h"
#include "game/ads/OtherNetworks.h"
#include "game/analytics/GoogleAnalytics.h"
#include "game/core/GameSettings.h"
#include "game/core/PrefKeys.h"

#include <string>

namespace game {

using engine::services::AdSize;

namespace ads_detail {

void LogShown(const std::string& source) {
    engine::io::LogInfo("Ad shown: " + source);
}

void LogNothing(const std::string& why) {
    engine::io::LogInfo("No ad shown: " + why);
}

bool Fallbacks() {
    // A lambda returns false when its source has nothing ready, and Guarded turns a thrown
    // exception into false as well, so both cases drop to the next block. The first block that
    // gets true ends the search, which keeps one request from showing two ads.
    if (Guarded([] {
            if (!IronSource::IsRewardedVideoAvailable())
                return false;
            IronSource::ShowRewardedVideo();
            return true;
        })) {
        LogShown("ironSource rewarded video");
        return true;
    }
    if (Guarded([] {
            if (!IronSource::IsInterstitialReady())
                return false;
            IronSource::ShowInterstitial();
            return true;
        })) {
        // The scheduled Load belongs to AdmobScript but fetches the next ironSource interstitial,
        // two seconds from now. Without an AdmobScript component no reload is scheduled.
        if (AdmobScript* admob = AdmobScript::instance())
            engine::Schedule(admob, "Load", 2.0f);
        LogShown("ironSource interstitial");
        return true;
    }
    if (Guarded([] {
            if (!AppLovin::IsIncentReady())
                return false;
            AppLovin::ShowIncentInterstitial();
            // Requests the next incentivised ad straight after the show, so a later pass can find
            // IsIncentReady true again.
            AppLovin::LoadIncentInterstitial();
            return true;
        })) {
        LogShown("AppLovin incentivised interstitial");
        return true;
    }
    if (Guarded([] {
            if (!AppLovin::HasPreloadedInterstitial())
                return false;
            AppLovin::ShowInterstitial();
            return true;
        })) {
        LogShown("AppLovin interstitial");
        return true;
    }
    // The in-house panel needs no loaded ad, only an object from BigPanel. A null panel is the one
    // way to reach the final false.
    if (engine::GameObject* panel = InHouse::BigPanel()) {
        panel->SetActive(true);
        LogShown("in-house panel");
        return true;
    }
    return false;
}

} // namespace ads_detail

using ads_detail::LogNothing;

// --- AddsCalling -----------------------------------------------------------------------------

bool AddsCalling::Show_Ads() {
    if (Prefs::GetInt(PrefKeys::AmazonAds) != 0)
        return Amazon_Show_Ads();
    const int32_t showAds = Prefs::GetInt(PrefKeys::ShowAds);
    // Both 0 and 1 let the request go on. A value such as 2 stops it, yet true is returned, so the
    // caller sees the request as dealt with.
    if (showAds != 0 && showAds != 1) {
        LogNothing("\"Show_Ads\" is " + std::to_string(showAds));
        return true;
    }
    InterstitialAdTest* first = InterstitialAdTest::instance();
    if (!first)
        return false;
    // The holder's own result is dropped: true means that a holder took the request, not that an
    // ad appeared, and false means that no holder was found.
    first->ShowInterstitial();
    return true;
}

bool AddsCalling::Amazon_Show_Ads() {
    AdmobScript* admob = AdmobScript::instance();
    if (!admob)
        return false;
    // An interstitial that is not loaded is logged but still gives true; false is kept for a
    // missing AdmobScript.
    if (!admob->showInterstitial_Amazon())
        LogNothing("the Amazon build's AdMob interstitial is not loaded");
    return true;
}

bool AddsCalling::Show_Rewarded_Ads() {
    // Amazon has no rewarded route here, so a rewarded request gets the same AdMob interstitial as
    // Show_Ads.
    if (Prefs::GetInt(PrefKeys::AmazonAds) != 0)
        return Amazon_Show_Ads();
    RewardedVideoAdTest* holder = RewardedVideoAdTest::instance();
    if (!holder)
        return false;
    holder->ShowRewardedVideo();
    return true;
}

bool AddsCalling::Show_Rating() {
    // The package id comes from the settings; it is escaped before it enters the address.
    const std::string package = engine::io::EscapeUrl(GameSettings::String("ids.Package"));
    // Only the exact value 1 picks the Amazon prefix, while other checks take any non-zero value
    // as Amazon. The two agree because Adds::OnCreated writes nothing but 0 or 1.
    const std::string address = Prefs::GetInt(PrefKeys::AmazonAds) == 1
                                    ? GameSettings::String("store.AmazonAppLink") + package
                                    : GameSettings::String("store.PlayAppDetails") + package;
    // The result is kept until the end so that the "RU" screen is logged whether or not the page
    // opened.
    const bool opened = engine::io::OpenUrl(address).Ok();
    if (GoogleAnalytics* analytics = GoogleAnalytics::Instance())
        analytics->LogScreen("RU");
    return opened;
}

bool AddsCalling::More_Games() {
    if (Prefs::GetInt(PrefKeys::AmazonAds) != 0)
        return Show_Rating();
    // 0 opens the configured list of games and 1 opens this game's own store page. Another value
    // opens nothing and still returns true.
    switch (Prefs::GetInt(PrefKeys::IsFamily)) {
    case 0:
        return engine::io::OpenUrl(AddIds::Get().MoreGamesURL).Ok();
    case 1:
        return Show_Rating();
    default:
        return true;
    }
}

void AddsCalling::Top_Banner() {
    // The holder tries Audience Network first, and its failure handler calls the same
    // AdmobScript::BannerTC as the branch below.
    if (AdViewTest* holder = AdViewTest::instance())
        holder->ShowBannerTop();
    else
        AdmobScript::BannerTC(); // no Audience Network holder: straight to its fallback
}

void AddsCalling::Pannels_Banner() {
    if (Prefs::GetInt(PrefKeys::Pop) != 1)
        return;
    ads_detail::Guarded([] {
        // "defaultBanner" is the name by which Remove_Banner and the AdmobNative failure handler
        // later remove this banner, so all three places must use the same text.
        if (auto* plugin = engine::services::NativeAds())
            plugin->ShowBannerRelative(AddIds::Get().AdmobNativeBannerId, AdSize{290, 240, false},
                                       engine::services::AdPosition::MiddleLeft, 0, "defaultBanner");
        return true;
    });
}

void AddsCalling::HideEveryBanner() {
    // Returning early skips nothing: AdViewTest::Hidee does the AdMob, ironSource and strip steps
    // below itself, then drops its own view too.
    if (AdViewTest* holder = AdViewTest::instance()) {
        holder->Hidee();
        return;
    }
    AdmobScript::Hidee();
    ads_detail::Guarded([] {
        IronSource::HideBanner();
        return true;
    });
    if (engine::GameObject* strip = InHouse::ChildOf(InHouse::Find("Ban(Clone)"), 0))
        strip->SetActive(false);
}

void AddsCalling::Remove_Banner() {
    HideEveryBanner();
    // With Banner at 0, later BannerTC calls build no view and Admob_Banner_Failed returns early.
    // The setting lasts until Adds::OnCreated writes the configured mode again.
    Prefs::SetInt(PrefKeys::Banner, 0);
    if (Prefs::GetInt(PrefKeys::AmazonAds) == 1)
        if (auto* plugin = engine::services::NativeAds())
            plugin->RemoveBanner("defaultBanner");
}

void AddsCalling::Admob_Banner_Failed() {
    engine::GameObject* ban = InHouse::Find("Ban(Clone)");
    if (!ban || Prefs::GetInt(PrefKeys::Banner) == 0 || Prefs::GetInt(PrefKeys::Pop) != 1)
        return;
    // Has to come before the strip is switched on, because HideEveryBanner switches off that same
    // child; in the other order the strip would end up hidden.
    HideEveryBanner();
    if (engine::GameObject* strip = InHouse::ChildOf(ban, 0))
        strip->SetActive(true);
}

void AddsCalling::Open_PrivacyPolicy() {
    engine::io::OpenUrl(AddIds::Get().PrivacyPolicyURL);
}

// --- Adds ------------------------------------------------------------------------------------

void Adds::Bind(engine::TypeBuilder<Adds>& t) {
    t.Field("SmartBanner", &Adds::SmartBanner)
        .Field("TopBanner", &Adds::TopBanner)
        .Field("IsFamily", &Adds::IsFamily)
        .Field("IsAmazon", &Adds::IsAmazon);
}

void Adds::OnCreated() {
    // SmartBanner wins when both are set: smart gives 1, top alone gives 2, neither gives 0.
    // AdmobScript::InitBannerTopCenter picks the banner size from this number.
    Prefs::SetInt(PrefKeys::Banner, SmartBanner ? 1 : TopBanner ? 2 : 0);
    ads_detail::Guarded([] {
        IronSource::Init(AddIds::Get().Appkey);
        IronSource::LoadInterstitial();
        return true;
    });
    Prefs::SetInt(PrefKeys::TwoAds, 0);
    Prefs::SetInt(PrefKeys::Refresh, 0);
    // Derived from the Banner value written above, so it must stay after that line: modes 1 and 2
    // both give 1, and mode 0 gives 0.
    Prefs::SetInt(PrefKeys::Disapleit, Prefs::GetInt(PrefKeys::Banner) != 0 ? 1 : 0);
    Prefs::SetInt(PrefKeys::IsFamily, IsFamily ? 1 : 0);
    // Runs after the IsFamily write so that it can override it: with both flags set, AmazonAds
    // ends as 1 and IsFamily as 0.
    if (IsAmazon) {
        Prefs::SetInt(PrefKeys::AmazonAds, 1);
        Prefs::SetInt(PrefKeys::IsFamily, 0);
    } else {
        Prefs::SetInt(PrefKeys::AmazonAds, 0);
    }
    Prefs::SetInt(PrefKeys::ShowAds, 1);
}

void Adds::OnFirstFrame() {
    engine::GameObject& go = GetGameObject();
    // Only an object without a parent is marked to survive scene loads; a child is left to
    // whatever its parent does.
    if (!go.GetTransform().Parent())
        go.GetWorld().SurviveLoads(go);
    engine::Screen::SetNeverSleep(true);
    ads_detail::Guarded([] {
        // The key must be set before InitializeSdk. The two requests after it fill the AppLovin
        // slots that Fallbacks checks later.
        AppLovin::SetSdkKey(AddIds::Get().AppLovinSdkKey);
        AppLovin::InitializeSdk();
        AppLovin::PreloadInterstitial();
        AppLovin::LoadIncentInterstitial();
        return true;
    });
    if (AdmobScript* admob = AdmobScript::instance())
        admob->RequestInterstitial();
    engine::Resources::Current().Instantiate("Notification");
}

void Adds::OnFrame() {
    const engine::input::Input* input = engine::input::Input::Current();
    if (input && input->GetKeyDown(*engine::input::KeyFromName(k_TestScreenKey)))
        engine::SceneManager::Current().LoadScene("Test");
}

// --- TestNotifications -----------------------------------------------------------------------

void TestNotifications::Bind(engine::TypeBuilder<TestNotifications>& t) {
    t.Field("openText", &TestNotifications::openText)
        .Field("input", &TestNotifications::input)
        .Field("messeges", &TestNotifications::messeges)
        .Field("messege", &TestNotifications::messege)
        .Field("index", &TestNotifications::index);
}

void TestNotifications::OnFirstFrame() {
    engine::GameObject& go = GetGameObject();
    if (!go.GetTransform().Parent())
        go.GetWorld().SurviveLoads(go);
    auto* notifications = engine::services::Notifications();
    if (!notifications)
        return;
    // Initialised before the opened notification's data is read. The text field is optional, and
    // without it the data is not read at all.
    notifications->Initialize(true);
    if (engine::ui::Text* text = openText.Get())
        text->text = notifications->OpenedNotificationData();
}

void TestNotifications::OnFrame() {
    const engine::input::Input* frameInput = engine::input::Input::Current();
    // Focus is polled once a frame and passed on only in the frame where it changes, so one loss
    // of focus schedules one reminder instead of one per frame.
    if (frameInput && frameInput->FocusChanged())
        OnApplicationFocus(frameInput->HasFocus());
}

void TestNotifications::OnApplicationFocus(bool focused) {
    auto* notifications = engine::services::Notifications();
    if (!notifications)
        return;
    if (focused) {
        notifications->Initialize(true);
        return;
    }
    // An empty list must stop here, since no index would be valid for the lookup below.
    if (messeges.empty())
        return;
    // The upper bound is the list's size, so the lookup relies on Range leaving that bound out:
    // three messages give 0, 1 or 2. The pick is kept in the bound fields index and messege.
    index = engine::math::Random::Range(0, static_cast<int>(messeges.size()));
    messege = messeges[static_cast<size_t>(index)];
    notifications->Schedule({AddIds::Get().AppName, messege, k_ReminderDelay, k_ReminderData});
}

} // namespace game
