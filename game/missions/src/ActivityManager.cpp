/*
 * Picks the activity that belongs to the stored level and passes requests on to it. Init leads to
 * NextActivity, which switches the listed activities off and the matching one on; that activity
 * then starts itself when enabled. The one chosen is kept in currentActivity, which the skip and
 * the two report methods work on, so they have nothing to act on until a match has been made.
 */
#include "game/missions/ActivityManager.h"

#include "engine/io/Log.h"
#include "game/core/GameManager.h"
#include "game/core/PrefKeys.h"
#include "game/core/UpdateOptimizer.h"
#include "game/missions/MissionUI.h"

namespace game {

void ActivityManager::Bind(engine::TypeBuilder<ActivityManager>& t) {
    t.Field("InitFromGameManager", &ActivityManager::InitFromGameManager)
        .Field("Activity", &ActivityManager::Activity)
        .Operation("Init", &ActivityManager::Init)
        .Operation("NextActivity", &ActivityManager::NextActivity)
        .Operation("CurrentActivityComplete", &ActivityManager::CurrentActivityComplete)
        .Operation("NexActivityUnlock", &ActivityManager::NexActivityUnlock)
        .Operation("SetPlayerPos", &ActivityManager::SetPlayerPos)
        .Operation("PlayerInWater", &ActivityManager::PlayerInWater);
}

void ActivityManager::OnCreated() {
    // Recorded before joining the hub's init, because the report methods reach the manager through
    // Instance().
    s_instance.Record(this);
    // With the flag cleared there is no first-frame step: the environment loader initialises it.
    if (InitFromGameManager)
        JoinHubInit(this);
}

void ActivityManager::Init() {
    NextActivity();
}

void ActivityManager::NextActivity() {
    // All go off before one goes on, so two never run side by side and an activity that was
    // already on is enabled afresh, which resets its clock and texts. The type is written
    // game::Activity because plain Activity names the list in this class.
    for (const ActivityData& entry : Activity)
        if (game::Activity* activity = entry.m_Activity.Get())
            activity->GetGameObject().SetActive(false);
    const int32_t level = Prefs::GetInt(PrefKeys::Activity);
    for (const ActivityData& entry : Activity) {
        if (entry.LevelIndex != level)
            continue;
        if (game::Activity* activity = entry.m_Activity.Get()) {
            activity->GetGameObject().SetActive(true);
            currentActivity = activity;
        }
        // The first entry with the level decides, even if its reference is empty; a later entry
        // with the same LevelIndex is not reached. If no entry matches, all stay off.
        return;
    }
}

void ActivityManager::CurrentActivityComplete() {
    game::Activity* activity = currentActivity.Get();
    if (!activity) {
        engine::io::LogError("No current activity to complete: no entry matches the stored level");
        return;
    }
    // A skip takes the normal completion path, so it counts as completed, shows the result with
    // Cash and fires OnComplete.
    activity->ActivityComplete();
    if (GameManager* hub = GameManager::Instance())
        hub->GoogleAnalytic(activity->GetName() + " Skip");
}

void ActivityManager::NexActivityUnlock() {
    const int32_t unlock = Prefs::GetInt(PrefKeys::UnlockLevel);
    // Only the newest unlocked level opens the next one: level 4 with 4 unlocked stores 5, while
    // replaying level 2 with 5 unlocked changes nothing.
    if (Prefs::GetInt(PrefKeys::Activity) == unlock)
        Prefs::SetInt(PrefKeys::UnlockLevel, unlock + 1);
}

void ActivityManager::SetPlayerPos(engine::Transform* t) {
    if (GameManager* hub = GameManager::Instance())
        hub->SetPlayerPosition(t);
}

// Replaces the earlier text rather than adding to it. The last report before the mission ends is
// the one shown, and the next enabling clears it.
void ActivityManager::ReportAchieved(const std::string& text) {
    if (ActivityManager* manager = Instance())
        if (game::Activity* activity = manager->currentActivity.Get())
            activity->achieved = text;
}

// Used when the mission ends through plain ActivityFailed; ActivityFailedBecause overwrites it
// with its own reason.
void ActivityManager::ReportFailReason(const std::string& text) {
    if (ActivityManager* manager = Instance())
        if (game::Activity* activity = manager->currentActivity.Get())
            activity->failReason = text;
}

void ActivityManager::PlayerInWater(engine::Transform* t) {
    // The move does not depend on the fader: with no fader the player is still put back, just
    // without the fade.
    SetPlayerPos(t);
    if (MissionFader* fader = MissionFader::Instance())
        fader->DoFadingDo();
}

} // namespace game
