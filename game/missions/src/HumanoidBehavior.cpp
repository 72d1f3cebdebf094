/*
 * Plays a named animation on a character and, when asked, puts its body on a marker.
 * ActionTrigger::SetAction finds the character, hands the action name to
 * HumanoidBehavior::SetAction for the cross-fade, then signs up for updates if a marker is set.
 * From there TickUpdate moves the body until the timer runs out and Leave ends the updates.
 * PositionSet, timer and m_placing carry that placement from tick to tick.
 */
#include "game/missions/HumanoidBehavior.h"

#include "engine/io/Log.h"
#include "engine/math/Math.h"
#include "engine/time/Clock.h"
#include "game/core/GameManager.h"
#include "game/player/IKHandlers.h"

namespace game {

namespace {
constexpr float k_ActionFade = 0.1f;
} // namespace

void HumanoidBehavior::Bind(engine::TypeBuilder<HumanoidBehavior>& t) {
    t.Field("CharacterName", &HumanoidBehavior::CharacterName)
        .Field("DefaultAction", &HumanoidBehavior::DefaultAction)
        .Field("ActionPerforming", &HumanoidBehavior::ActionPerforming)
        .Field("AnimationTriggers", &HumanoidBehavior::AnimationTriggers)
        .Operation("SetDefaultState", &HumanoidBehavior::SetDefaultState)
        .Operation("StopAction", &HumanoidBehavior::StopAction)
        .Operation("ActionEvents", &HumanoidBehavior::ActionEvents);
}

// The animator is taken before the default action starts, because that action may come straight
// back to SetAction here, which skips the cross-fade without an animator.
void HumanoidBehavior::OnFirstFrame() {
    m_Animator = GetComponent<engine::anim::Animator>();
    SetDefaultState();
}

void HumanoidBehavior::SetDefaultState() {
    if (ActionTrigger* action = DefaultAction.Get())
        action->SetAction();
}

// The trigger and name are recorded even without an animator. StopAction leaves both alone, so
// they tell the last action started, not one that is surely still running.
void HumanoidBehavior::SetAction(const std::string& action, ActionTrigger* trigger) {
    CurrentTrigger = trigger;
    ActionPerforming = action;
    if (engine::anim::Animator* animator = m_Animator.Get()) {
        animator->CrossFadeInFixedTime(action, k_ActionFade);
        animator->SetBool("Action", true);
    }
}

void HumanoidBehavior::StopAction() {
    if (engine::anim::Animator* animator = m_Animator.Get()) {
        animator->SetBool("Action", false);
        animator->CrossFadeInFixedTime("None", k_ActionFade);
    }
}

void HumanoidBehavior::ActionEvents(const std::string& str) {
    if (AnimationEventTriggers* triggers = AnimationTriggers.Get())
        triggers->EventTrigger(str);
}

// Makes one step of a turn: `timer` works as a rate, so 5 at a 0.02 s frame covers 0.1 of the
// remaining angle, and the caller has to repeat it to come closer.
void HumanoidBehavior::LookAt(engine::Transform* t, float timer) {
    if (!t)
        return;
    engine::Transform& self = GetTransform();
    const engine::math::Quaternion target =
        engine::math::LookRotation(t->Position() - self.Position(), engine::math::k_Up);
    self.SetRotation(engine::math::Slerp(self.Rotation(), target, timer * engine::Time::DeltaTime()));
}

void ActionTrigger::Bind(engine::TypeBuilder<ActionTrigger>& t) {
    t.Field("IsPlayer", &ActionTrigger::IsPlayer)
        .Field("ActionToPerform", &ActionTrigger::ActionToPerform)
        .Field("Behavior", &ActionTrigger::Behavior)
        .Field("AnimationEvents", &ActionTrigger::AnimationEvents)
        .Field("TeleportPosition", &ActionTrigger::TeleportPosition)
        .Field("Lerp", &ActionTrigger::Lerp)
        .Field("LerpSpeed", &ActionTrigger::LerpSpeed)
        .Field("Ik", &ActionTrigger::Ik)
        .Field("OnActionStart", &ActionTrigger::OnActionStart)
        .Field("OnActionStop", &ActionTrigger::OnActionStop)
        .Field("PositionSetTimer", &ActionTrigger::PositionSetTimer)
        .Field("PositionLerpTimer", &ActionTrigger::PositionLerpTimer)
        .Operation("SetAction", &ActionTrigger::SetAction)
        .Operation("StopAction", &ActionTrigger::StopAction);
}

void ActionTrigger::SetAction() {
    PositionSet = false;
    timer = 0.0f;
    // The player's character is looked up only while Behavior is empty; the result is kept for
    // later calls, StopAction and TickUpdate.
    if (IsPlayer && !Behavior)
        if (GameManager* hub = GameManager::Instance())
            if (engine::Transform* player = hub->Player.Get())
                Behavior = player->GetGameObject().GetComponentInChildren<HumanoidBehavior>(true);
    HumanoidBehavior* behavior = Behavior.Get();
    if (!behavior) {
        engine::io::LogError("ActionTrigger '" + GetName() + "' has no character to act");
        return;
    }
    behavior->SetAction(ActionToPerform, this);
    if (AnimationEvents)
        behavior->AnimationTriggers = AnimationEvents;
    if (AS::StateIK* ik = Ik.Get())
        ik->SetIk(true);
    // m_placing keeps a repeated SetAction from signing up twice; the repeat only restarts the
    // timer.
    if (TeleportPosition && !m_placing) {
        m_placing = true;
        AddUpdate();
    }
    OnActionStart.Invoke();
}

void ActionTrigger::StopAction() {
    if (HumanoidBehavior* behavior = Behavior.Get())
        behavior->StopAction();
    if (AS::StateIK* ik = Ik.Get())
        ik->SetIk(false);
    OnActionStop.Invoke();
}

void ActionTrigger::Leave() {
    if (!m_placing)
        return;
    m_placing = false;
    RemoveUpdate();
}

void ActionTrigger::TickUpdate() {
    if (PositionSet)
        return;
    HumanoidBehavior* behavior = Behavior.Get();
    engine::Transform* marker = TeleportPosition.Get();
    // Either reference may be gone by now; leaving ends the updates with PositionSet still false.
    if (!behavior || !marker) {
        Leave();
        return;
    }
    engine::Transform& body = behavior->GetTransform();
    const float dt = engine::Time::DeltaTime();
    if (!Lerp) {
        // Held on the marker every frame, so animation or physics cannot pull it off early.
        body.SetPositionAndRotation(marker->Position(), marker->Rotation());
        timer += dt;
        // With 0.02 s frames and PositionSetTimer 0.05 the timer reads 0.02, 0.04, 0.06, so the
        // body is held for three ticks; a setting of 0 still gives one.
        if (timer >= PositionSetTimer) {
            PositionSet = true;
            Leave();
        }
        return;
    }
    // A share of the remaining gap, so the approach slows down: LerpSpeed 5 at 0.02 s gives 0.1,
    // taking 10 units to 9, then 8.1. Time, not distance, ends it.
    const float step = engine::math::Clamp01(LerpSpeed * dt);
    body.SetPosition(engine::math::Lerp(body.Position(), marker->Position(), step));
    body.SetRotation(engine::math::Slerp(body.Rotation(), marker->Rotation(), LerpSpeed * dt));
    timer += dt;
    if (timer >= PositionLerpTimer) {
        PositionSet = true;
        Leave();
    }
}

} // namespace game
