/*
 * Runs the game's subscribers from one component: its first frame finds the player's input reader
 * and then runs the initialisation list, while frames and physics steps each invoke a list of
 * their own. Subscribers join and leave those lists themselves. Player placement, screen hits and
 * ad requests go to the installed HubServices; with none, placement does nothing and the other two
 * only log.
 */
#include "game/core/GameManager.h"

#include "engine/io/Log.h"
#include "engine/time/Clock.h"

namespace game {

void GameManager::Bind(engine::TypeBuilder<GameManager>& t) {
    t.Field("Player", &GameManager::Player)
        .Operation("InitAllBehavior", &GameManager::InitAllBehavior)
        .Operation("SetControlls", &GameManager::SetControlls)
        .Operation("SetPlayerPosition", &GameManager::SetPlayerPosition)
        .Operation("TimeScale", &GameManager::TimeScale)
        .Operation("GoogleAnalytic", &GameManager::GoogleAnalytic)
        .Operation("Ads", &GameManager::Ads);
}

void GameManager::OnCreated() {
    s_instance.Record(this);
}

void GameManager::OnFirstFrame() {
    InitAllBehavior();
}

void GameManager::OnFrame() {
    m_TickUpdate.Invoke();
}

void GameManager::OnPhysicsStep() {
    m_FixedTickUpdate.Invoke();
}

void GameManager::InitAllBehavior() {
    // Set before the list runs, so an Init subscriber can already call SetControlls; a null Player
    // leaves Controller null.
    Controller = Player ? Player->GetGameObject().GetComponent<PlayerInput>() : nullptr;
    m_InitAllBehavior.Invoke();
}

void GameManager::SetControlls(bool value) {
    if (PlayerInput* controller = Controller.Get())
        controller->CanControl = value;
    else
        engine::io::LogError(
            "SetControlls before the hub's first frame, or the player has no ControllerInputManager");
}

void GameManager::SetPlayerPosition(engine::Transform* t) {
    if (!t || !Player)
        return;
    if (HubServices* services = HubServices::Installed()) {
        services->Align(Player.Get(), t);
        // Follows Align so that the camera is turned to the player's new pose, not the old one.
        services->PlayerPlaced(*Player);
    }
}

void GameManager::TimeScale(float time) {
    engine::Time::SetTimeScale(time);
}

void GameManager::GoogleAnalytic(const std::string& str) {
    // Analytics may be absent (no component in the loaded scenes) or failing; neither reaches the
    // caller, and the text is logged in every case.
    if (HubServices* services = HubServices::Installed())
        services->LogScreen(str);
    engine::io::LogInfo(str);
}

void GameManager::Ads() {
    HubServices* services = HubServices::Installed();
    // `||` stops at missing services, so that case and a refused ad log the same line.
    if (!services || !services->ShowAds())
        engine::io::LogInfo("No Ads");
}

} // namespace game
