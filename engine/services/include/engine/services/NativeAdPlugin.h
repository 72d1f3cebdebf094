#pragma once

#include "engine/services/AdNetwork.h"

#include <functional>
#include <string>

namespace engine::services {

/// The native AdMob plug-in: one shared client with banners kept under instance names, an
/// interstitial, and four event channels that deliver an event name and a message.
class NativeAdPlugin {
public:
    enum class Channel { Banner, Interstitial, RewardedVideo, NativeBanner };
    using Handler = std::function<void(const std::string& eventName, const std::string& message)>;

    /// Event names the plug-in sends on every channel.
    static constexpr const char* k_Loaded = "onAdLoaded";
    static constexpr const char* k_FailedToLoad = "onAdFailedToLoad";
    static constexpr const char* k_Opened = "onAdOpened";
    static constexpr const char* k_Closed = "onAdClosed";

    virtual ~NativeAdPlugin() = default;
    /// Subscribes a handler; handlers of a channel are called in subscription order.
    virtual void Subscribe(Channel channel, Handler handler) = 0;
    virtual void Initialize() = 0;
    /// Shows (loading first) the banner `instanceName`, replacing one of that name.
    /// `position` is relative to the screen; `marginY` shifts it vertically in pixels.
    virtual void ShowBannerRelative(const std::string& unit, AdSize size, AdPosition position, int marginY,
                                    const std::string& instanceName) = 0;
    virtual void RemoveBanner(const std::string& instanceName) = 0;
    virtual bool HasBanner(const std::string& instanceName) const = 0;
    virtual void LoadInterstitial(const std::string& unit) = 0;
    virtual void ShowInterstitial() = 0;
};

} // namespace engine::services
