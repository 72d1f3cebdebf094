#pragma once

namespace game {

/// What the hub asks of the ad layer. The ad layer installs its implementation when the game's
/// types are registered; the hub never includes the ad layer itself, and with nothing installed
/// every request reports that it could not run.
class IAdsHub {
public:
    virtual ~IAdsHub() = default;
    /// Requests a full-screen ad through the interstitial waterfall. False when the ad layer
    /// could not run the request at all; a request that ends with nothing to show is not a
    /// failure. May throw when the ad layer breaks; the hub's wrapper catches.
    virtual bool ShowInterstitial() = 0;
};

namespace AdsHub {
/// The installed ad layer, or null.
IAdsHub* Get();
/// Installs (or, with null, removes) the ad layer. The caller keeps ownership.
void Set(IAdsHub* ads);
} // namespace AdsHub

} // namespace game
