#pragma once

#include "engine/core/Component.h"
#include "game/core/Singletons.h"
#include "game/missions/FocusHud.h"

#include <string>

namespace engine::ui {
class Button;
}

namespace game {

/// What an activity asks of the in-game UI manager: the panel at the end of a mission and focus
/// mode (FocusHud). The UI manager implements it, so missions never depend on the UI.
class MissionUI : public engine::Behaviour, public FocusHud {
public:
    /// The UI manager of the loaded scenes: recorded when created, looked up on first use.
    static MissionUI* Instance() { return s_instance.Get(); }

    /// Shows the complete panel with the reward `Coins`.
    virtual void MissionComplete(int Coins) = 0;
    /// Shows the failed panel.
    virtual void MissionFailed() = 0;
    /// The lines under the heading of the result panel just shown: what was achieved, the time,
    /// or why the mission failed.
    virtual void SetResultDetail(const std::string& text) = 0;
    /// The HUD's context action button that one-shot buttons arm; null when there is none.
    virtual engine::ui::Button* HudActionButton() = 0;

protected:
    /// The implementer calls this when it is created.
    void RecordMissionUI() { s_instance.Record(this); }

private:
    static inline LookedUpInstance<MissionUI> s_instance;
};

/// The screen fader as the activity manager uses it; the full-screen fader implements it.
class MissionFader : public engine::Behaviour {
public:
    /// The fader of the loaded scenes: recorded when created, looked up on first use.
    static MissionFader* Instance() { return s_instance.Get(); }

    /// A fade-out from black with the default speed and hold.
    virtual void DoFadingDo() = 0;

protected:
    /// The implementer calls this when it is created.
    void RecordMissionFader() { s_instance.Record(this); }

private:
    static inline LookedUpInstance<MissionFader> s_instance;
};

} // namespace game
