/*
 * Drives the Audience Network ads, and listens to the native plug-in's ad events. The interstitial
 * and rewarded holders work alike: the first frame loads an ad, its loaded callback raises
 * isLoaded, and a show request goes through AudienceStage, which shows that ad or, with "POP" at
 * 1, passes the request on to AdMob and the later sources. AdViewTest owns one banner view, places
 * it again when the screen turns, and lets AdMob step in when the top banner fails to load.
 * AdmobNative subscribes to the plug-in before starting it, and brings up the in-house strip when
 * the Amazon banner fails.
 */
#include "game/ads/AudienceNetwork.h"

#include "AdsInternal.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Services.h"
#include "game/ads/AdNetworks.h"
#include "game/ads/AddIds.h"
#include "game/ads/AdmobScript.h"
#include "game/ads/InHouse.h"
#include "game/ads/OtherNetworks.h"
#include "game/core/PrefKeys.h"

namespace game {

using ads_detail::Guarded;
using engine::io::LogInfo;
namespace services = engine::services;

namespace {
services::AdNetwork* Audience() {
    return services::Ads(networks::AudienceNetwork);
}

/// The Audience Network stage shared by the interstitial and rewarded holders: show what is
/// loaded, or (with "POP" 1) run the AdMob stage and its fallbacks, then load the next one.
template <class Holder, class Reload>
bool AudienceStage(Holder& holder, std::unique_ptr<services::FullScreenAd>& ad, const char* source,
                   Reload reload) {
    if (holder.isLoaded) {
        // The flag can be up while the client still refuses or throws; Guarded turns both into
        // false, and the request goes on to the code below.
        const bool shown = Guarded([&] { return ad && ad->Show(); });
        // A loaded ad is good for one attempt. The flag drops before reload runs, because a load
        // that finishes at once raises it again, and clearing it afterwards would lose the new ad.
        holder.isLoaded = false;
        if (shown) {
            ads_detail::LogShown(source);
            reload();
            return true;
        }
        // A source that broke while showing hands over to the rest of the chain.
    }
    // "POP" gates the sources after this one. With nothing loaded and "POP" at 0, the call logs
    // the reason and returns false without asking AdMob.
    if (Prefs::GetInt(PrefKeys::Pop) != 1) {
        ads_detail::LogNothing(std::string("no ") + source +
                               " is loaded, and the other sources wait until \"POP\" is 1");
        return false;
    }
    bool shown = false;
    // AdMob's showInterstitial runs Fallbacks itself when it has no ad, so Fallbacks is called
    // directly just when there is no AdmobScript. Calling it in both cases would ask the same
    // sources twice.
    if (AdmobScript* admob = AdmobScript::instance())
        shown = admob->showInterstitial();
    else
        shown = ads_detail::Fallbacks();
    // The next Audience Network ad is requested whether or not another source showed, so that this
    // stage can be first again at the next request.
    reload();
    if (!shown)
        ads_detail::LogNothing("no source had an ad ready");
    return shown;
}

// The loaded callback writes through a raw pointer, so the flag must outlive the ad; here both
// belong to the same holder. The name is captured by copy because the callbacks run after this
// call has returned.
void SetUpCallbacks(services::FullScreenAd& ad, bool* isLoaded, const std::string& name) {
    ad.callbacks.loaded = [isLoaded, name] {
        LogInfo(name + " ad loaded.");
        *isLoaded = true;
    };
    // A failed load leaves the flag alone. It is still down, so the next show request goes past
    // this source.
    ad.callbacks.failed = [name](const std::string& error) {
        LogInfo(name + " ad failed to load with error: " + error);
    };
    ad.callbacks.impression = [name] { LogInfo(name + " ad logged impression."); };
    ad.callbacks.clicked = [name] { LogInfo(name + " ad clicked."); };
}
} // namespace

// --- InterstitialAdTest ----------------------------------------------------------------------

void InterstitialAdTest::Bind(engine::TypeBuilder<InterstitialAdTest>& t) {
    t.Operation("LoadInterstitial", &InterstitialAdTest::LoadInterstitial)
        .Operation("ShowInterstitial", &InterstitialAdTest::ShowInterstitial)
        .Operation("NextScene", &InterstitialAdTest::NextScene);
}

void InterstitialAdTest::OnFirstFrame() {
    s_instance.Record(this);
    LoadInterstitial();
}

void InterstitialAdTest::LoadInterstitial() {
    Guarded([this] {
        services::AdNetwork* network = Audience();
        if (!network)
            return false;
        // The ad objects call back into this holder, which owns them: they go with it.
        interstitialAd = network->CreateInterstitial(AddIds::Get().FBInit);
        // The callbacks have to be in place before Load, or a load that finishes at once would
        // leave isLoaded false with an ad ready.
        SetUpCallbacks(*interstitialAd, &isLoaded, "Interstitial");
        interstitialAd->Load({});
        return true;
    });
}

bool InterstitialAdTest::ShowInterstitial() {
    // The reload step is handed in as a lambda, which lets one stage serve two holders with
    // different load methods.
    return AudienceStage(*this, interstitialAd, "Audience Network interstitial",
                         [this] { LoadInterstitial(); });
}

void InterstitialAdTest::NextScene() {
    engine::SceneManager::Current().LoadScene("AdViewScene");
}

void InterstitialAdTest::OnDestroyed() {
    // The ad's callbacks write to this holder's isLoaded, so the ad is released while the holder's
    // members still exist.
    if (interstitialAd)
        interstitialAd.reset();
    LogInfo("InterstitialAdTest was destroyed!");
}

// --- RewardedVideoAdTest ---------------------------------------------------------------------

void RewardedVideoAdTest::Bind(engine::TypeBuilder<RewardedVideoAdTest>& t) {
    t.Operation("LoadRewardedVideo", &RewardedVideoAdTest::LoadRewardedVideo)
        .Operation("ShowRewardedVideo", &RewardedVideoAdTest::ShowRewardedVideo)
        .Operation("NextScene", &RewardedVideoAdTest::NextScene);
}

void RewardedVideoAdTest::OnFirstFrame() {
    s_instance.Record(this);
    LoadRewardedVideo();
}

void RewardedVideoAdTest::LoadRewardedVideo() {
    Guarded([this] {
        services::AdNetwork* network = Audience();
        if (!network)
            return false;
        rewardedVideoAd = network->CreateRewarded(AddIds::Get().FBRv);
        // As with the interstitial, the flag belongs to this holder and the callbacks are set
        // before Load.
        SetUpCallbacks(*rewardedVideoAd, &isLoaded, "RewardedVideo");
        rewardedVideoAd->Load({});
        return true;
    });
}

bool RewardedVideoAdTest::ShowRewardedVideo() {
    return AudienceStage(*this, rewardedVideoAd, "Audience Network rewarded video",
                         [this] { LoadRewardedVideo(); });
}

void RewardedVideoAdTest::NextScene() {
    engine::SceneManager::Current().LoadScene("Test");
}

void RewardedVideoAdTest::OnDestroyed() {
    if (rewardedVideoAd)
        rewardedVideoAd.reset();
    LogInfo("RewardedVideoAdTest was destroyed!");
}

// --- AdViewTest ------------------------------------------------------------------------------

void AdViewTest::Bind(engine::TypeBuilder<AdViewTest>& t) {
    t.Operation("ShowBannerTop", &AdViewTest::ShowBannerTop)
        .Operation("ShowBannerBottom", &AdViewTest::ShowBannerBottom)
        .Operation("Hidee", &AdViewTest::Hidee)
        .Operation("ChangePosition", &AdViewTest::ChangePosition)
        .Operation("NextScene", &AdViewTest::NextScene);
}

DeviceOrientation AdViewTest::Orientation() {
    // A square screen counts as landscape: 1000 by 1000 passes the test, 1080 by 1920 does not.
    return engine::Screen::Width() >= engine::Screen::Height() ? DeviceOrientation::Landscape
                                                               : DeviceOrientation::Portrait;
}

void AdViewTest::OnCreated() {
    currentDeviceOrientation = Orientation();
    engine::GameObject& go = GetGameObject();
    // Just an object without a parent is registered to survive scene loads.
    if (!go.GetTransform().Parent())
        go.GetWorld().SurviveLoads(go);
}

void AdViewTest::OnFirstFrame() {
    s_instance.Record(this);
}

void AdViewTest::OnFrame() {
    const DeviceOrientation now = Orientation();
    // A turn from 1080 by 1920 to 1920 by 1080 places the banner once, at the position it already
    // had; on the next frame both values agree again.
    if (now != currentDeviceOrientation && adView)
        setAdViewPosition(currentAdViewPosition);
    // Updated even with no banner up, so that a banner made later is not moved for a turn that
    // came before it.
    currentDeviceOrientation = now;
}

void AdViewTest::ShowBannerTop() {
    // The old banner goes before the network is asked for, so with no network the call ends with
    // no view at all.
    adView.reset();
    Guarded([this] {
        services::AdNetwork* network = Audience();
        if (!network)
            return false;
        adView = network->CreateBanner(AddIds::Get().FBBanner, services::AdSize{0, 50, true},
                                       services::AdPosition::Top);
        // Noted before the load finishes, so that a turn or ChangePosition in the meantime starts
        // from the top.
        currentAdViewPosition = AdPosition::TOP;
        adView->callbacks.loaded = [this] {
            LogInfo("Banner loaded.");
            // This needs a guard of its own: the callback may run after the outer Guarded has
            // returned, when that one no longer catches what the client throws.
            Guarded([this] {
                adView->SetPosition(services::AdPosition::Top);
                adView->Show();
                return true;
            });
        };
        adView->callbacks.failed = [this](const std::string&) {
            // The view that failed goes first; AdMob takes the place.
            adView.reset();
            AdmobScript::BannerTC();
        };
        adView->callbacks.impression = [] { LogInfo("Banner logged impression."); };
        adView->Load({});
        return true;
    });
}

void AdViewTest::ShowBannerBottom() {
    // Top and bottom share the one adView, so asking for the bottom banner takes the top one down.
    adView.reset();
    Guarded([this] {
        services::AdNetwork* network = Audience();
        if (!network)
            return false;
        adView = network->CreateBanner("", services::AdSize{0, 50, true}, services::AdPosition::Bottom);
        currentAdViewPosition = AdPosition::BOTTOM;
        adView->callbacks.loaded = [this] {
            LogInfo("Banner loaded.");
            Guarded([this] {
                adView->SetPosition(services::AdPosition::Bottom);
                adView->Show();
                return true;
            });
        };
        adView->callbacks.impression = [] { LogInfo("Banner logged impression."); };
        adView->callbacks.clicked = [this] { adView.reset(); };
        adView->Load({});
        return true;
    });
}

// The stored position changes after SetPosition and Show have both returned. If the client throws,
// or the value is unknown, the old position stays and the next turn of the screen uses it again.
void AdViewTest::setAdViewPosition(AdPosition position) {
    if (!adView)
        return;
    Guarded([&] {
        switch (position) {
        case AdPosition::CUSTOM:
            adView->SetPosition(services::AdPosition::Custom, 0, 100);
            break;
        case AdPosition::TOP:
            adView->SetPosition(services::AdPosition::Top);
            break;
        case AdPosition::BOTTOM:
            adView->SetPosition(services::AdPosition::Bottom);
            break;
        default:
            return false;
        }
        adView->Show();
        currentAdViewPosition = position;
        return true;
    });
}

void AdViewTest::ChangePosition() {
    // The banner goes round from custom to top, to bottom and back to custom. With no view,
    // setAdViewPosition returns early and the cycle stays where it is.
    switch (currentAdViewPosition) {
    case AdPosition::CUSTOM:
        setAdViewPosition(AdPosition::TOP);
        break;
    case AdPosition::TOP:
        setAdViewPosition(AdPosition::BOTTOM);
        break;
    case AdPosition::BOTTOM:
        setAdViewPosition(AdPosition::CUSTOM);
        break;
    }
}

// Clears the banners of four sources in turn: AdMob, ironSource, the in-house strip and the
// Audience Network view. The guard around ironSource keeps a client that throws from stopping the
// two steps after it.
void AdViewTest::Hidee() {
    AdmobScript::Hidee();
    Guarded([] {
        IronSource::HideBanner();
        return true;
    });
    // ChildOf accepts the null that Find returns when there is no banner object, so one test
    // covers a missing object and a missing child.
    if (engine::GameObject* strip = InHouse::ChildOf(InHouse::Find("Ban(Clone)"), 0))
        strip->SetActive(false);
    adView.reset();
}

void AdViewTest::NextScene() {
    engine::SceneManager::Current().LoadScene("NativeAdScene");
}

// --- AdmobNative -----------------------------------------------------------------------------

void AdmobNative::Bind(engine::TypeBuilder<AdmobNative>& t) {
    t.Operation("initAdmob", &AdmobNative::initAdmob);
}

void AdmobNative::initAdmob() {
    bannerID.clear();
    interstitialID.clear();
    nativeBannerID.clear();
    videoID.clear();
    ad = services::NativeAds();
    if (!ad)
        return;
    using Channel = services::NativeAdPlugin::Channel;
    // The plug-in outlives this component, so the handlers hold nothing of it.
    ad->Subscribe(Channel::Banner, [](const std::string& name, const std::string& message) {
        LogInfo("handler onAdmobBannerEvent---" + name + "   " + message);
        // The in-house strip steps in for a failed banner just when banners are switched on and
        // "AmazonAds" is exactly 1.
        if (name == services::NativeAdPlugin::k_FailedToLoad && Prefs::GetInt(PrefKeys::Banner) != 0 &&
            Prefs::GetInt(PrefKeys::AmazonAds) == 1) {
            // The plug-in is fetched again because the handler captures nothing. The banner name
            // must be the one MainMenuIH::banners shows it under, or the failed banner would not
            // be found.
            if (auto* plugin = services::NativeAds())
                plugin->RemoveBanner("defaultBanner");
            if (engine::GameObject* strip = InHouse::ChildOf(InHouse::Find("Ban(Clone)"), 0))
                strip->SetActive(true);
        }
    });
    ad->Subscribe(Channel::Interstitial, [](const std::string& name, const std::string& message) {
        LogInfo("handler onAdmobEvent---" + name + "   " + message);
        // A loaded interstitial goes up at once, so loading one through the plug-in amounts to
        // showing it.
        if (name == services::NativeAdPlugin::k_Loaded)
            if (auto* plugin = services::NativeAds())
                plugin->ShowInterstitial();
    });
    ad->Subscribe(Channel::RewardedVideo, [](const std::string& name, const std::string& message) {
        LogInfo("handler onRewardedVideoEvent---" + name + "  rewarded: " + message);
    });
    ad->Subscribe(Channel::NativeBanner, [](const std::string& name, const std::string& message) {
        LogInfo("handler onAdmobNativeBannerEvent---" + name + "   " + message);
    });
    // Started after the four subscriptions, so that events sent during start-up already have their
    // handlers.
    ad->Initialize();
}

} // namespace game
