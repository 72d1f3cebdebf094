#pragma once

#include "engine/core/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Sequence.h"
#include "engine/ui/Widgets.h"
#include "game/core/GameManager.h"
#include "game/core/Singletons.h"
#include "game/core/UpdateOptimizer.h"
#include "game/flow/SceneDataHandler.h"
#include "game/missions/MiniGameHud.h"
#include "game/missions/MissionUI.h"

#include <memory>
#include <string>

namespace game {

/// The in-game interface of a gameplay scene: the result panels and their buttons, the loading
/// overlay used to leave the level, focus mode (player control off, on-screen controls and HUD
/// faded out) and the widgets of every mini-game, which each reaches through its own HUD
/// interface.
class UIManager : public TickBehaviour<UIManager, MissionUI>,
                  public RingHud,
                  public FishHud,
                  public EggHud,
                  public FireballHud {
public:
    /// Recorded when created, looked up on first use.
    static UIManager* Instance() { return s_instance.Get(); }

    bool InitFromGameManager = true;
    engine::Ref<engine::ui::Button> ActionButton;
    engine::Ref<engine::ui::CanvasGroup> ControlsGroup;
    engine::Ref<engine::ui::CanvasGroup> HUDIndicatorGroup;
    engine::Ref<engine::ui::Text> MissionRewardTxt;
    engine::Ref<engine::ui::Text> CompleteDetailTxt; ///< under the complete panel's reward
    engine::Ref<engine::ui::Text> FailedDetailTxt;   ///< under the failed panel's heading
    engine::Ref<engine::GameObject> MissionCompletePanel;
    engine::Ref<engine::GameObject> MissionFailedPanel;
    engine::Ref<engine::GameObject> Loading;
    engine::Ref<engine::ui::Slider> LoadingSlider;
    engine::Ref<engine::ui::Text> LoadingText;
    engine::Ref<engine::GameObject> UIHolder;
    engine::Ref<engine::ui::Button> JumpBtn;
    engine::Ref<engine::ui::Text> TotalCatchTxt;
    engine::Ref<engine::ui::Text> currentCatchTxt;
    engine::Ref<engine::ui::Text> TotalFishesBucketTxt;
    engine::Ref<engine::ui::Text> AlertTxt;
    engine::Ref<engine::ui::Text> CatchResultTxt; ///< "Caught!" or "Missed" at each fish
    engine::Ref<engine::ui::Button> StartBtn;
    engine::Ref<engine::GameObject> EggUIHolder;
    engine::Ref<engine::ui::Slider> ProgressSlider;
    /// The on-screen controls rig; egg hatching switches it off and on.
    engine::Ref<engine::GameObject> Cfg;
    engine::Ref<engine::GameObject> RingTxtBG;
    engine::Ref<engine::ui::Text> CollectTxt;
    engine::Ref<engine::GameObject> FireUIHolder;
    engine::Ref<engine::ui::Image> CrossHair;
    engine::Ref<engine::GameObject> FireBtn;
    engine::Ref<engine::ui::Button> StartGame;
    engine::Ref<engine::GameObject> TutorialPanel;
    engine::Ref<engine::ui::Text> TutorialTxt;    ///< the tutorial's one line
    engine::Ref<engine::ui::Text> FireHintTxt;    ///< the same line, kept while the game runs
    engine::Ref<engine::ui::Text> TargetsLeftTxt; ///< "Targets left: N"
    std::shared_ptr<engine::AsyncOperation> operation;
    engine::Ref<GameManager> gameManager;
    engine::Ref<SceneDataHandler> dataHandler;
    bool isFocus = false;

    void Init();
    /// Shows the complete panel with "X" and the reward, then focus on.
    void MissionComplete(int Coins) override;
    /// Shows the failed panel, then focus on.
    void MissionFailed() override;
    /// Writes `text` under both panels' headings; only the one shown is seen.
    void SetResultDetail(const std::string& text) override;
    /// Focus mode on or off: player control follows at once, the fade over the next second.
    void Focus(bool focus) override;
    engine::ui::Button* HudActionButton() override { return ActionButton.Get(); }

    /// RingHud: `RingTxtBG` and `CollectTxt`; the markers fade with `HUDIndicatorGroup`.
    void ShowRingCounter(const std::string& text) override;
    void SetRingCounter(const std::string& text) override;
    engine::ui::CanvasGroup* RingMarkerGroup() override { return HUDIndicatorGroup.Get(); }
    /// FishHud: `UIHolder`, `TotalCatchTxt`, `TotalFishesBucketTxt`, `AlertTxt`,
    /// `currentCatchTxt`, `CatchResultTxt`, `StartBtn` and `JumpBtn`.
    void ShowFishPanel(bool shown) override;
    void SetCatchGoal(const std::string& text) override;
    void SetThrowsLeft(const std::string& text) override;
    void SetCatchAlert(const std::string& text) override;
    void SetCatchCount(const std::string& text) override;
    void ShowCatchResult(const std::string& text) override;
    engine::ui::Button* FishStartButton() override { return StartBtn.Get(); }
    engine::ui::Button* DragonJumpButton() override { return JumpBtn.Get(); }
    /// EggHud: `Cfg`, `EggUIHolder` and `ProgressSlider`.
    void ShowEggPanel(bool shown) override;
    engine::ui::Slider* HatchProgressBar() override { return ProgressSlider.Get(); }
    bool EggPanelShown() const override { return EggUIHolder && EggUIHolder->ActiveInHierarchy(); }
    /// FireballHud: `FireUIHolder`, `StartGame`, `TutorialPanel`, `FireBtn` and `CrossHair`;
    /// shown, the tutorial and `FireHintTxt` carry `FireInstruction()`.
    void ShowFireballPanel(bool shown) override;
    void SetTargetsLeft(int left) override;
    void HideFireballTutorial() override;
    void ShowFireButton() override;
    engine::ui::Image* FireballCrosshair() override { return CrossHair.Get(); }
    engine::ui::Button* FireballStartButton() override { return StartGame.Get(); }
    /// The fireball game's one line: what fires, as the player's controls name it (the Fire
    /// button on a touch screen, the primary pointer button with a mouse), and what to do.
    static std::string FireInstruction();
    /// Completes the current activity at once (the skip button).
    void SkipLevel();
    /// Reloads the stored level's scene.
    void Restart();
    /// Moves "Activity" on to the next level of the scene table and loads it; after the last
    /// level it leaves "Activity" as it is and loads the level page.
    void Next();
    void ResetGame();
    void LoadScene(const std::string& str);
    /// The HUD fader: moves both groups' alpha toward 0 in focus, toward 1 otherwise, one full
    /// fade per second of scaled time.
    void TickUpdate();

    static void Bind(engine::TypeBuilder<UIManager>& t);

protected:
    void OnCreated() override;
    void OnFirstFrame() override;

private:
    engine::Sequence LoadingSequence(std::string scene);
    std::string TableScene(int index);
    static inline LookedUpInstance<UIManager> s_instance;
};

} // namespace game
