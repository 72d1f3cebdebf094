/*
 * Fills a set of ad ids and product details from the game's settings, and loads the optional
 * AddData record from the resources. Get builds a fresh AddIds at each call and keeps nothing
 * between calls. AddData::Instance instead caches its record in one file-wide optional, which
 * lasts until Reset empties it.
 */
#include "game/ads/AddIds.h"

#include "engine/runtime/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "game/core/GameSettings.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace game {

AddIds AddIds::Get() {
    using GameSettings::Int;
    using GameSettings::String;
    AddIds ids;
    ids.AdmobBannerId = String("ids.AdmobBannerId");
    ids.AdmobInterstitialId = String("ids.AdmobInterstitialId");
    ids.AdmobNativeBannerId = String("ids.AdmobNativeBannerId");
    ids.FBBanner = String("ids.FBBanner");
    ids.FBInit = String("ids.FBInit");
    ids.FBRv = String("ids.FBRv");
    ids.propertyID = String("ids.propertyID");
    ids.Appkey = String("ids.Appkey");
    ids.MoreGamesURL = String("ids.MoreGamesURL");
    ids.AppName = String("ids.AppName", ProductDefaults::k_AppName);
    ids.Package = String("ids.Package");
    ids.Version = String("ids.Version", ProductDefaults::k_Version);
    ids.Bundle = Int("ids.Bundle", ProductDefaults::k_Bundle);
    ids.AdmobBannerId_Amazon = String("ids.AdmobBannerId_Amazon");
    // The ordinary interstitial id stands in when no Amazon one is set, so AdmobInterstitialId has
    // to be read before this line. APackage leans on Package in the same way.
    ids.AdmobInterstitialId_Amazon = String("ids.AdmobInterstitialId_Amazon", ids.AdmobInterstitialId);
    ids.AppID = String("ids.AppID");
    ids.InterstitialZoneID = String("ids.InterstitialZoneID");
    ids.ChartbostApp = String("ids.ChartbostApp");
    ids.ChartboostSig = String("ids.ChartboostSig");
    ids.AmazonPropertyID = String("ids.AmazonPropertyID");
    ids.AAppName = String("ids.AAppName", ProductDefaults::k_AppName);
    ids.APackage = String("ids.APackage", ids.Package);
    ids.AVersion = String("ids.AVersion", ProductDefaults::k_Version);
    ids.ABundle = Int("ids.ABundle", ProductDefaults::k_Bundle);
    ids.nutralbuild = String("ids.nutralbuild");
    ids.AppLovinSdkKey = String("ids.AppLovinSdkKey");
    ids.AdmobTestDevice = String("ids.AdmobTestDevice");
    ids.AdmobRewardedId = String("ids.AdmobRewardedId");
    ids.PrivacyPolicyURL = String("urls.PrivacyPolicy");
    return ids;
}

namespace {
std::optional<AddData> g_addData;
}

const AddData* AddData::Instance() {
    // A load that fails leaves the optional empty, so the next call tries again. Once a record is
    // stored, later calls skip the resources.
    if (!g_addData) {
        engine::Resources* resources =
            engine::Runtime::CurrentOrNull() ? &engine::Resources::Current() : nullptr;
        const auto json = resources ? resources->Load("AddsDataSetting") : nullptr;
        // The object check comes before value(), which throws on JSON that is not an object. A
        // resource whose "asset" is not "AddData" counts as absent.
        if (json && json->is_object() && json->value("asset", std::string()) == "AddData") {
            AddData data;
            const auto fields = json->find("fields");
            if (fields != json->end() && fields->is_object())
                data.AddsPrefab = fields->value("AddsPrefab", std::string());
            g_addData = data;
        }
    }
    // The pointer leads into the optional, so Reset ends its life; ask again rather than keep it.
    return g_addData ? &*g_addData : nullptr;
}

void AddData::Reset() {
    g_addData.reset();
}

void BundleIdList::Bind(engine::TypeBuilder<BundleIdList>& t) {
    t.Field("urls", &BundleIdList::urls).Field("onlyOnDisplay", &BundleIdList::onlyOnDisplay);
}

} // namespace game
