#pragma once

#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/core/Singletons.h"
#include "game/missions/Activity.h"

#include <string>
#include <vector>

namespace game {

/// A row of the activity table: the level index that selects the activity.
struct ActivityData {
    int LevelIndex = 0;
    engine::Ref<Activity> m_Activity;

    static void Bind(engine::FieldsBuilder<ActivityData>& b) {
        b.Field("LevelIndex", &ActivityData::LevelIndex).Field("m_Activity", &ActivityData::m_Activity);
    }
};

/// Enables the activity of the stored level ("Activity") and ends the current one on request.
class ActivityManager : public engine::Behaviour {
public:
    /// Recorded when created; empty until then.
    static ActivityManager* Instance() { return s_instance.Get(); }

    bool InitFromGameManager = true;
    std::vector<ActivityData> Activity;
    engine::Ref<game::Activity> currentActivity;

    void Init();
    /// Switches every activity off, then on the first whose LevelIndex equals "Activity".
    void NextActivity();
    /// Completes the current activity at once, then sends its " Skip" hit.
    void CurrentActivityComplete();
    /// Stores "UnlockLevel" + 1 when "Activity" equals "UnlockLevel".
    void NexActivityUnlock();
    void SetPlayerPos(engine::Transform* t);
    /// What the current mission has achieved so far, for its result panels; nothing without a
    /// manager or a current activity.
    static void ReportAchieved(const std::string& text);
    /// Why the current mission is about to fail, for its failed panel.
    static void ReportFailReason(const std::string& text);
    /// Puts the player at the marker and clears the screen from black.
    void PlayerInWater(engine::Transform* t);

    static void Bind(engine::TypeBuilder<ActivityManager>& t);

protected:
    void OnCreated() override;

private:
    static inline RecordedInstance<ActivityManager> s_instance;
};

} // namespace game
