#include "game/ads/AddsCalling.h"

#include "game/core/PrefKeys.h"

namespace game {

bool AddsCalling::Amazon_Show_Ads() {
    // The Amazon build shows the AdMob interstitial of its AdMob component; without that
    // component in the loaded scenes the call cannot go on.
    return false;
}

bool AddsCalling::Show_Ads() {
    if (Prefs::GetInt(PrefKeys::AmazonAds) != 0)
        return Amazon_Show_Ads();
    const int32_t showAds = Prefs::GetInt(PrefKeys::ShowAds);
    if (showAds != 0 && showAds != 1)
        return true;
    // The waterfall starts at the Audience Network interstitial holder of the start-up scenes;
    // with no holder loaded there is nothing to ask, which the callers' guards report.
    return false;
}

} // namespace game
