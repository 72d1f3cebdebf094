#pragma once

#include "engine/core/Transform.h"
#include "engine/events/Event.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/time/Sequence.h"
#include "game/missions/MissionUI.h"

#include <string>

namespace engine {
class RunStats;
}

namespace game {

/// The run counters the activities keep, and their part of the run summary line.
inline constexpr const char* k_MissionsCompleted = "missions completed";
inline constexpr const char* k_MissionsFailed = "missions failed";
std::string MissionSummary(const engine::RunStats& stats);

/// One mission of a level. Placed active in its scene, it switches itself off when created;
/// the activity manager switches on the one of the stored level. Enabling starts it: the player
/// goes to its marker, the start hit is sent, and after its start delay OnInit fires.
class Activity : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> PlayerInitPosition; ///< optional start marker
    int Cash = 100;                                    ///< reward shown on the completion panel
    float OnInitDelayTimer = 0.0f;                     ///< seconds of scaled time before OnInit
    engine::Event<> OnInit;
    engine::Event<> OnComplete;
    engine::Event<> OnFailed;
    engine::Ref<MissionUI> UI; ///< the UI manager, taken when the activity starts
    /// What the mission has achieved so far ("3 of 5 fish caught"), told on both result panels;
    /// empty: nothing counted. Cleared when the activity starts.
    std::string achieved;
    /// Why the mission failed ("Time ran out"), told on the failed panel; empty: `achieved`
    /// stands alone. Cleared when the activity starts.
    std::string failReason;
    float startedAt = 0.0f; ///< scaled game seconds when the activity started

    void Init();
    /// Starts a new start-delay sequence: wait OnInitDelayTimer, then fire OnInit.
    void OnActivityInit();
    /// Completes after `delay` seconds of scaled time.
    void ActivityComplete(float delay);
    /// Completes now: panel, completion hit, OnComplete, interstitial request.
    void ActivityComplete();
    /// Fails now: panel, OnFailed, interstitial request.
    void ActivityFailed();
    /// Fails now with `reason` told on the failed panel.
    void ActivityFailedBecause(const std::string& reason);
    /// The lines under a result panel's heading: `achieved` and the time taken on a completion
    /// ("Time 1:05"); on a failure the reason, then `achieved` unless the reason holds it already.
    /// `now` is in scaled seconds.
    std::string ResultDetail(bool completed, float now) const;

    static void Bind(engine::TypeBuilder<Activity>& t);

protected:
    void OnCreated() override;
    void OnEnabled() override;

private:
    engine::Sequence StartDelay();
    engine::Sequence DelayedComplete(float delay);
};

/// Counts sub-tasks and fires OnTaskCOmplete when the count reaches TotalCount, once.
class TaskCount : public engine::Behaviour {
public:
    int TotalCount = 2;
    int count = 0;
    engine::Event<> OnTaskCOmplete;

    void CheckCount();

    static void Bind(engine::TypeBuilder<TaskCount>& t) {
        t.Field("TotalCount", &TaskCount::TotalCount)
            .Field("count", &TaskCount::count)
            .Field("OnTaskCOmplete", &TaskCount::OnTaskCOmplete)
            .Operation("CheckCount", &TaskCount::CheckCount);
    }
};

} // namespace game
