/*
 * Switches the game into and out of cutscene state as its object is enabled and disabled. OnActive
 * shows the cutscene's objects, informs the other characters and the manager, and decides whether
 * to offer Skip; OnDeactive undoes this. With Manual set, both wait to be called from elsewhere.
 */
#include "game/cutscenes/TimelineEvents.h"

#include "engine/io/Log.h"
#include "game/core/PrefKeys.h"
#include "game/cutscenes/TimelineHandler.h"
#include "game/cutscenes/TimelineManager.h"

namespace AS {

void TimelineEvents::Bind(engine::TypeBuilder<TimelineEvents>& t) {
    t.Field("SkipAble", &TimelineEvents::SkipAble)
        .Field("Manual", &TimelineEvents::Manual)
        .Field("TimelineObjects", &TimelineEvents::TimelineObjects)
        .Field("OtherCharacters", &TimelineEvents::OtherCharacters)
        .Field("OnTimelineStart", &TimelineEvents::OnTimelineStart)
        .Field("OnTimelineEnd", &TimelineEvents::OnTimelineEnd)
        .Operation("OnActive", &TimelineEvents::OnActive)
        .Operation("OnDeactive", &TimelineEvents::OnDeactive);
}

void TimelineEvents::OnEnabled() {
    if (!Manual)
        OnActive();
}

void TimelineEvents::OnDisabled() {
    if (!Manual)
        OnDeactive();
}

void TimelineEvents::OnActive() {
    for (const auto& object : TimelineObjects)
        if (object)
            object->SetActive(true);
    for (const auto& character : OtherCharacters)
        if (character)
            character->IsTimeLine(true);
    TimelineManager* manager = TimelineManager::Instance();
    if (manager)
        manager->isTimeLine(true);
    // Listeners run after the characters and the manager have changed over, so they find the
    // cutscene state already set.
    OnTimelineStart.Invoke();
    // The seen flag is keyed by this object's name, so cutscene objects of one name share it.
    const std::string& key = GetGameObject().GetName();
    // Read before the flag is written, or the first showing would count as seen. The first time
    // there is no Skip; from the second on it is offered if SkipAble is set.
    const bool seen = game::Prefs::GetInt(key) == 1;
    if (!seen)
        game::Prefs::SetInt(key, 1);
    const bool offerSkip = seen && SkipAble;
    if (manager)
        manager->SkipButtonHandler(offerSkip);
    engine::io::LogInfo("Cutscene " + key + " starts" + (offerSkip ? ", Skip offered" : ""));
}

void TimelineEvents::OnDeactive() {
    for (const auto& object : TimelineObjects)
        if (object)
            object->SetActive(false);
    for (const auto& character : OtherCharacters)
        if (character)
            character->IsTimeLine(false);
    if (TimelineManager* manager = TimelineManager::Instance()) {
        manager->SkipButtonHandler(false);
        manager->isTimeLine(false);
    }
    engine::io::LogInfo("Cutscene " + GetGameObject().GetName() + " ends");
    // Comes last, so that listeners find the objects hidden and the manager out of cutscene state.
    OnTimelineEnd.Invoke();
}

} // namespace AS
