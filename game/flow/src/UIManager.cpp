#include "game/flow/UIManager.h"

#include "engine/math/Math.h"
#include "engine/time/Clock.h"
#include "game/missions/ActivityManager.h"

namespace game {

void UIManager::Bind(engine::TypeBuilder<UIManager>& t) {
    t.Field("InitFromGameManager", &UIManager::InitFromGameManager)
        .Field("ControlsGroup", &UIManager::ControlsGroup)
        .Field("HUDIndicatorGroup", &UIManager::HUDIndicatorGroup)
        .Field("MissionRewardTxt", &UIManager::MissionRewardTxt)
        .Field("MissionCompletePanel", &UIManager::MissionCompletePanel)
        .Field("MissionFailedPanel", &UIManager::MissionFailedPanel)
        .Operation("Init", &UIManager::Init)
        .Operation("MissionComplete", &UIManager::MissionComplete)
        .Operation("MissionFailed", &UIManager::MissionFailed)
        .Operation("Focus", &UIManager::Focus)
        .Operation("SkipLevel", &UIManager::SkipLevel);
}

void UIManager::OnCreated() {
    s_instance.Record(this);
    if (InitFromGameManager)
        JoinHubInit(this);
}

void UIManager::OnFirstFrame() {
    if (!InitFromGameManager)
        Init();
}

void UIManager::Init() {
    gameManager = GameManager::Instance();
    // The controls fade in over the first second of a level.
    if (ControlsGroup)
        ControlsGroup->alpha = 0.0f;
}

void UIManager::MissionComplete(int Coins) {
    if (MissionCompletePanel)
        MissionCompletePanel->SetActive(true);
    if (MissionRewardTxt)
        MissionRewardTxt->text = "X" + std::to_string(Coins);
    Focus(true);
}

void UIManager::MissionFailed() {
    if (MissionFailedPanel)
        MissionFailedPanel->SetActive(true);
    Focus(true);
}

void UIManager::Focus(bool focus) {
    isFocus = focus;
    if (GameManager* hub = gameManager ? gameManager.Get() : GameManager::Instance())
        hub->SetControlls(!focus);
}

void UIManager::SkipLevel() {
    if (ActivityManager* manager = ActivityManager::Instance())
        manager->CurrentActivityComplete();
}

void UIManager::TickUpdate() {
    const float target = isFocus ? 0.0f : 1.0f;
    const float step = engine::Time::DeltaTime();
    if (ControlsGroup)
        ControlsGroup->alpha = engine::math::MoveTowards(ControlsGroup->alpha, target, step);
    if (HUDIndicatorGroup)
        HUDIndicatorGroup->alpha = engine::math::MoveTowards(HUDIndicatorGroup->alpha, target, step);
}

} // namespace game
