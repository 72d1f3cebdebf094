#pragma once

#include "engine/core/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Widgets.h"
#include "game/core/GameManager.h"
#include "game/core/Singletons.h"
#include "game/core/UpdateOptimizer.h"

namespace game {

/// The in-game interface of a gameplay scene: the result panels and focus mode, in which player
/// control is off and the on-screen controls and HUD fade out.
class UIManager : public engine::Behaviour, public IUpdateOptimizer<UIManager> {
public:
    /// Recorded when created, looked up on first use.
    static UIManager* Instance() { return s_instance.Get(); }

    bool InitFromGameManager = true;
    engine::Ref<engine::ui::CanvasGroup> ControlsGroup;
    engine::Ref<engine::ui::CanvasGroup> HUDIndicatorGroup;
    engine::Ref<engine::ui::Text> MissionRewardTxt;
    engine::Ref<engine::GameObject> MissionCompletePanel;
    engine::Ref<engine::GameObject> MissionFailedPanel;
    engine::Ref<GameManager> gameManager;
    bool isFocus = false;

    void Init();
    /// Shows the complete panel with "X" and the reward, then focus on.
    void MissionComplete(int Coins);
    /// Shows the failed panel, then focus on.
    void MissionFailed();
    /// Focus mode on or off: player control follows at once, the fade over the next second.
    void Focus(bool focus);
    /// Completes the current activity at once (the skip button).
    void SkipLevel();
    /// The HUD fader: moves both groups' alpha toward 0 in focus, toward 1 otherwise, one full
    /// fade per second of scaled time.
    void TickUpdate();

    static void Bind(engine::TypeBuilder<UIManager>& t);

protected:
    void OnCreated() override;
    void OnEnabled() override { AddUpdate(); }
    void OnDisabled() override { RemoveUpdate(); }
    void OnFirstFrame() override;

private:
    static inline LookedUpInstance<UIManager> s_instance;
};

} // namespace game
