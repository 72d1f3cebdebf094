/*
 * Starts cutscenes on a playable director and switches the game between normal play and cutscene
 * state. PlayFromTimelines remembers its director, and isTimeLine and SkipCutscene later act on
 * that one, or leave the director part out while there is none. Init fetches the player's
 * TimelineHandler and LookAtIK and hides the skip button; the hub must already have its player for
 * those two to be found.
 */
#include "game/cutscenes/TimelineManager.h"

#include "game/camera/CameraManager.h"
#include "game/core/GameManager.h"
#include "game/core/UpdateOptimizer.h"
#include "game/cutscenes/TimelineHandler.h"
#include "game/missions/FocusHud.h"

namespace AS {

namespace {
// Skipping leaves this much of the cutscene to play, so what sits at its end still happens.
constexpr double k_SkipLeftToPlay = 0.1;

void SetVisible(const std::vector<engine::Ref<engine::GameObject>>& objects, bool visible) {
    for (const auto& object : objects)
        if (object)
            object->SetActive(visible);
}
} // namespace

void TimelineManager::Bind(engine::TypeBuilder<TimelineManager>& t) {
    t.Field("InitFromGameManager", &TimelineManager::InitFromGameManager)
        .Field("SkipButton", &TimelineManager::SkipButton)
        .Field("HideObjects", &TimelineManager::HideObjects)
        .Field("ShowObjects", &TimelineManager::ShowObjects)
        .Operation("Init", &TimelineManager::Init)
        .Operation("PlayFromTimelines", &TimelineManager::PlayFromTimelines)
        .Operation("SkipCutscene", &TimelineManager::SkipCutscene)
        .Operation("SkipButtonHandler", &TimelineManager::SkipButtonHandler)
        .Operation("isTimeLine", &TimelineManager::isTimeLine);
}

// InitFromGameManager picks one of two routes: JoinHubInit here, or a direct Init in OnFirstFrame.
void TimelineManager::OnCreated() {
    _Instance.Record(this);
    if (InitFromGameManager)
        game::JoinHubInit(this);
}

void TimelineManager::OnFirstFrame() {
    if (!InitFromGameManager)
        Init();
}

void TimelineManager::Init() {
    if (game::GameManager* hub = game::GameManager::Instance(); hub && hub->Player) {
        engine::GameObject& player = hub->Player->GetGameObject();
        Player = player.GetComponent<TimelineHandler>();
        LIK = player.GetComponentInChildren<engine::anim::LookAtIK>(true);
    }
    SkipButtonHandler(false);
}

void TimelineManager::PlayFromTimelines(engine::timeline::PlayableDirector* director) {
    if (!director)
        return;
    m_playableDirector = director;
    director->GetGameObject().SetActive(true);
    director->Play();
    // Without the clearing, each further cutscene would stack another SkipCutscene listener on the
    // same button.
    if (SkipButton) {
        // Only the listeners added by code go; what the scene wires to the button stays.
        SkipButton->onClick.RemoveAllListeners();
        SkipButton->onClick.AddListener<&TimelineManager::SkipCutscene>(this);
    }
}

void TimelineManager::isTimeLine(bool status) {
    m_IsTimelinePlaying = status;
    if (engine::timeline::PlayableDirector* director = m_playableDirector.Get())
        director->GetGameObject().SetActive(status);
    // Looked up afresh on each call, so a LookAtIK replaced since Init is still found; without
    // Player the one already held is used.
    if (Player)
        LIK = Player->GetGameObject().GetComponentInChildren<engine::anim::LookAtIK>(true);
    if (LIK)
        LIK->SetEnabled(!status);
    if (Player)
        Player->IsTimeLine(status);
    if (game::FocusHud* hud = game::FocusHud::Instance())
        hud->Focus(status);
    if (CameraManager* cameras = CameraManager::Instance())
        cameras->ChangeCameraUpdateMode(status ? engine::rig::UpdateMethod::SmartUpdate
                                               : engine::rig::UpdateMethod::FixedUpdate);
    // An object in both lists ends up as HideObjects wants it, because that list is applied last:
    // off while status is true, on once it is false.
    SetVisible(ShowObjects, status);
    SetVisible(HideObjects, !status);
}

void TimelineManager::SkipButtonHandler(bool show) {
    if (SkipButton)
        SkipButton->GetGameObject().SetActive(show);
}

// Jumps ahead instead of stopping the director: one of 12 seconds goes to 11.9.
void TimelineManager::SkipCutscene() {
    if (engine::timeline::PlayableDirector* director = m_playableDirector.Get())
        director->SetTime(director->Duration() - k_SkipLeftToPlay);
}

} // namespace AS
