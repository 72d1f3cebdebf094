/*
 * Runs the game's own promotions and decides when they give way to network banners. MainMenuIH
 * creates the promotion objects on its first frame; when it closes, it requests the top banner and
 * sets "POP" to 1, which opens the fallback sources elsewhere. DOYU arranges the "Ban(Clone)"
 * object to suit the banner mode and replaces it every minute, using "Update" as the mark that
 * arranging is done. NutralBuild switches to the family setting and removes these objects, while
 * InhouseAd fills one card from the settings, opens its store page and stops game time while a
 * panel is up. These parts share state through Prefs keys and find one another by object name.
 */
#include "game/ads/InHouse.h"

#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/io/OpenUrl.h"
#include "engine/io/UrlEscape.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Services.h"
#include "engine/time/Clock.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widgets.h"
#include "game/ads/AddIds.h"
#include "game/ads/AddsCalling.h"
#include "game/ads/AdmobScript.h"
#include "game/core/DeviceType.h"
#include "game/core/GameSettings.h"
#include "game/core/PrefKeys.h"

#include <cstdlib>
#include <string>

namespace game {

// --- named objects ---------------------------------------------------------------------------

engine::GameObject* InHouse::ChildOf(engine::GameObject* object, size_t index) {
    // A null object or an index past the last child gives null, so calls can be nested without a
    // test at each level.
    if (!object || index >= object->GetTransform().ChildCount())
        return nullptr;
    return &object->GetTransform().GetChild(index).GetGameObject();
}

engine::GameObject* InHouse::Find(const char* name) {
    // With no current world the answer is null, the same as for a name that is not there.
    engine::World* world = engine::World::CurrentOrNull();
    return world ? world->Find(name) : nullptr;
}

engine::GameObject* InHouse::BigPanel() {
    // The panel lies three levels down, first child of first child of first child; a gap at one
    // level makes the whole result null.
    return ChildOf(ChildOf(ChildOf(Find("Big(Clone)"), 0), 0), 0);
}

void InHouse::SetBanCanvasOrder(int order) {
    if (engine::GameObject* ban = Find("Ban(Clone)"))
        if (auto* canvas = ban->GetComponent<engine::ui::Canvas>())
            canvas->sortingOrder = order;
}

namespace {
bool IsFirstBuildScene() {
    const auto& build = engine::SceneManager::Current().BuildScenes();
    const engine::Scene* active = engine::SceneManager::Current().ActiveScene();
    // The empty test has to come before front(), which is undefined on an empty list.
    return active && !build.empty() && active->Name() == build.front();
}

void SetActive(engine::GameObject* go, bool active) {
    if (go)
        go->SetActive(active);
}

/// "2" of the menu scene, found with its tiles whether they are shown or not.
engine::GameObject* Tiles() {
    return InHouse::Find("2");
}
} // namespace

// --- MainMenuIH ------------------------------------------------------------------------------

void MainMenuIH::Bind(engine::TypeBuilder<MainMenuIH>&) {}

void MainMenuIH::OnFirstFrame() {
    if (auto* canvas = engine::FindObjectOfType<engine::ui::Canvas>(); canvas && IsFirstBuildScene())
        canvas->sortingOrder = 5;
    engine::Resources& resources = engine::Resources::Current();
    // The panel and banner objects outlive the menu, so coming back to it must not add a second
    // of each (two banner objects would each renew themselves, and the banners with them).
    if (Prefs::GetInt(PrefKeys::IsFamily) == 0) {
        resources.Instantiate("Inhouse_Ads");
        if (!InHouse::Find("Big(Clone)"))
            resources.Instantiate("Big");
        // The tiles shown here are hidden again by banners2 when the menu closes.
        for (size_t i = 0; i < 3; ++i)
            SetActive(InHouse::ChildOf(Tiles(), i), true);
    }
    if (!InHouse::Find("Ban(Clone)"))
        resources.Instantiate("Ban");
    if (Prefs::GetInt(PrefKeys::AmazonAds) == 1)
        resources.Instantiate("AdC");
}

void MainMenuIH::OnDisabled() {
    banners();
    banners2();
}

void MainMenuIH::banners() {
    const int32_t banner = Prefs::GetInt(PrefKeys::Banner);
    // Modes other than 1 and 2 return before Hidee, so a banner already on screen is left as it
    // is.
    if (banner != 1 && banner != 2)
        return;
    const int32_t amazon = Prefs::GetInt(PrefKeys::AmazonAds);
    // The AdMob view comes down first, so that it does not stay under the banner requested next.
    AdmobScript::Hidee();
    if (amazon != 0) {
        if (auto* plugin = engine::services::NativeAds()) {
            try {
                // The name "defaultBanner" ties this banner to the code that removes it later.
                // Mode 1 asks for the smart size, mode 2 for 400 by 70.
                plugin->ShowBannerRelative(AddIds::Get().AdmobBannerId_Amazon,
                                           banner == 1 ? engine::services::AdSize::Smart()
                                                       : engine::services::AdSize{400, 70, false},
                                           engine::services::AdPosition::Top, 0, "defaultBanner");
            } catch (const std::exception& e) {
                // A plug-in error ends in the log, so the closing menu still reaches banners2 and
                // "POP" is still set.
                engine::io::LogError(std::string("Ads Error: ") + e.what());
            }
        }
        return;
    }
    AddsCalling::Top_Banner();
}

void MainMenuIH::banners2() {
    // Set before the family test, so closing the menu opens the fallback sources in family mode
    // too.
    Prefs::SetInt(PrefKeys::Pop, 1);
    if (Prefs::GetInt(PrefKeys::IsFamily) != 0)
        return;
    for (size_t i = 0; i < 3; ++i)
        SetActive(InHouse::ChildOf(Tiles(), i), false);
    SetActive(InHouse::BigPanel(), true);
}

// --- DOYU ------------------------------------------------------------------------------------

void DOYU::Bind(engine::TypeBuilder<DOYU>& t) {
    t.Operation("Timer", &DOYU::Timer);
}

void DOYU::OnFirstFrame() {
    engine::GameObject& go = GetGameObject();
    if (!go.GetTransform().Parent())
        go.GetWorld().SurviveLoads(go);
    if (engine::GameObject* canvasObject = InHouse::Find("Canvas"); canvasObject && IsFirstBuildScene())
        if (auto* canvas = canvasObject->GetComponent<engine::ui::Canvas>())
            canvas->sortingOrder = 5;
    // Other objects can carry this component, but just the banner object starts the renewal. That
    // takes "POP" at 1 and banners switched on when its first frame comes; "Update" goes back to 0
    // so that OnFrame arranges the new copy.
    if (go.GetName() == "Ban(Clone)") {
        if (Prefs::GetInt(PrefKeys::Pop) == 1 && Prefs::GetInt(PrefKeys::Banner) != 0)
            engine::Schedule(this, "Timer", 60.0f);
        Prefs::SetInt(PrefKeys::Update, 0);
    }
}

void DOYU::OnFrame() {
    // Once arranged, nothing is left to do until the next renewal resets the key.
    if (Prefs::GetInt(PrefKeys::Update) != 0)
        return;
    engine::GameObject* ban = InHouse::Find("Ban(Clone)");
    // "Update" stays 0 while the banner object is missing, so the arranging is tried again on the
    // next frame.
    if (!ban)
        return;
    const int32_t banner = Prefs::GetInt(PrefKeys::Banner);
    // Child 0 is the strip and child 1 the panel. Mode 1 drops the panel and scales the strip,
    // mode 2 drops the strip and keeps the panel, and mode 0 keeps both.
    if (banner != 2 && Prefs::GetInt(PrefKeys::Update) == 0) {
        // Without a network banner (mode 0) the panel ad is what the panels show in its place,
        // so only a network banner mode lets it go.
        if (engine::GameObject* panel = InHouse::ChildOf(ban, 1); panel && banner != 0)
            engine::DestroyImmediate(*panel);
        // Removing child 1 above does not shift child 0, so the strip is still found at its index.
        if (engine::GameObject* strip = InHouse::ChildOf(ban, 0)) {
            const bool phone = DeviceTypeChecker::GetDeviceType() == ENUM_Device_Type::Phone;
            strip->GetTransform().SetLocalScale({2.3f, phone ? 0.45f : 0.75f, 1.0f});
        }
        Prefs::SetInt(PrefKeys::Update, 1);
    } else if (banner == 2 && Prefs::GetInt(PrefKeys::Update) == 0) {
        if (engine::GameObject* strip = InHouse::ChildOf(ban, 0))
            engine::DestroyImmediate(*strip);
        Prefs::SetInt(PrefKeys::Update, 1);
    }
    Prefs::SetInt(PrefKeys::Update, 1);
}

void DOYU::Timer() {
    // The new copy's own first frame schedules the next renewal, which keeps the cycle going for
    // as long as banners stay on.
    engine::Resources::Current().Instantiate("Ban");
    // This destroys the object that the method runs on, so nothing after it may touch members;
    // banners is static and needs none. The old copy goes at once, which leaves the new one to be
    // found under the shared name.
    engine::DestroyImmediate(GetGameObject());
    MainMenuIH::banners();
}

// --- DOYU1 -----------------------------------------------------------------------------------

void DOYU1::Bind(engine::TypeBuilder<DOYU1>& t) {
    t.Field("counter", &DOYU1::counter);
}

void DOYU1::OnFirstFrame() {
    if (Prefs::GetInt(PrefKeys::IsFamily) == 1) {
        engine::Destroy(GetGameObject());
        // Leaving here keeps the countdown from starting on an object that is about to go.
        return;
    }
    if (GetGameObject().GetName() == "1")
        SetActive(InHouse::ChildOf(&GetGameObject(), 2), true);
    engine::StartSequence(this, Timer());
}

engine::Sequence DOYU1::Timer() {
    counter = 10;
    // The wait is eleven seconds, not ten: the counter is 0 after the tenth pass, which still
    // satisfies the test, and -1 after the eleventh.
    do {
        co_await engine::Seconds(1.0f);
        --counter;
    } while (counter >= 0);
    if (s_pageRefresh)
        s_pageRefresh();
    // Each round starts its successor as its last step, so two countdowns do not share the one
    // counter member.
    engine::StartSequence(this, Timer());
}

// --- NutralBuild -----------------------------------------------------------------------------

void NutralBuild::Bind(engine::TypeBuilder<NutralBuild>& t) {
    t.Operation("Apply", &NutralBuild::Apply);
}

void NutralBuild::OnFirstFrame() {
    engine::Schedule(this, "Apply", 5.0f);
}

void NutralBuild::Apply() {
    // With these values later menu visits skip "Inhouse_Ads", "Big" and the tiles, and
    // MainMenuIH::banners returns at once. They are set before the objects go, so code that runs
    // from here on already reads the new mode.
    Prefs::SetInt(PrefKeys::IsFamily, 1);
    Prefs::SetInt(PrefKeys::Mgru, 1);
    Prefs::SetInt(PrefKeys::Banner, 0);
    for (const char* name : {"Big(Clone)", "Ban(Clone)", "Inhouse_Ads(Clone)"})
        if (engine::GameObject* go = InHouse::Find(name))
            engine::Destroy(*go);
}

// --- InhouseAd -------------------------------------------------------------------------------

void InhouseAd::Bind(engine::TypeBuilder<InhouseAd>& t) {
    t.Field("kind", &InhouseAd::kind)
        .Field("game", &InhouseAd::game)
        .Operation("Open", &InhouseAd::Open)
        .Operation("Close", &InhouseAd::Close);
}

std::string InhouseAd::StoreLink() const {
    const std::string package = GameSettings::String("inhouse." + std::to_string(game) + ".package");
    // Game 3 reads "inhouse.3.package". Without a package the link is empty, and Open then does
    // nothing instead of opening a store address with no app in it.
    if (package.empty())
        return {};
    // Package ids come from the settings; they are escaped before they enter an address.
    const std::string escaped = engine::io::EscapeUrl(package);
    return Prefs::GetInt(PrefKeys::AmazonAds) == 1 ? GameSettings::String("store.AmazonAppLink") + escaped
                                                   : GameSettings::String("store.PlayAppDetails") + escaped;
}

void InhouseAd::Open() {
    const std::string link = StoreLink();
    if (!link.empty())
        engine::io::OpenUrl(link);
}

void InhouseAd::Close() {
    GetGameObject().SetActive(false);
}

void InhouseAd::OnCreated() {
    Build();
}

void InhouseAd::Build() {
    // The layout is the resource's; the game it promotes, its texts and colour are the settings'.
    const std::string prefix = "inhouse." + std::to_string(game) + ".";
    const std::string title = GameSettings::String(prefix + "title", "Velmora");
    const std::string tagline = GameSettings::String(prefix + "tagline");
    const std::string colour = GameSettings::String(prefix + "colour");
    engine::Transform& root = GetTransform();
    // A card without this child, or with a child that has no Text, is passed over; the tagline,
    // initial and icon below are treated the same way.
    if (engine::Transform* t = root.Find("Card/Title");
        t && t->GetGameObject().GetComponent<engine::ui::Text>())
        t->GetGameObject().GetComponent<engine::ui::Text>()->text = title;
    if (engine::Transform* t = root.Find("Card/Tagline");
        t && t->GetGameObject().GetComponent<engine::ui::Text>())
        t->GetGameObject().GetComponent<engine::ui::Text>()->text = tagline;
    if (engine::Transform* t = root.Find("Card/Initial");
        t && t->GetGameObject().GetComponent<engine::ui::Text>())
        t->GetGameObject().GetComponent<engine::ui::Text>()->text = title.substr(0, 1);
    if (engine::Transform* t = root.Find("Card/Icon"); t && !colour.empty())
        if (auto* image = t->GetGameObject().GetComponent<engine::ui::Image>()) {
            // The colour is read as hexadecimal RRGGBB: "FF8000" gives red 1.0, green 128 / 255 or
            // about 0.5, and blue 0. A leading "#" would stop strtoul at once and give black.
            const unsigned long rgb = std::strtoul(colour.c_str(), nullptr, 16);
            image->color = engine::math::Color{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                                               static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                                               static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
        }
}

void InhouseAd::OnEnabled() {
    // A full-screen panel holds the game while it is up, as the networks' ads do.
    if (kind != InhouseAdKind::Panel || m_paused)
        return;
    // Saved before the scale is set to zero. The m_paused test above keeps a second enabling from
    // saving that zero as the speed to return to.
    m_pausedScale = engine::Time::TimeScale();
    m_paused = true;
    engine::Time::SetTimeScale(0.0f);
}

void InhouseAd::OnDisabled() {
    if (!m_paused)
        return;
    m_paused = false;
    // The old speed comes back just when time is still stopped. If the panel opened at 1.0 and
    // other code has since set 0.5, the 0.5 stays.
    if (engine::Time::TimeScale() == 0.0f)
        engine::Time::SetTimeScale(m_pausedScale);
}

} // namespace game
