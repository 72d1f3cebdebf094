/*
 * Registers the ad components and the InhouseAdKind values with the engine's reflection, each
 * under a text name that matches its C++ name.
 */
#include "game/ads/AdsTypes.h"

#include "engine/reflect/TypeInfo.h"
#include "game/ads/AddIds.h"
#include "game/ads/AddsCalling.h"
#include "game/ads/AdmobScript.h"
#include "game/ads/AudienceNetwork.h"
#include "game/ads/BannerRules.h"
#include "game/ads/InHouse.h"
#include "game/ads/TestScreens.h"

namespace game {

// Must run before anything looks up one of these types by name, since a type is unknown to the
// registry until its line here has run. A new ad component needs its own line too.
void RegisterAdsTypes() {
    engine::EnumNames<InhouseAdKind>::Set(
        "InhouseAdKind",
        {{"Panel", InhouseAdKind::Panel}, {"Strip", InhouseAdKind::Strip}, {"Tile", InhouseAdKind::Tile}});
    // The text is the lookup key and follows the class's exact spelling, odd ones such as
    // "disapleit" and "DOYU1" included. Changing only the text would break whatever still refers
    // to the old name. Each component is registered with Behaviour as its base.
    engine::RegisterType<Adds, engine::Behaviour>("Adds");
    engine::RegisterType<TestNotifications, engine::Behaviour>("TestNotifications");
    engine::RegisterType<BundleIdList, engine::Behaviour>("BundleIdList");
    engine::RegisterType<AdmobScript, engine::Behaviour>("AdmobScript");
    engine::RegisterType<InterstitialAdTest, engine::Behaviour>("InterstitialAdTest");
    engine::RegisterType<RewardedVideoAdTest, engine::Behaviour>("RewardedVideoAdTest");
    engine::RegisterType<AdViewTest, engine::Behaviour>("AdViewTest");
    engine::RegisterType<AdmobNative, engine::Behaviour>("AdmobNative");
    engine::RegisterType<MainMenuIH, engine::Behaviour>("MainMenuIH");
    engine::RegisterType<DOYU, engine::Behaviour>("DOYU");
    engine::RegisterType<DOYU1, engine::Behaviour>("DOYU1");
    engine::RegisterType<NutralBuild, engine::Behaviour>("NutralBuild");
    engine::RegisterType<InhouseAd, engine::Behaviour>("InhouseAd");
    engine::RegisterType<HideBanner, engine::Behaviour>("HideBanner");
    engine::RegisterType<disapleit, engine::Behaviour>("disapleit");
    engine::RegisterType<NativeAdsController, engine::Behaviour>("NativeAdsController");
    engine::RegisterType<admobdemo, engine::Behaviour>("admobdemo");
    engine::RegisterType<ShowGameAds, engine::Behaviour>("ShowGameAds");
    engine::RegisterType<ShowIndieAds, engine::Behaviour>("ShowIndieAds");
}

} // namespace game
