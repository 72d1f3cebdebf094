#pragma once

#include "engine/reflect/TypeBuilder.h"
#include "engine/services/AdNetwork.h"
#include "game/core/Singletons.h"

#include <memory>

namespace game {

/// Holder of the AdMob client objects: the interstitial of the waterfall's second stage (and the
/// only full-screen ad of the Amazon build), the banner views, the rewarded video. One per run.
class AdmobScript : public engine::Behaviour {
public:
    static AdmobScript* instance() { return s_instance.Recorded(); }

    static inline std::unique_ptr<engine::services::BannerView> bannerView;     ///< made last
    static inline std::unique_ptr<engine::services::FullScreenAd> interstitial; ///< requested last
    static inline std::unique_ptr<engine::services::FullScreenAd> reward;       ///< rewarded video

    void RequestInterstitial();
    void initAdmob() { RequestInterstitial(); }
    /// The AdMob stage of the waterfall and the fallbacks after it; true when something showed.
    bool showInterstitial();
    /// Shows the interstitial if loaded and requests the next; otherwise nothing.
    bool showInterstitial_Amazon();
    /// Asks ironSource to load an interstitial.
    void Load();

    static void BannerTL();
    static void BannerTR();
    static void BannerTC();
    static void BannerBL();
    static void BannerBR();
    static void BannerBC();
    static void InitBannerTopLeft();
    static void InitBannerTopRight();
    static void InitBannerTopCenter();
    static void InitBannerBottomLeft();
    static void InitBannerBottomRight();
    static void InitBannerBottomCenter();
    /// Hides the shown AdMob banner ("PAK" 1 only).
    static void Hidee();

    engine::services::AdRequest createAdRequest() const;
    void RequestRewardBasedVideo();
    void ShowRewardBasedVideo();

    static void Bind(engine::TypeBuilder<AdmobScript>& t);

protected:
    void OnCreated() override;
    void OnFirstFrame() override;

private:
    static void MakeBanner(engine::services::AdSize size, engine::services::AdPosition position, int x = 0,
                           int y = 0);
    static inline SurvivingInstance<AdmobScript> s_instance;
};

} // namespace game
