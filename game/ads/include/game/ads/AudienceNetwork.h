#pragma once

#include "engine/reflect/TypeBuilder.h"
#include "engine/services/AdNetwork.h"
#include "engine/services/NativeAdPlugin.h"
#include "game/core/Singletons.h"

#include <memory>
#include <string>

namespace game {

/// The Audience Network interstitial holder: the waterfall's first stage.
class InterstitialAdTest : public engine::Behaviour {
public:
    static InterstitialAdTest* instance() { return s_instance.Get(); }

    std::unique_ptr<engine::services::FullScreenAd> interstitialAd; ///< loaded last
    bool isLoaded = false; ///< set by the load callback, cleared when shown

    void LoadInterstitial();
    /// The first stage of the waterfall; true when some source showed an ad.
    bool ShowInterstitial();
    void NextScene();

    static void Bind(engine::TypeBuilder<InterstitialAdTest>& t);

protected:
    void OnFirstFrame() override;
    void OnDestroyed() override;

private:
    static inline LastInstance<InterstitialAdTest> s_instance;
};

/// The Audience Network rewarded-video holder.
class RewardedVideoAdTest : public engine::Behaviour {
public:
    static RewardedVideoAdTest* instance() { return s_instance.Get(); }

    std::unique_ptr<engine::services::FullScreenAd> rewardedVideoAd;
    bool isLoaded = false;

    void LoadRewardedVideo();
    bool ShowRewardedVideo();
    void NextScene();

    static void Bind(engine::TypeBuilder<RewardedVideoAdTest>& t);

protected:
    void OnFirstFrame() override;
    void OnDestroyed() override;

private:
    static inline LastInstance<RewardedVideoAdTest> s_instance;
};

enum class AdPosition { CUSTOM = 0, TOP = 1, BOTTOM = 2 };
enum class DeviceOrientation { Landscape = 0, Portrait = 1 };

/// The Audience Network banner holder; lives for the whole run.
class AdViewTest : public engine::Behaviour {
public:
    static AdViewTest* instance() { return s_instance.Get(); }

    std::unique_ptr<engine::services::BannerView> adView; ///< made last
    AdPosition currentAdViewPosition = AdPosition::TOP;
    DeviceOrientation currentDeviceOrientation = DeviceOrientation::Landscape;

    void ShowBannerTop();
    void ShowBannerBottom();
    /// Hides every banner (AdMob, ironSource, the in-house strip, this view).
    void Hidee();
    /// Custom to top, top to bottom, bottom to custom.
    void ChangePosition();
    void setAdViewPosition(AdPosition position);
    void NextScene();

    static void Bind(engine::TypeBuilder<AdViewTest>& t);

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    static DeviceOrientation Orientation();
    static inline LastInstance<AdViewTest> s_instance;
};

/// Starts the native AdMob plug-in (the Amazon build's banners) and reacts to its events.
class AdmobNative : public engine::Behaviour {
public:
    engine::services::NativeAdPlugin* ad = nullptr; ///< the plug-in's shared client
    std::string appID, bannerID, interstitialID, videoID, nativeBannerID;

    void initAdmob();

    static void Bind(engine::TypeBuilder<AdmobNative>& t);

protected:
    void OnFirstFrame() override { initAdmob(); }
};

} // namespace game
