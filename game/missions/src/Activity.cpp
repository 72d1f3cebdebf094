/*
 * Takes one mission from being switched on to its result. Creation switches the object off; each
 * enabling clears the notes of the last attempt, restarts the clock, places the player and, after
 * a delay, fires OnInit. Completion and failure both count the run first, then fill in the result
 * screen, fire their event and ask the hub for Ads last. The texts in achieved and failReason are
 * read while the result is shown, so they must be set before the mission ends.
 */
#include "game/missions/Activity.h"

#include "engine/io/Log.h"
#include "engine/runtime/Runtime.h"
#include "engine/time/Clock.h"
#include "game/core/GameManager.h"

#include <algorithm>

namespace game {

// Gives both counters on one line, for example "missions_completed=3 missions_failed=1".
std::string MissionSummary(const engine::RunStats& stats) {
    return "missions_completed=" + std::to_string(stats.Get(k_MissionsCompleted)) +
           " missions_failed=" + std::to_string(stats.Get(k_MissionsFailed));
}

// ActivityComplete is bound twice under one name, with and without a delay. WithArg and NoArg
// choose the overload, since the bare member address would be ambiguous.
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
        .Operation("ActivityFailed", &Activity::ActivityFailed)
        .Operation("ActivityFailedBecause", &Activity::ActivityFailedBecause);
}

void Activity::OnCreated() {
    // Activities wait switched off until the activity manager picks one.
    GetGameObject().SetActive(false);
}

void Activity::OnEnabled() {
    achieved.clear();
    failReason.clear();
    startedAt = engine::Time::TimeSeconds();
    Init();
    OnActivityInit();
}

// The UI found here is the one the result methods use later. Without a hub, or with no
// PlayerInitPosition, the player stays where they are.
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
    // Counted before the UI is looked at, so a mission with no UI still adds to the stats.
    engine::RunStats::Current().Add(k_MissionsCompleted);
    if (MissionUI* ui = UI.Get()) {
        ui->MissionComplete(Cash);
        ui->SetResultDetail(ResultDetail(true, engine::Time::TimeSeconds()));
    } else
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
    if (MissionUI* ui = UI.Get()) {
        ui->MissionFailed();
        ui->SetResultDetail(ResultDetail(false, engine::Time::TimeSeconds()));
    } else
        engine::io::LogError("Activity '" + GetName() + "' failed with no UIManager in its scene");
    OnFailed.Invoke();
    if (GameManager* hub = GameManager::Instance())
        hub->Ads();
}

void Activity::ActivityFailedBecause(const std::string& reason) {
    // The reason must be stored first: ActivityFailed reads it through ResultDetail during the
    // call. It replaces any reason reported earlier.
    failReason = reason;
    ActivityFailed();
}

std::string Activity::ResultDetail(bool completed, float now) const {
    if (!completed) {
        // The reason comes first; what was achieved follows unless the reason already tells it.
        if (failReason.empty() || achieved.empty())
            return failReason.empty() ? achieved : failReason;
        // With achieved "2 of 3", the reason "Time ran out" gives two lines, while "Only 2 of 3"
        // already contains it and stands alone.
        return failReason.find(achieved) != std::string::npos ? failReason : failReason + "\n" + achieved;
    }
    // Adding 0.5 before the cast rounds to the nearest second, and max keeps the time from going
    // below zero: 65.6 becomes 66 and is shown as "Time 1:06".
    const int seconds = static_cast<int>(std::max(0.0f, now - startedAt) + 0.5f);
    const std::string second = std::to_string(seconds % 60);
    const std::string time =
        "Time " + std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") + second;
    return achieved.empty() ? time : achieved + "\n" + time;
}

void TaskCount::CheckCount() {
    ++count;
    // Equality, not "at least": with a TotalCount of 3 the third call fires the event and the
    // fourth does not.
    if (count == TotalCount)
        OnTaskCOmplete.Invoke();
}

} // namespace game
