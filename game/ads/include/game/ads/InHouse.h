#pragma once

#include "engine/reflect/TypeBuilder.h"
#include "engine/time/Sequence.h"

#include <functional>
#include <string>
#include <utility>

namespace engine {
class GameObject;
}

namespace game {

/// The main menu's in-house ads: makes the in-house objects when the menu opens, and when it
/// closes restores the banner, marks the menu as left ("POP" = 1) and shows the full-screen panel.
class MainMenuIH : public engine::Behaviour {
public:
    /// The banner restore.
    static void banners();
    /// Marks the menu as left and shows the in-house full-screen panel.
    static void banners2();

    static void Bind(engine::TypeBuilder<MainMenuIH>& t);

protected:
    void OnFirstFrame() override;
    void OnDisabled() override;
};

/// The in-house banner object: arranges its children once and, on "Ban(Clone)", renews itself
/// every 60 seconds while "POP" is 1 and banners are on.
class DOYU : public engine::Behaviour {
public:
    /// Replaces this object by a new one from "Ban" and restores the banner.
    void Timer();

    static void Bind(engine::TypeBuilder<DOYU>& t);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};

/// An in-house tile: removes itself in the family build; from its first frame on, refreshes the
/// more-apps page every 11 s while one is loaded.
class DOYU1 : public engine::Behaviour {
public:
    int counter = 0; ///< seconds left in the refresh cycle
    engine::Sequence Timer();

    /// How the cycle refreshes the loaded more-apps page (set by the page's module, which this one
    /// cannot name); with none set, or no page loaded, the cycle refreshes nothing.
    static void SetPageRefresh(std::function<void()> refresh) { s_pageRefresh = std::move(refresh); }

    static void Bind(engine::TypeBuilder<DOYU1>& t);

protected:
    void OnFirstFrame() override;

private:
    static inline std::function<void()> s_pageRefresh;
};

/// The neutral (family) configuration: no in-house promotion, no banner, no rating prompt.
class NutralBuild : public engine::Behaviour {
public:
    void Apply();

    static void Bind(engine::TypeBuilder<NutralBuild>& t);

protected:
    void OnFirstFrame() override;
    void OnDisabled() override { Apply(); }
};

enum class InhouseAdKind { Panel = 0, Strip = 1, Tile = 2 };

/// One in-house advertisement for another of the maker's games, drawn by code when created: a
/// full-screen panel (with a close button), a banner strip or a menu tile. Its game comes from
/// the settings `inhouse.N.title`, `inhouse.N.package` and `inhouse.N.colour` (N = `game`); a tap
/// on it opens that game's store page through the URL opener. A shown panel pauses game time
/// until it is closed.
class InhouseAd : public engine::Behaviour {
public:
    InhouseAdKind kind = InhouseAdKind::Panel;
    int game = 0;

    /// The store page of the promoted game, or empty when the settings give no package id.
    std::string StoreLink() const;
    /// Opens the store page.
    void Open();
    /// Closes a panel (deactivates its object).
    void Close();

    static void Bind(engine::TypeBuilder<InhouseAd>& t);

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    void Build();
    bool m_paused = false;
    float m_pausedScale = 1.0f;
};

/// The named objects of the in-house ads.
namespace InHouse {
/// Child `index` of `object` as it stands now, or null.
engine::GameObject* ChildOf(engine::GameObject* object, size_t index);
/// "Ban(Clone)", "Big(Clone)", "2" (active objects only), or null.
engine::GameObject* Find(const char* name);
/// The full-screen panel of "Big(Clone)" (child path 0, 0, 0), or null.
engine::GameObject* BigPanel();
/// Sets the sorting order of the canvas on "Ban(Clone)" when it exists.
void SetBanCanvasOrder(int order);
} // namespace InHouse

} // namespace game
