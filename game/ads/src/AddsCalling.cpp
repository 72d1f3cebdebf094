#include "game/ads/AddsCalling.h"

#include "engine/io/OpenUrl.h"
#include "engine/io/UrlEscape.h"
#include "game/analytics/GoogleAnalytics.h"
#include "game/core/GameSettings.h"
#include "game/core/PrefKeys.h"

#include <string>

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

namespace game {

bool AddsCalling::Show_Rating() {
    // The package id comes from the settings; it is escaped before it enters the address.
    const std::string package = engine::io::EscapeUrl(GameSettings::String("ids.Package"));
    const std::string address = Prefs::GetInt(PrefKeys::AmazonAds) == 1
                                    ? GameSettings::String("store.AmazonAppLink") + package
                                    : GameSettings::String("store.PlayAppDetails") + package;
    const bool opened = engine::io::OpenUrl(address).Ok();
    if (GoogleAnalytics* analytics = GoogleAnalytics::Instance())
        analytics->LogScreen("RU");
    return opened;
}

bool AddsCalling::More_Games() {
    if (Prefs::GetInt(PrefKeys::AmazonAds) != 0)
        return Show_Rating();
    switch (Prefs::GetInt(PrefKeys::IsFamily)) {
    case 0:
        return engine::io::OpenUrl(GameSettings::String("ids.MoreGamesURL")).Ok();
    case 1:
        return Show_Rating();
    default:
        return true;
    }
}

} // namespace game
