#pragma once

namespace game {

/// Entry points of the ad layer that game code calls.
class AddsCalling {
public:
    /// Shows a full-screen ad through the interstitial waterfall. Returns false when the call
    /// failed (the ad layer is missing or broken); callers guard it and log the failure.
    static bool Show_Ads();
    /// Shows the interstitial of the Amazon build when one is loaded. False on failure.
    static bool Amazon_Show_Ads();
};

} // namespace game
