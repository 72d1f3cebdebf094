#pragma once

#include "engine/core/Transform.h"
#include "engine/events/Event.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/core/Layers.h"

#include <string>
#include <vector>

namespace game {

/// A trigger volume that fires its events when a collider whose object carries one of
/// `TriggerTags` enters or leaves. A tag listed twice fires twice. Pick-ups derive from it and
/// override the two reactions, reusing CheckTags.
class TriggerEvents : public engine::Behaviour {
public:
    std::vector<std::string> TriggerTags{layers::k_PlayerTag};
    engine::Event<> OnTriggerEnterEvent;
    engine::Event<> OnTriggerExitEvent;

    /// For each listed tag the collider carries: OnTriggerEnterEvent.
    void OnTriggerEnter(engine::Collider& other) override;
    /// For each listed tag the collider carries: OnTriggerExitEvent; then the button of a
    /// ButtonEventsAssign on this object, when it has one, is hidden (armed or not).
    void OnTriggerExit(engine::Collider& other) override;
    /// Whether `other`'s object carries `tag`.
    bool CheckTags(const engine::Collider& other, const std::string& tag) const;

    static void Bind(engine::TypeBuilder<TriggerEvents>& t);
};

/// A volume that carries whoever enters: a counted collider's transform becomes a child of
/// this object (so it rides a moving platform) and goes back to the scene root when it leaves.
class MakeChildEvent : public engine::Behaviour {
public:
    std::vector<std::string> TriggerTags{layers::k_PlayerTag};
    engine::Event<> OnTriggerEnterEvent;
    engine::Event<> OnTriggerExitEvent;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    bool CheckTags(const engine::Collider& other, const std::string& tag) const;

    static void Bind(engine::TypeBuilder<MakeChildEvent>& t);
};

/// A volume that turns its lookers toward whoever enters. Lookers turn only when the enter
/// event is wired: an unwired trigger turns nobody.
class LookAtTrigger : public engine::Behaviour {
public:
    std::vector<std::string> TriggerTags{layers::k_PlayerTag};
    std::vector<engine::Ref<engine::Transform>> Looker;
    engine::Event<> OnTriggerEnterEvent;
    engine::Event<> OnTriggerExitEvent;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    bool CheckTags(const engine::Collider& other, const std::string& tag) const;
    /// Turns `looker` once: from this trigger's own rotation toward the rotation that looks
    /// from this trigger to `t`, by 100 times the frame time (at once from 0.01 s frames on).
    void LookAt(engine::Transform* t, engine::Transform* looker);

    static void Bind(engine::TypeBuilder<LookAtTrigger>& t);
};

} // namespace game
