/*
 * Requests and shows the AdMob interstitial, rewarded video and banners, and hands over to the
 * other ad sources when AdMob has nothing ready. The ad objects are shared statics that the one
 * claimed component resets at creation, and a successful interstitial or rewarded show requests
 * the next ad straight away. A rewarded request that cannot be met falls to the interstitial, and
 * that one falls to the rest of the chain once "POP" is 1. Banners go through BannerOperation,
 * which hides the old view, runs one builder and records in "PAK" whether a new view came of it.
 */
#include "game/ads/AdmobScript.h"

#include "AdsInternal.h"
#include "engine/core/Screen.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Services.h"
#include "engine/time/Sequence.h"
#include "game/ads/AdNetworks.h"
#include "game/ads/AddIds.h"
#include "game/ads/OtherNetworks.h"
#include "game/core/DeviceType.h"
#include "game/core/PrefKeys.h"

namespace game {

using ads_detail::Guarded;
using engine::services::AdPosition;
using engine::services::AdSize;

namespace {
constexpr AdSize k_MediumRectangle{300, 250, false};
constexpr AdSize k_Standard{320, 50, false};
constexpr AdSize k_FullBanner{468, 60, false};

// The tag and the text are joined with no separator, so the texts bring their own dash:
// "AdmobScript- OnAdLoaded() was fired ".
void LogEvent(const char* text) {
    engine::io::LogInfo(std::string("AdmobScript") + text);
}

/// The opening and closed handlers also free what the shown ad leaves behind.
void LogEventAndRelease(const char* text) {
    LogEvent(text);
    // An ad callback can arrive when no runtime is current, and then there are no resources to
    // unload.
    if (engine::Runtime::CurrentOrNull())
        engine::Resources::Current().UnloadUnused();
}

bool IsPhone() {
    return DeviceTypeChecker::GetDeviceType() == ENUM_Device_Type::Phone;
}
} // namespace

void AdmobScript::Bind(engine::TypeBuilder<AdmobScript>& t) {
    t.Operation("RequestInterstitial", &AdmobScript::RequestInterstitial)
        .Operation("initAdmob", &AdmobScript::initAdmob)
        .Operation("showInterstitial", &AdmobScript::showInterstitial)
        .Operation("showInterstitial_Amazon", &AdmobScript::showInterstitial_Amazon)
        .Operation("Load", &AdmobScript::Load)
        .Operation("RequestRewardBasedVideo", &AdmobScript::RequestRewardBasedVideo)
        .Operation("ShowRewardBasedVideo", &AdmobScript::ShowRewardBasedVideo);
}

void AdmobScript::OnCreated() {
    // A component that is refused the claim returns before the resets below; otherwise it would
    // drop the ads that the first holder has already loaded.
    if (!s_instance.Claim(this, SurvivingInstance<AdmobScript>::Removal::AtOnce))
        return;
    // The one holder of the run starts with no client objects of an earlier run.
    bannerView.reset();
    interstitial.reset();
    reward.reset();
}

void AdmobScript::OnFirstFrame() {
    RequestInterstitial();
    // No banner counts as on screen at the start, so the next banner operation skips Hidee.
    Prefs::SetInt(PrefKeys::Pak, 0);
}

void AdmobScript::RequestInterstitial() {
    const AddIds ids = AddIds::Get();
    // The reference points into ids, which is why ids is a named local that lives until the
    // request is made.
    const std::string& unit =
        Prefs::GetInt(PrefKeys::AmazonAds) != 0 ? ids.AdmobInterstitialId_Amazon : ids.AdmobInterstitialId;
    Guarded([&] {
        engine::services::AdNetwork* network = engine::services::Ads(networks::AdMob);
        if (!network)
            return false;
        // A shown interstitial stays on screen after it is dropped here; the network keeps it.
        interstitial = network->CreateInterstitial(unit);
        // The handlers are set before Load, so that a load that ends at once is still reported.
        auto& cb = interstitial->callbacks;
        cb.closed = [] { LogEventAndRelease("- OnCloseAd() was fired "); };
        cb.failed = [](const std::string&) { LogEvent("- OnAdFailedToLoad() was fired "); };
        cb.leftApplication = [] { LogEvent("- OnAdLeavingApplication() was fired "); };
        cb.loaded = [] { LogEvent("- OnAdLoaded() was fired "); };
        cb.opening = [] { LogEventAndRelease("- OnAdOpening() was fired "); };
        interstitial->Load({});
        return true;
    });
}

bool AdmobScript::showInterstitial() {
    // The tests run from left to right: a null ad, one still loading and one that refuses to show
    // all give false, as does a client that throws.
    if (Guarded([] { return interstitial && interstitial->IsLoaded() && interstitial->Show(); })) {
        ads_detail::LogShown("AdMob interstitial");
        RequestInterstitial();
        return true;
    }
    // Until "POP" is 1, which happens when the main menu closes, a missing AdMob ad ends the
    // request here.
    if (Prefs::GetInt(PrefKeys::Pop) != 1)
        return false;
    // The name has to match the operation registered in Bind. The ironSource interstitial is
    // loaded again two seconds later, after Fallbacks below has had its turn.
    engine::Schedule(this, "Load", 2.0f);
    return ads_detail::Fallbacks();
}

bool AdmobScript::showInterstitial_Amazon() {
    // The Amazon path stops at AdMob: it neither looks at "POP" nor tries the fallbacks.
    if (!Guarded([] { return interstitial && interstitial->IsLoaded() && interstitial->Show(); }))
        return false;
    ads_detail::LogShown("AdMob interstitial");
    RequestInterstitial();
    return true;
}

void AdmobScript::Load() {
    Guarded([] {
        IronSource::LoadInterstitial();
        return true;
    });
}

void AdmobScript::Hidee() {
    if (Prefs::GetInt(PrefKeys::Pak) != 1)
        return;
    Guarded([] {
        // The view is hidden but kept, so bannerView stays non-null; BannerOperation therefore
        // cannot take a non-null view as proof of a new banner.
        if (bannerView)
            bannerView->Hide();
        return true;
    });
    Prefs::SetInt(PrefKeys::Pak, 0);
}

void AdmobScript::MakeBanner(AdSize size, AdPosition position, int x, int y) {
    Guarded([&] {
        engine::services::AdNetwork* network = engine::services::Ads(networks::AdMob);
        if (!network)
            return false;
        // The id is read at each build, and the view held before is released when the new one is
        // assigned.
        bannerView = network->CreateBanner(AddIds::Get().AdmobBannerId, size, position, x, y);
        bannerView->Load({});
        bannerView->Show();
        return true;
    });
}

void AdmobScript::InitBannerTopLeft() {
    // This one has always stood in the top-right corner, like BannerTR.
    MakeBanner(k_MediumRectangle, AdPosition::TopRight);
}
void AdmobScript::InitBannerTopRight() {
    MakeBanner(AdSize::Smart(), AdPosition::TopRight);
}
void AdmobScript::InitBannerTopCenter() {
    const int32_t banner = Prefs::GetInt(PrefKeys::Banner);
    // Mode 1 takes the smart size. Mode 2 takes a fixed one: 320 by 50 on a phone, 468 by 60 on
    // other devices.
    if (banner == 1)
        MakeBanner(AdSize::Smart(), AdPosition::Top);
    else if (banner == 2)
        MakeBanner(IsPhone() ? k_Standard : k_FullBanner, AdPosition::Top);
    // Banners switched off in the meantime: nothing is shown, not even the view hidden before.
}
void AdmobScript::InitBannerBottomLeft() {
    // The vertical offset follows the screen: a height of 1080 puts y at 120, with x fixed at 5.
    MakeBanner(k_MediumRectangle, AdPosition::Custom, 5, engine::Screen::Height() / 9);
}
void AdmobScript::InitBannerBottomRight() {
    MakeBanner(AdSize::Smart(), AdPosition::BottomRight);
}
void AdmobScript::InitBannerBottomCenter() {
    MakeBanner(AdSize::Smart(), AdPosition::Bottom);
}

namespace {
template <void (*Builder)()> void BannerOperation() {
    if (Prefs::GetInt(PrefKeys::Pak) == 1)
        AdmobScript::Hidee();
    // The old view still exists while its successor is created, so the two addresses differ and
    // the comparison below can tell a new view from the old one.
    const engine::services::BannerView* before = AdmobScript::bannerView.get();
    Builder();
    // "PAK" says a banner view of ours is on screen: only a builder that made and showed one
    // (not the top-centre builder with banners switched off, nor one without the network) sets it.
    if (AdmobScript::bannerView && AdmobScript::bannerView.get() != before)
        Prefs::SetInt(PrefKeys::Pak, 1);
}
} // namespace

void AdmobScript::BannerTL() {
    BannerOperation<&AdmobScript::InitBannerTopLeft>();
}
void AdmobScript::BannerTR() {
    BannerOperation<&AdmobScript::InitBannerTopRight>();
}
void AdmobScript::BannerTC() {
    BannerOperation<&AdmobScript::InitBannerTopCenter>();
}
void AdmobScript::BannerBL() {
    BannerOperation<&AdmobScript::InitBannerBottomLeft>();
}
void AdmobScript::BannerBR() {
    BannerOperation<&AdmobScript::InitBannerBottomRight>();
}
void AdmobScript::BannerBC() {
    BannerOperation<&AdmobScript::InitBannerBottomCenter>();
}

engine::services::AdRequest AdmobScript::createAdRequest() const {
    // The rewarded request uses this; the interstitial and banner loads pass an empty request.
    // Gender and birthday are fixed values, while the extra test device comes from the settings.
    return engine::services::AdRequestBuilder()
        .AddTestDevice("SIMULATOR")
        .AddTestDevice(AddIds::Get().AdmobTestDevice)
        .AddKeyword("game")
        .SetGender(engine::services::AdGender::Male)
        .SetBirthday(1985, 1, 1)
        .TagForChildDirectedTreatment(false)
        .AddExtra("color_bg", "9B30FF")
        .Build();
}

void AdmobScript::RequestRewardBasedVideo() {
    Guarded([this] {
        engine::services::AdNetwork* network = engine::services::Ads(networks::AdMob);
        if (!network)
            return false;
        // ShowRewardBasedVideo calls this right after a successful show, when the video may still
        // be up. An ad on screen is kept and loaded again, because replacing it would release it
        // while it plays; in other cases a new one is made.
        if (!reward || !reward->IsShowing())
            reward = network->CreateRewarded(AddIds::Get().AdmobRewardedId);
        reward->Load(createAdRequest());
        return true;
    });
}

void AdmobScript::ShowRewardBasedVideo() {
    if (Guarded([] { return reward && reward->IsLoaded() && reward->Show(); })) {
        ads_detail::LogShown("AdMob rewarded video");
        RequestRewardBasedVideo();
        return;
    }
    // With no video to show, the interstitial and its fallbacks take over; their result is not
    // passed on, as this operation returns nothing.
    showInterstitial();
}

} // namespace game
