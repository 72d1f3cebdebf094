#pragma once

namespace game {

/// Entry points of the ad layer that game code calls. Each returns false when the call failed
/// (the ad layer is missing or broken); callers guard them and log the failure.
class AddsCalling {
public:
    /// Shows a full-screen ad through the interstitial waterfall.
    static bool Show_Ads();
    /// Shows the interstitial of the Amazon build when one is loaded.
    static bool Amazon_Show_Ads();
    /// Opens this app's store page and sends the screen hit "RU".
    static bool Show_Rating();
    /// Opens the store page of the maker's other apps, or this app's page in the Amazon and
    /// family builds.
    static bool More_Games();
};

} // namespace game
