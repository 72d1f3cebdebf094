#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/core/Singletons.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace game {

/// The account identifiers and product settings the ad, analytics and store code reads, with a
/// Play half and an Amazon half (chosen by the preference "AmazonAds"). Every value comes from
/// the settings (`ids.NAME`, placeholders in the shipped settings file), read when asked; none is
/// written by the game. The signing key stores are not here: their passwords and paths belong
/// to the packaging step, never to the game's data.
class AddIds {
public:
    std::string AdmobBannerId;              ///< AdMob unit of every AdMob banner
    std::string AdmobInterstitialId;        ///< AdMob interstitial unit, Play build
    std::string AdmobNativeBannerId;        ///< panel banner unit of the native plug-in
    std::string FBBanner;                   ///< Audience Network banner placement
    std::string FBInit;                     ///< Audience Network interstitial placement
    std::string FBRv;                       ///< Audience Network rewarded-video placement
    std::string propertyID;                 ///< analytics property, Play build
    std::string Appkey;                     ///< ironSource app key
    std::string MoreGamesURL;               ///< store page of all the maker's apps
    std::string AppName;                    ///< product title
    std::string Package;                    ///< package id
    std::string Version;                    ///< version name
    int32_t Bundle = 2;                     ///< version code, Play build
    std::string AdmobBannerId_Amazon;       ///< AdMob banner unit of the Amazon build (native plug-in)
    std::string AdmobInterstitialId_Amazon; ///< AdMob interstitial unit, Amazon build
    std::string AppID;                      ///< app id at a further network (nothing reads it)
    std::string InterstitialZoneID;         ///< zone id at that network (nothing reads it)
    std::string ChartbostApp;               ///< Chartboost app id (nothing reads it)
    std::string ChartboostSig;              ///< Chartboost app signature (nothing reads it)
    std::string AmazonPropertyID;           ///< analytics property, Amazon build
    std::string AAppName;                   ///< product title, Amazon build
    std::string APackage;                   ///< package id, Amazon build
    std::string AVersion;                   ///< version name, Amazon build
    int32_t ABundle = 2;                    ///< version code, Amazon build
    std::string nutralbuild;                ///< names the neutral build; holds no value

    // Further account settings the ad code needs beside the table.
    std::string AppLovinSdkKey;   ///< AppLovin SDK key
    std::string AdmobTestDevice;  ///< the physical test device of the AdMob request
    std::string AdmobRewardedId;  ///< the AdMob rewarded-video unit (the network's test unit)
    std::string PrivacyPolicyURL; ///< the privacy-policy document

    /// The table as the current settings give it.
    static AddIds Get();
};

/// The settings asset "AddsDataSetting" that names the ads bootstrap template.
class AddData {
public:
    std::string AddsPrefab; ///< resource name of the ads bootstrap template

    /// The loaded asset; loads "AddsDataSetting" from the resources while nothing is cached, and
    /// keeps it only when it is an AddData asset (so a missing one is looked for again next time).
    static const AddData* Instance();
    /// Forgets the cached asset (a new run, a test).
    static void Reset();
};

/// The two lists of app ids the more-apps page fills and consults.
class BundleIdList : public engine::Behaviour {
public:
    /// The last one created.
    static BundleIdList* instance() { return s_instance.Get(); }

    std::vector<std::string> urls;          ///< package ids already picked for display this run
    std::vector<std::string> onlyOnDisplay; ///< package ids on display now

    static void Bind(engine::TypeBuilder<BundleIdList>& t);

protected:
    void OnCreated() override { s_instance.Record(this); }

private:
    static inline LastInstance<BundleIdList> s_instance;
};

} // namespace game
