#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/Transform.h"
#include "engine/events/Event.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/core/UpdateOptimizer.h"
#include "game/missions/EventTriggers.h"

#include <string>

namespace AS {
class StateIK;
}

namespace game {

class ActionTrigger;

/// A character that acts out scripted moments: it plays a named animator state as its current
/// action (with the animator bool "Action" on) and returns to the state "None" when the action
/// stops. Its clips' named events reach the AnimationEventTriggers of the current action.
class HumanoidBehavior : public engine::Behaviour {
public:
    std::string CharacterName;
    engine::Ref<ActionTrigger> DefaultAction; ///< taken when it starts and on SetDefaultState
    std::string ActionPerforming;
    engine::Ref<ActionTrigger> CurrentTrigger;
    engine::Ref<engine::anim::Animator> m_Animator;
    engine::Ref<AnimationEventTriggers> AnimationTriggers;

    void SetDefaultState();
    /// Cross-fades to the state `action` over 0.1 s and sets "Action".
    virtual void SetAction(const std::string& action, ActionTrigger* trigger);
    /// Clears "Action" and cross-fades to "None" over 0.1 s.
    void StopAction();
    /// A named event of the character's clips, passed to the current action's event table.
    void ActionEvents(const std::string& str);
    /// Turns once toward `t` (world up) by `timer` times the frame time, at most all the way.
    void LookAt(engine::Transform* t, float timer);

    static void Bind(engine::TypeBuilder<HumanoidBehavior>& t);

protected:
    void OnFirstFrame() override;
};

/// One scripted action: which character, which animator state, where to put the character
/// (snapped and held for PositionSetTimer, or glided for PositionLerpTimer), which hand IK to
/// switch on, and the events at its start and stop. It ticks with the hub only while placing.
class ActionTrigger : public engine::Behaviour, public IUpdateOptimizer<ActionTrigger> {
public:
    bool IsPlayer = false;
    std::string ActionToPerform = "None";
    engine::Ref<HumanoidBehavior> Behavior;
    engine::Ref<AnimationEventTriggers> AnimationEvents;
    engine::Ref<engine::Transform> TeleportPosition;
    bool Lerp = false;
    float LerpSpeed = 2.0f;
    engine::Ref<AS::StateIK> Ik;
    engine::Event<> OnActionStart;
    engine::Event<> OnActionStop;
    float PositionSetTimer = 0.5f;
    float PositionLerpTimer = 2.0f;
    bool PositionSet = false;
    float timer = 0.0f;

    void SetAction();
    void StopAction();
    /// Placement step while joined: snap and hold, or glide.
    void TickUpdate();
    bool IsPlacing() const { return m_placing; }

    static void Bind(engine::TypeBuilder<ActionTrigger>& t);

protected:
    void OnDisabled() override { Leave(); }

private:
    void Leave();
    bool m_placing = false;
};

} // namespace game
