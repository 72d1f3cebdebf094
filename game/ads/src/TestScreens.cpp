/*
 * Draws test buttons that trigger ad calls by hand. One component, active only in the "Test"
 * scene, switches between two pages by showing one object and hiding the other. Each page draws
 * its buttons in OnGui and handles a press in the same pass, mostly through methods that are also
 * registered as operations. The buttons disappear while an object named "TestAd" exists, so they
 * cannot be pressed through a full-screen ad.
 */
#include "game/ads/TestScreens.h"

#include "AdsInternal.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Sequence.h"
#include "game/ads/AddsCalling.h"
#include "game/ads/AdmobScript.h"
#include "game/ads/OtherNetworks.h"
#include "game/analytics/GoogleAnalytics.h"

namespace game {

namespace gui = engine::ui::gui;
using ads_detail::Guarded;

namespace {
/// A full-screen ad covers everything, the test screens too.
bool AdOnScreen() {
    // Without a world there is nothing to search, which counts as no ad on screen.
    engine::World* world = engine::World::CurrentOrNull();
    return world && world->Find("TestAd");
}

bool InTestScene() {
    const engine::Scene* active = engine::SceneManager::Current().ActiveScene();
    return active && active->Name() == "Test";
}

// Pressed while "Test" is active, this reports "Test" and not "NativeAdScene". With no active
// scene the title is empty, and without an analytics component no hit is sent.
void LoadNativeSceneAndReport() {
    engine::SceneManager::Current().LoadScene("NativeAdScene");
    // The hit names the scene loaded at this moment: the load itself happens next frame.
    const engine::Scene* active = engine::SceneManager::Current().ActiveScene();
    if (GoogleAnalytics* analytics = GoogleAnalytics::Instance())
        analytics->LogScreen(active ? active->Name() : std::string());
}
} // namespace

// --- admobdemo -------------------------------------------------------------------------------

void admobdemo::Bind(engine::TypeBuilder<admobdemo>& t) {
    t.Field("ShowGameAds", &admobdemo::ShowGameAds)
        .Field("ShowIndieAds", &admobdemo::ShowIndieAds)
        .Operation("ShowGame", &admobdemo::ShowGame)
        .Operation("ShowIndie", &admobdemo::ShowIndie);
}

void admobdemo::OnGui() {
    if (!InTestScene() || AdOnScreen())
        return;
    // The call both draws the button and returns true on a press, so skipping it hides the button
    // as well.
    if (gui::Button(700, 0, 200, 50, "Show_Game_Ads"))
        ShowGame();
    if (gui::Button(950, 0, 200, 50, "Show_Indie_Ads"))
        ShowIndie();
}

// Counterpart of ShowIndie: each shows its own page and hides the other, so one page is up at a
// time. An unset reference is skipped.
void admobdemo::ShowGame() {
    if (ShowGameAds)
        ShowGameAds->SetActive(true);
    if (ShowIndieAds)
        ShowIndieAds->SetActive(false);
}

void admobdemo::ShowIndie() {
    if (ShowIndieAds)
        ShowIndieAds->SetActive(true);
    if (ShowGameAds)
        ShowGameAds->SetActive(false);
}

// --- ShowGameAds -----------------------------------------------------------------------------

void ShowGameAds::Bind(engine::TypeBuilder<ShowGameAds>& t) {
    t.Operation("LoadNativeScene", &ShowGameAds::LoadNativeScene)
        .Operation("ShowAds", &ShowGameAds::ShowAds)
        .Operation("ShowRewardedAds", &ShowGameAds::ShowRewardedAds)
        .Operation("ShowAmazonAds", &ShowGameAds::ShowAmazonAds)
        .Operation("TopBanner", &ShowGameAds::TopBanner)
        .Operation("PanelBanner", &ShowGameAds::PanelBanner)
        .Operation("RemoveBanner", &ShowGameAds::RemoveBanner)
        .Operation("PlayLevel", &ShowGameAds::PlayLevel);
}

// A false result leads only to a log line; there is no retry and nothing is shown to the tester.
void ShowGameAds::ShowAds() {
    if (!AddsCalling::Show_Ads())
        engine::io::LogInfo("Ads Error");
}
void ShowGameAds::ShowRewardedAds() {
    if (!AddsCalling::Show_Rewarded_Ads())
        engine::io::LogInfo("Ads Error");
}
void ShowGameAds::ShowAmazonAds() {
    if (!AddsCalling::Amazon_Show_Ads())
        engine::io::LogInfo("Ads Error");
}
void ShowGameAds::TopBanner() {
    AddsCalling::Top_Banner();
}
void ShowGameAds::PanelBanner() {
    AddsCalling::Pannels_Banner();
}
void ShowGameAds::RemoveBanner() {
    AddsCalling::Remove_Banner();
}
void ShowGameAds::PlayLevel() {
    engine::SceneManager::Current().LoadScene("Gameplay");
}

// Draws four of the eight registered operations. The two banner calls, the banner removal and
// PlayLevel have no button here and are reached through their registered names. Rows are 70 high
// and start 75 apart, which leaves a gap of 5.
void ShowGameAds::OnGui() {
    if (AdOnScreen())
        return;
    if (gui::Button(700, 150, 500, 70, "Show_Ads"))
        ShowAds();
    if (gui::Button(700, 225, 500, 70, "Show_Rewarded_Ads"))
        ShowRewardedAds();
    if (gui::Button(700, 300, 500, 70, "Show_Amazon_Ads"))
        ShowAmazonAds();
    if (gui::Button(700, 375, 500, 70, "Load_FB_Native_Scene"))
        LoadNativeScene();
}

void ShowGameAds::LoadNativeScene() {
    LoadNativeSceneAndReport();
}

// --- ShowIndieAds ----------------------------------------------------------------------------

void ShowIndieAds::Bind(engine::TypeBuilder<ShowIndieAds>& t) {
    t.Operation("ShowApplovin", &ShowIndieAds::ShowApplovin)
        .Operation("ShowBanners", &ShowIndieAds::ShowBanners)
        .Operation("ShowIronSource", &ShowIndieAds::ShowIronSource)
        .Operation("Load", &ShowIndieAds::Load);
}

void ShowIndieAds::OnGui() {
    if (AdOnScreen())
        return;
    // The instance can be null, and the press then has no effect.
    if (gui::Button(700, 75, 500, 70, "Show_Admob"))
        if (AdmobScript* admob = AdmobScript::instance())
            admob->showInterstitial();
    if (gui::Button(700, 300, 500, 70, "Show_Applovin"))
        ShowApplovin();
    if (gui::Button(700, 375, 500, 70, "Show_Banners"))
        ShowBanners();
    if (gui::Button(700, 525, 500, 70, "Show_IronSource"))
        ShowIronSource();
    if (gui::Button(700, 600, 500, 70, "Show_AdC_Amazon"))
        AddsCalling::Amazon_Show_Ads();
    if (gui::Button(700, 675, 500, 70, "Load_FB_Native_Scene"))
        LoadNativeSceneAndReport();
}

// A rewarded ad goes first, and the preloaded interstitial is used only when none is ready. With
// neither ready the press does nothing, since no load is started here.
void ShowIndieAds::ShowApplovin() {
    Guarded([] {
        if (AppLovin::IsIncentReady()) {
            AppLovin::ShowIncentInterstitial();
            // Asked for right after the show: if the ad is already up, the load waits for its
            // closed callback instead of replacing the ad on screen.
            AppLovin::LoadIncentInterstitial();
        } else if (AppLovin::HasPreloadedInterstitial()) {
            AppLovin::ShowInterstitial();
        }
        return true;
    });
}

void ShowIndieAds::ShowBanners() {
    AdmobScript::BannerBC();
    AddsCalling::Pannels_Banner();
}

// Shows one full-screen ad at most, the interstitial before the rewarded video, and then a banner
// whichever of them was ready.
void ShowIndieAds::ShowIronSource() {
    Guarded([this] {
        if (IronSource::IsInterstitialReady()) {
            IronSource::ShowInterstitial();
            // Only the interstitial needs this request for the next one, as the rewarded video
            // reloads itself when it closes. The name must match the operation registered in Bind.
            engine::Schedule(this, "Load", 2.0f);
        } else if (IronSource::IsRewardedVideoAvailable()) {
            IronSource::ShowRewardedVideo();
        }
        return true;
    });
    Guarded([] {
        // The load has to come first, because it creates the banner object and DisplayBanner does
        // nothing without one.
        IronSource::LoadBanner();
        IronSource::DisplayBanner();
        return true;
    });
}

// Runs two seconds after an interstitial was shown. LoadInterstitial skips the request if that ad
// is still on screen.
void ShowIndieAds::Load() {
    Guarded([] {
        IronSource::LoadInterstitial();
        return true;
    });
}

} // namespace game
