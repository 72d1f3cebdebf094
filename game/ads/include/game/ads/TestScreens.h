#pragma once

#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/ImmediateScreen.h"

namespace game {

/// The developer ad test screen: picks one of its two panels; draws only in the scene "Test".
class admobdemo : public engine::ui::ImmediateScreen {
public:
    engine::Ref<engine::GameObject> ShowGameAds;
    engine::Ref<engine::GameObject> ShowIndieAds;

    void OnGui() override;
    /// The two buttons' actions (also bindable, so runs without drawing can reach them).
    void ShowGame();
    void ShowIndie();

    static void Bind(engine::TypeBuilder<admobdemo>& t);
};

/// Test panel: the game's own ad entry points.
class ShowGameAds : public engine::ui::ImmediateScreen {
public:
    void OnGui() override;
    void LoadNativeScene();
    // The same entry points for retained buttons and scripted taps (runs that draw nothing).
    void ShowAds();
    void ShowRewardedAds();
    void ShowAmazonAds();
    void TopBanner();
    void PanelBanner();
    void RemoveBanner();
    /// Opens the gameplay scene, to see ads over a level.
    void PlayLevel();

    static void Bind(engine::TypeBuilder<ShowGameAds>& t);
};

/// Test panel: each network on its own.
class ShowIndieAds : public engine::ui::ImmediateScreen {
public:
    void OnGui() override;
    void ShowApplovin();
    void ShowBanners();
    void ShowIronSource();
    /// Asks ironSource to load an interstitial.
    void Load();

    static void Bind(engine::TypeBuilder<ShowIndieAds>& t);
};

} // namespace game
