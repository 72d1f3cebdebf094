#include "game/ads/BannerRules.h"

#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Services.h"
#include "engine/time/Sequence.h"
#include "game/ads/AddsCalling.h"
#include "game/ads/InHouse.h"
#include "game/core/PrefKeys.h"

namespace game {

namespace {
void SetActive(engine::GameObject* go, bool active) {
    if (go)
        go->SetActive(active);
}
void RemovePluginBanner() {
    if (auto* plugin = engine::services::NativeAds())
        plugin->RemoveBanner("defaultBanner");
}
} // namespace

// --- HideBanner ------------------------------------------------------------------------------

void HideBanner::Bind(engine::TypeBuilder<HideBanner>&) {}

// A screen is opened and closed many times over one life, so the clearing belongs to each
// opening: a reopened screen clears the banners the last closing brought back, and the banner
// object the last closing made is destroyed before the next closing makes another.
void HideBanner::OnEnabled() {
    const int32_t amazon = Prefs::GetInt(PrefKeys::AmazonAds);
    if (amazon == 0)
        AddsCalling::HideEveryBanner();
    else if (amazon == 1)
        RemovePluginBanner();
    if (engine::GameObject* ban = InHouse::Find("Ban(Clone)"))
        engine::Destroy(*ban);
}

void HideBanner::OnDisabled() {
    // Closing with the whole game there is nothing to restore.
    engine::Resources* resources = engine::Resources::CurrentOrNull();
    if (!resources)
        return;
    // A screen usually closes with its scene: the new banner object must not be made inside the
    // scene that is going away, so it joins the objects that outlive loads at once.
    if (engine::GameObject* ban = resources->Instantiate("Ban"))
        ban->GetWorld().SurviveLoads(*ban);
    // The main menu the player has not yet left shows no network banner: the top banner first
    // goes up when the player leaves it, and the menu's own closing requests it then.
    const MainMenuIH* menu = engine::FindObjectOfType<MainMenuIH>();
    if (menu && menu->IsActiveAndEnabled() && Prefs::GetInt(PrefKeys::Pop) != 1)
        return;
    MainMenuIH::banners();
}

// --- disapleit -------------------------------------------------------------------------------

void disapleit::Bind(engine::TypeBuilder<disapleit>& t) {
    t.Operation("disable", &disapleit::disable);
}

void disapleit::OnFirstFrame() {
    if (Prefs::GetInt(PrefKeys::Disapleit) != 0)
        return;
    InHouse::SetBanCanvasOrder(-10);
    // The string must match the operation name registered in Bind.
    engine::Schedule(this, "disable", 1.0f);
    Prefs::SetInt(PrefKeys::Disapleit, 1);
}

void disapleit::disable() {
    InHouse::SetBanCanvasOrder(2);
    // Climbs three levels, to the parent's parent's parent. With fewer ancestors the pointer ends
    // as null and nothing is hidden.
    engine::Transform* t = GetTransform().Parent();
    t = t ? t->Parent() : nullptr;
    t = t ? t->Parent() : nullptr;
    if (t)
        t->GetGameObject().SetActive(false);
}

// --- NativeAdsController ---------------------------------------------------------------------

void NativeAdsController::Bind(engine::TypeBuilder<NativeAdsController>& t) {
    t.Operation("NextScene", &NativeAdsController::NextScene);
}

// IsFamily 0 picks tiles by Banner: 0 shows children 0 and 1, any other value shows child 2.
// IsFamily 1 asks for a network banner instead.
void NativeAdsController::OnEnabled() {
    if (Prefs::GetInt(PrefKeys::Pop) == 1 && Prefs::GetInt(PrefKeys::Banner) == 0) {
        InHouse::SetBanCanvasOrder(2);
        SetActive(InHouse::ChildOf(InHouse::Find("Ban(Clone)"), 1), true);
    }
    const int32_t family = Prefs::GetInt(PrefKeys::IsFamily);
    engine::GameObject* tiles = InHouse::Find("2");
    if (family == 0) {
        if (Prefs::GetInt(PrefKeys::Banner) == 0) {
            SetActive(InHouse::ChildOf(tiles, 0), true);
            SetActive(InHouse::ChildOf(tiles, 1), true);
        } else {
            SetActive(InHouse::ChildOf(tiles, 2), true);
        }
    } else if (family == 1) {
        AddsCalling::Pannels_Banner();
    }
}

// The keys are read afresh, so this undoes OnEnabled exactly only while Pop, Banner and IsFamily
// keep their values in between.
void NativeAdsController::OnDisabled() {
    if (Prefs::GetInt(PrefKeys::Pop) == 1 && Prefs::GetInt(PrefKeys::Banner) == 0) {
        InHouse::SetBanCanvasOrder(-10);
        SetActive(InHouse::ChildOf(InHouse::Find("Ban(Clone)"), 1), false);
    }
    const int32_t family = Prefs::GetInt(PrefKeys::IsFamily);
    engine::GameObject* tiles = InHouse::Find("2");
    if (family == 0) {
        if (Prefs::GetInt(PrefKeys::Banner) == 0) {
            SetActive(InHouse::ChildOf(tiles, 0), false);
            SetActive(InHouse::ChildOf(tiles, 1), false);
        } else {
            SetActive(InHouse::ChildOf(tiles, 2), false);
        }
    } else if (family == 1) {
        RemovePluginBanner();
    }
}

void NativeAdsController::NextScene() {
    engine::SceneManager::Current().LoadScene("Test");
}

} // namespace game
