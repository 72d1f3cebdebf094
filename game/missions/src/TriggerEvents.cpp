/*
 * Turns trigger-volume contacts into designer events, filtered by tag. The three components share
 * one pattern: each enter or exit walks TriggerTags, and a match invokes the matching event.
 * MakeChildEvent also attaches the visitor to its own transform while it is inside, and
 * LookAtTrigger turns its listed transforms before the enter event goes out. Nothing is remembered
 * between contacts, so enter and exit are judged separately.
 */
#include "game/missions/TriggerEvents.h"

#include "engine/math/Math.h"
#include "engine/time/Clock.h"
#include "game/missions/EventTriggers.h"

namespace game {

namespace {
// Tests the collider's own object only; a tag on a parent, such as a body above a child collider,
// does not count.
bool Carries(const engine::Collider& other, const std::string& tag) {
    return other.GetGameObject().CompareTag(tag);
}
} // namespace

void TriggerEvents::Bind(engine::TypeBuilder<TriggerEvents>& t) {
    t.Field("TriggerTags", &TriggerEvents::TriggerTags)
        .Field("OnTriggerEnterEvent", &TriggerEvents::OnTriggerEnterEvent)
        .Field("OnTriggerExitEvent", &TriggerEvents::OnTriggerExitEvent);
}

bool TriggerEvents::CheckTags(const engine::Collider& other, const std::string& tag) const {
    return Carries(other, tag);
}

// The loop does not stop at a match, so a tag listed twice invokes the event twice, and an empty
// list never invokes it.
void TriggerEvents::OnTriggerEnter(engine::Collider& other) {
    for (const std::string& tag : TriggerTags)
        if (CheckTags(other, tag))
            OnTriggerEnterEvent.Invoke();
}

void TriggerEvents::OnTriggerExit(engine::Collider& other) {
    for (const std::string& tag : TriggerTags)
        if (CheckTags(other, tag))
            OnTriggerExitEvent.Invoke();
    // Walking out of reach takes the offered action away, whoever leaves.
    if (auto* assign = GetComponent<ButtonEventsAssign>())
        if (engine::ui::Button* button = assign->Button.Get())
            button->GetGameObject().SetActive(false);
}

void MakeChildEvent::Bind(engine::TypeBuilder<MakeChildEvent>& t) {
    t.Field("TriggerTags", &MakeChildEvent::TriggerTags)
        .Field("OnTriggerEnterEvent", &MakeChildEvent::OnTriggerEnterEvent)
        .Field("OnTriggerExitEvent", &MakeChildEvent::OnTriggerExitEvent);
}

bool MakeChildEvent::CheckTags(const engine::Collider& other, const std::string& tag) const {
    return Carries(other, tag);
}

void MakeChildEvent::OnTriggerEnter(engine::Collider& other) {
    for (const std::string& tag : TriggerTags) {
        if (!CheckTags(other, tag))
            continue;
        // Attached before the event, so listeners already find the visitor under this object.
        other.GetTransform().SetParent(&GetTransform(), true);
        OnTriggerEnterEvent.Invoke();
    }
}

void MakeChildEvent::OnTriggerExit(engine::Collider& other) {
    for (const std::string& tag : TriggerTags) {
        if (!CheckTags(other, tag))
            continue;
        // The parent from before the enter is not stored, so the visitor leaves with no parent at
        // all.
        other.GetTransform().SetParent(nullptr, true);
        OnTriggerExitEvent.Invoke();
    }
}

void LookAtTrigger::Bind(engine::TypeBuilder<LookAtTrigger>& t) {
    t.Field("TriggerTags", &LookAtTrigger::TriggerTags)
        .Field("Looker", &LookAtTrigger::Looker)
        .Field("OnTriggerEnterEvent", &LookAtTrigger::OnTriggerEnterEvent)
        .Field("OnTriggerExitEvent", &LookAtTrigger::OnTriggerExitEvent);
}

bool LookAtTrigger::CheckTags(const engine::Collider& other, const std::string& tag) const {
    return Carries(other, tag);
}

void LookAtTrigger::OnTriggerEnter(engine::Collider& other) {
    for (const std::string& tag : TriggerTags) {
        // An empty enter event skips the turning as well, not just the invoke.
        if (!CheckTags(other, tag) || OnTriggerEnterEvent.Empty())
            continue;
        for (const engine::Ref<engine::Transform>& looker : Looker)
            LookAt(&other.GetTransform(), looker.Get());
        OnTriggerEnterEvent.Invoke();
    }
}

void LookAtTrigger::OnTriggerExit(engine::Collider& other) {
    for (const std::string& tag : TriggerTags)
        if (CheckTags(other, tag))
            OnTriggerExitEvent.Invoke();
}

// Both the direction and the starting rotation come from this trigger's transform; the looker only
// receives the result. It runs once per matching tag on entry, with a factor of 100 times the
// frame time: 0.005 s gives 0.5, halfway.
void LookAtTrigger::LookAt(engine::Transform* t, engine::Transform* looker) {
    if (!t || !looker)
        return;
    const engine::Transform& self = GetTransform();
    const engine::math::Vector3 direction = t->Position() - self.Position();
    const engine::math::Quaternion target = engine::math::LookRotation(direction, engine::math::k_Up);
    looker->SetRotation(engine::math::Slerp(self.Rotation(), target, 100.0f * engine::Time::DeltaTime()));
}

} // namespace game
