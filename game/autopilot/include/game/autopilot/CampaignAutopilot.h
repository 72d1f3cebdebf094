#pragma once

#include "engine/input/Input.h"
#include "game/autopilot/MiniGameBots.h"

#include <string>

namespace game {

/// The autopilot's way through the menus, as a person goes: on the main menu it taps Play; on the
/// level page it pages to the highest unlocked level and taps it; on a complete panel it taps
/// Next, on a failed one Restart; it taps Skip whenever a cutscene offers it and closes a
/// full-screen ad. Started at the
/// splash it plays the campaign to the end: once the last level is complete it pages the level
/// page to the last level, and quits the run when that one shows open. Started in a gameplay
/// scene it plays that level only and stays on its result panel. Each decision is one log line
/// starting "Autopilot: ".
class CampaignAutopilot {
public:
    explicit CampaignAutopilot(bots::Hands& hands) : m_hands(hands) {}
    /// True when the menus or a panel took this frame, so the mission bots sit it out.
    bool Feed(engine::input::Input& input, engine::input::TouchControls& controls, double unscaledTime);
    /// The screen changed to another scene since the last feed: the mission bots start afresh.
    bool SceneChanged() const { return m_sceneChanged; }

private:
    enum class Mode { Unknown, Campaign, OneLevel };

    bool LevelPage(double now);
    bool ResultPanels(double now);
    bool Pause(double now, double seconds);

    /// Whether the widget at `path` was used this feed; `what` and how go to the log.
    bool Use(const std::string& path, const std::string& what);

    bots::Hands& m_hands;
    Mode m_mode = Mode::Unknown;
    int m_sceneHandle = -1; ///< the scene last seen
    bool m_sceneChanged = false;
    double m_since = -1.0;    ///< when the screen being waited on showed up
    double m_adSince = -1.0;  ///< when the full-screen ad on screen showed up
    double m_lastTap = -10.0; ///< paging taps are spaced like a person's
    bool m_tapped = false;    ///< this screen's one tap (Play, a level, Next, Restart) is done
    bool m_skipped = false;
    bool m_lastLevelDone = false;
    bool m_pagedBack = false; ///< a locked level was seen: the one before is the highest open
};

} // namespace game
