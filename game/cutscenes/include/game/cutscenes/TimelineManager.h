#pragma once

#include "engine/anim/LookAtIK.h"
#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Widgets.h"
#include "game/core/Singletons.h"

#include <vector>

namespace AS {

class TimelineHandler;

/// The scene's cutscene state: whether a cutscene plays, the director started last, the skip
/// button and the objects shown or hidden while cutscenes play.
class TimelineManager : public engine::Behaviour {
public:
    /// The stored instance (no lookup): the first manager created in the scene.
    static TimelineManager* Instance() { return _Instance.Get(); }

    bool InitFromGameManager = true;
    engine::Ref<engine::ui::Button> SkipButton;
    std::vector<engine::Ref<engine::GameObject>> HideObjects; ///< hidden while a cutscene plays
    std::vector<engine::Ref<engine::GameObject>> ShowObjects; ///< shown while a cutscene plays
    engine::Ref<TimelineHandler> Player;     ///< the player's handler, found at initialisation
    engine::Ref<engine::anim::LookAtIK> LIK; ///< the look-at IK in the player's hierarchy

    /// The director of the cutscene started last.
    engine::timeline::PlayableDirector* playableDirector() const { return m_playableDirector.Get(); }
    /// True between a cutscene's start and end steps.
    bool IsTimelinePlaying() const { return m_IsTimelinePlaying; }

    /// Makes `director` current, shows its object, plays it and wires the skip button.
    void PlayFromTimelines(engine::timeline::PlayableDirector* director);
    /// Switches the scene into (true) or out of cutscene mode.
    void isTimeLine(bool status);
    void SkipButtonHandler(bool show);
    /// The skip button's click: the current director jumps to 0.1 s before its end, so the last
    /// tenth of a second plays and everything placed at the end still happens.
    void SkipCutscene();
    void Init();

    static void Bind(engine::TypeBuilder<TimelineManager>& t);

protected:
    void OnCreated() override;
    void OnFirstFrame() override;

private:
    static inline game::RecordedInstance<TimelineManager> _Instance;
    engine::Ref<engine::timeline::PlayableDirector> m_playableDirector;
    bool m_IsTimelinePlaying = false;
};

} // namespace AS
