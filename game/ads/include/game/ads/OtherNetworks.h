#pragma once

#include <string>

namespace game {

/// The ironSource client as the waterfall uses it: one interstitial, one rewarded video that
/// loads itself, one banner. Calls on a missing client do nothing; a client's failure is thrown
/// to the caller (the waterfall catches per source).
class IronSource {
public:
    static void Init(const std::string& appKey);
    static void LoadInterstitial();
    static bool IsInterstitialReady();
    static void ShowInterstitial();
    static bool IsRewardedVideoAvailable();
    static void ShowRewardedVideo();
    /// A standard 320 by 50 banner at the top, shown when loaded.
    static void LoadBanner();
    static void DisplayBanner();
    static void HideBanner();
};

/// The AppLovin client: a preloaded ordinary interstitial and an incentivised interstitial.
class AppLovin {
public:
    static void SetSdkKey(const std::string& key);
    static void InitializeSdk();
    /// `zone` empty: no zone.
    static void PreloadInterstitial(const std::string& zone = {});
    static bool HasPreloadedInterstitial();
    static void ShowInterstitial();
    static void LoadIncentInterstitial(const std::string& zone = {});
    static bool IsIncentReady();
    static void ShowIncentInterstitial();
};

} // namespace game
