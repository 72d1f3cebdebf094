#include "game/autopilot/CampaignAutopilot.h"

#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/Widgets.h"
#include "game/core/PrefKeys.h"

namespace game {

namespace {
constexpr int k_Levels = 10;
/// A person looks at a new screen for a moment before tapping on.
constexpr double k_Look = 1.0;
/// Time between two taps on the level page's arrows.
constexpr double k_PageStep = 0.5;
/// Full-screen ads: the in-house panel (made from its resource when the networks have none to
/// show) and a network's test ad on the desktop.
/// The full-screen ads: the in-house one by its panel's path, the test creative by its canvas root.
constexpr const char* k_FullScreenAds[] = {"Big(Clone)/Root/Layer/Panel", "TestAd"};
constexpr const char* k_TestCreative = "TestAd";

void Say(const std::string& decision) {
    engine::io::LogInfo("Autopilot: " + decision);
}

engine::GameObject* Find(const std::string& path) {
    engine::World* world = engine::World::CurrentOrNull();
    return world ? world->Find(path) : nullptr;
}

bool Selectable(const std::string& path) {
    const engine::GameObject* go = Find(path);
    const auto* button = go ? go->GetComponent<engine::ui::Button>() : nullptr;
    return button && go->ActiveInHierarchy() && button->IsInteractable();
}

std::string LevelPath(int index) {
    return "Canvas/Levels/Level" + std::to_string(index);
}

/// The level number a person reads (the stored level index plus one).
std::string LevelNumber() {
    return std::to_string(Prefs::GetInt(PrefKeys::Activity) + 1);
}
} // namespace

bool CampaignAutopilot::Pause(double now, double seconds) {
    if (m_since < 0.0)
        m_since = now;
    return now - m_since < seconds;
}

bool CampaignAutopilot::Use(const std::string& path, const std::string& what) {
    const auto means = m_hands.Use(path);
    if (means && !what.empty())
        Say(what + *means);
    return means.has_value();
}

bool CampaignAutopilot::Feed(engine::input::Input& input, engine::input::TouchControls& controls,
                             double now) {
    m_hands.Feed(input, controls, now);
    m_sceneChanged = false;
    engine::World* world = engine::World::CurrentOrNull();
    if (!world)
        return true;

    // A new scene (the island loaded on top of a level is not one): every screen's tap is fresh.
    const engine::Scene& scene = world->ActiveScene();
    if (scene.Handle() != m_sceneHandle && scene.Name() != "Environment") {
        m_sceneHandle = scene.Handle();
        m_sceneChanged = true;
        m_since = -1.0;
        m_tapped = m_skipped = m_pagedBack = false;
        if (m_mode == Mode::Unknown) {
            m_mode = Find("ActivityManager") ? Mode::OneLevel : Mode::Campaign;
            Say(m_mode == Mode::Campaign ? "playing the campaign from the menus"
                                         : "playing level " + LevelNumber() + " only");
        }
    }

    // A full-screen ad holds the game until it is closed: close it as a person would, once its
    // close button shows.
    for (const char* ad : k_FullScreenAds) {
        if (!(ad == std::string_view(k_TestCreative) ? bots::CanvasShown(ad) : bots::Shown(ad)))
            continue;
        if (m_adSince < 0.0)
            m_adSince = now;
        const std::string close = std::string(ad) + "/Close";
        if (now - m_adSince >= k_Look && bots::Shown(close) && Use(close, "closing the full-screen ad"))
            m_adSince = -1.0;
        return true;
    }
    m_adSince = -1.0;
    if (bots::Shown("Canvas/Loading"))
        return true;
    if (Find("Canvas/Play") && !Find("ActivityManager")) {
        if (!m_tapped && !Pause(now, k_Look) && Use("Canvas/Play", "tapping Play"))
            m_tapped = true;
        return true;
    }
    if (Find("Canvas/Levels"))
        return LevelPage(now);
    if (ResultPanels(now))
        return true;
    // A cutscene offering Skip (from its second viewing on): take it.
    if (bots::Shown("CutsceneManager/Canvas/Skip")) {
        if (!m_skipped && Use("CutsceneManager/Canvas/Skip", "Skip offered, tapping Skip"))
            m_skipped = true;
        return true;
    }
    m_skipped = false;
    return false;
}

bool CampaignAutopilot::LevelPage(double now) {
    if (m_tapped || Pause(now, k_Look) || now - m_lastTap < k_PageStep)
        return true;
    int shown = -1;
    for (int i = 0; i < k_Levels && shown < 0; ++i)
        if (bots::Shown(LevelPath(i)))
            shown = i;
    if (shown < 0)
        return true;
    const bool open = Selectable(LevelPath(shown));
    const bool canGoRight = Selectable("Canvas/Right");
    if (m_lastLevelDone) {
        // The campaign is over: page to the last level and see that it is open.
        if (canGoRight && Use("Canvas/Right", "")) {
            m_lastTap = now;
            return true;
        }
        if (shown == k_Levels - 1 || !canGoRight) {
            m_tapped = true;
            Say(open && shown == k_Levels - 1 ? "the level page shows all " + std::to_string(k_Levels) +
                                                    " levels open; the campaign is complete"
                                              : "level " + std::to_string(shown + 1) + " is locked");
            if (engine::Runtime* runtime = engine::Runtime::CurrentOrNull())
                runtime->RequestQuit();
        }
        return true;
    }
    // Page right while the shown level is open; a locked one means the one before is the highest.
    if (!open) {
        if (Use("Canvas/Left", "level " + std::to_string(shown + 1) + " is locked, paging back")) {
            m_lastTap = now;
            m_pagedBack = true;
        }
        return true;
    }
    if (canGoRight && !m_pagedBack) {
        if (Use("Canvas/Right", ""))
            m_lastTap = now;
        return true;
    }
    if (Use(LevelPath(shown), "picking level " + std::to_string(shown + 1) + ", the highest unlocked"))
        m_tapped = true;
    return true;
}

bool CampaignAutopilot::ResultPanels(double now) {
    const bool complete = bots::Shown("Canvas/MissionComplete");
    const bool failed = !complete && bots::Shown("Canvas/MissionFailed");
    if (!complete && !failed) {
        m_since = -1.0;
        return false;
    }
    // Playing one level only, the mission bots see the panel and stay on it.
    if (m_mode != Mode::Campaign)
        return false;
    if (m_tapped || Pause(now, k_Look))
        return true;
    const std::string button =
        complete ? "Canvas/MissionComplete/Panel/Next" : "Canvas/MissionFailed/Panel/Restart";
    const std::string level = LevelNumber();
    if (Use(button, "level " + level + (complete ? " complete, tapping Next" : " failed, tapping Restart"))) {
        m_tapped = true;
        if (complete && Prefs::GetInt(PrefKeys::Activity) >= k_Levels - 1)
            m_lastLevelDone = true;
    }
    return true;
}

} // namespace game
