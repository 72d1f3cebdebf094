#include "game/core/GameManager.h"

#include "engine/io/Log.h"
#include "engine/time/Clock.h"
#include "game/ads/AddsCalling.h"
#include "game/analytics/GoogleAnalytics.h"
#include "game/player/ASMethods.h"
#include "game/player/ControllerInputManager.h"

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
    Controller = Player ? Player->GetGameObject().GetComponent<AS::ControllerInputManager>() : nullptr;
    m_InitAllBehavior.Invoke();
}

void GameManager::SetControlls(bool value) {
    if (AS::ControllerInputManager* controller = Controller.Get())
        controller->CanControl = value;
    else
        engine::io::LogError(
            "SetControlls before the hub's first frame, or the player has no ControllerInputManager");
}

void GameManager::SetPlayerPosition(engine::Transform* t) {
    if (!t || !Player)
        return;
    AS::ASMethods::Align(Player.Get(), t);
}

void GameManager::TimeScale(float time) {
    engine::Time::SetTimeScale(time);
}

void GameManager::GoogleAnalytic(const std::string& str) {
    // Analytics may be absent (no component in the loaded scenes) or failing; neither reaches the
    // caller, and the text is logged in every case.
    if (GoogleAnalytics* analytics = GoogleAnalytics::Instance())
        analytics->LogScreen(str);
    engine::io::LogInfo(str);
}

void GameManager::Ads() {
    if (!AddsCalling::Show_Ads())
        engine::io::LogInfo("No Ads");
}

} // namespace game
