/*
 * Carries one activity from switch-on to its result. Enabling the object looks up the UI, places
 * the player and starts the wait before OnInit; completion or failure then adds to the run counts,
 * asks the UI for a panel, fires the matching event and calls the hub's Ads. Init fills the UI
 * reference that both results use, so it has to run before either of them. A missing hub is
 * skipped silently, while a missing UI is logged.
 */
#include "game/missions/Activity.h"

#include "engine/io/Log.h"
#include "engine/runtime/Runtime.h"
#include "game/core/GameManager.h"

namespace game {

std::string MissionSummary(const engine::RunStats& stats) {
    return "missions_completed=" + std::to_string(stats.Get(k_MissionsCompleted)) +
           " missions_failed=" + std::to_string(stats.Get(k_MissionsFailed));
}

void Activity::Bind(engine::TypeBuilder<Activity>& t) {
    t.Field("PlayerInitPosition", &Activity::PlayerInitPosition)
        .Field("Cash", &Activity::Cash)
        .Field("OnInitDelayTimer", &Activity::OnInitDelayTimer)
        .Field("OnInit", &Activity::OnInit)
        .Field("OnComplete", &Activity::OnComplete)
        .Field("OnFailed", &Activity::OnFailed)
        .Operation("Init", &Activity::Init)
        .Operation("OnActivityInit", &Activity::OnActivityInit)
        .Operation("ActivityComplete", engine::WithArg<float>(&Activity::ActivityComplete))
        .Operation("ActivityComplete", engine::NoArg(&Activity::ActivityComplete))
        .Operation("ActivityFailed", &Activity::ActivityFailed);
}

void Activity::OnCreated() {
    // Activities wait switched off until the activity manager picks one.
    GetGameObject().SetActive(false);
}

void Activity::OnEnabled() {
    // Init goes first so that the UI is stored and the player is placed before OnInit fires, even
    // with a zero delay.
    Init();
    OnActivityInit();
}

void Activity::Init() {
    UI = MissionUI::Instance();
    GameManager* hub = GameManager::Instance();
    if (PlayerInitPosition && hub)
        hub->SetPlayerPosition(PlayerInitPosition.Get());
    if (hub)
        hub->GoogleAnalytic(GetName() + " Activity Start");
}

void Activity::OnActivityInit() {
    engine::StartSequence(this, StartDelay());
}

engine::Sequence Activity::StartDelay() {
    co_await engine::Seconds(OnInitDelayTimer);
    OnInit.Invoke();
}

void Activity::ActivityComplete(float delay) {
    engine::StartSequence(this, DelayedComplete(delay));
}

engine::Sequence Activity::DelayedComplete(float delay) {
    co_await engine::Seconds(delay);
    ActivityComplete();
}

void Activity::ActivityComplete() {
    // Counted before the UI is checked, so a completion without a panel still adds to the total.
    engine::RunStats::Current().Add(k_MissionsCompleted);
    if (MissionUI* ui = UI.Get())
        ui->MissionComplete(Cash);
    else
        engine::io::LogError("Activity '" + GetName() + "' completed with no UIManager in its scene");
    GameManager* hub = GameManager::Instance();
    if (hub)
        hub->GoogleAnalytic(GetName() + " Activity Completed");
    OnComplete.Invoke();
    if (hub)
        hub->Ads();
}

void Activity::ActivityFailed() {
    engine::RunStats::Current().Add(k_MissionsFailed);
    if (MissionUI* ui = UI.Get())
        ui->MissionFailed();
    else
        engine::io::LogError("Activity '" + GetName() + "' failed with no UIManager in its scene");
    OnFailed.Invoke();
    if (GameManager* hub = GameManager::Instance())
        hub->Ads();
}

void TaskCount::CheckCount() {
    ++count;
    // Equality makes the event fire once as the count passes the total: with TotalCount 3 and
    // count at 2, this call reaches 3 and fires, and the next one reaches 4 and does nothing.
    if (count == TotalCount)
        OnTaskCOmplete.Invoke();
}

} // namespace game
