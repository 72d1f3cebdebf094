/*
 * Reactions to animator states: setting bools, pushing a rigidbody, starting a fire attack and
 * settling a body part during death. The animator is passed into the callbacks, and the objects to
 * act on are found through it. DActionZone is separate: a trigger that gives an action ID to the
 * animal entering it and takes it back on exit.
 */
#include "game/player/StateBehaviours.h"

#include "Operations.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/io/Log.h"
#include "engine/physics/Collider.h"
#include "engine/time/Clock.h"
#include "game/player/AnimalController.h"

#include <algorithm>

using engine::anim::Animator;
using engine::anim::AnimatorStateInfo;

void m_AnimatorSetBool::Bind(engine::TypeBuilder<m_AnimatorSetBool>& t) {
    t.Field("BoolString", &m_AnimatorSetBool::BoolString)
        .Field("BoolEnterValue", &m_AnimatorSetBool::BoolEnterValue)
        .Field("BoolUpdate", &m_AnimatorSetBool::BoolUpdate)
        .Field("BoolExitValue", &m_AnimatorSetBool::BoolExitValue);
}

void m_AnimatorSetBool::OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
    animator.SetBool(BoolString, BoolEnterValue);
}

void m_AnimatorSetBool::OnStateUpdate(Animator& animator, const AnimatorStateInfo&, int) {
    // Written again on every update, so while the state runs this value replaces what other code
    // sets.
    animator.SetBool(BoolString, BoolUpdate);
}

void m_AnimatorSetBool::OnStateExit(Animator& animator, const AnimatorStateInfo&, int) {
    animator.SetBool(BoolString, BoolExitValue);
}

void m_AnimatorExitBool::Bind(engine::TypeBuilder<m_AnimatorExitBool>& t) {
    t.Field("BoolString", &m_AnimatorExitBool::BoolString);
}

void m_AnimatorExitBool::OnStateExit(Animator& animator, const AnimatorStateInfo&, int) {
    animator.SetBool(BoolString, false);
}

void m_AddForce::Bind(engine::TypeBuilder<m_AddForce>& t) {
    t.Field("Range", &m_AddForce::Range)
        .Field("m_ForceMode", &m_AddForce::m_ForceMode)
        .Field("Direction", &m_AddForce::Direction);
}

void m_AddForce::OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
    // Looked up on entry for use in OnStateMove, which does nothing if the animator's object has
    // no rigidbody.
    m_Rigidbody = animator.GetComponent<engine::Rigidbody>();
}

void m_AddForce::OnStateMove(Animator&, const AnimatorStateInfo& info, int) {
    engine::Rigidbody* rb = m_Rigidbody.Get();
    // Both ends of Range are excluded, and the negated comparisons also reject a time that is not
    // a number.
    if (!rb || !(info.normalizedTime > Range.Min()) || !(info.normalizedTime < Range.Max()))
        return;
    // Continuous pushes made per animator update are weighted by their share of a physics step,
    // so the push per second does not depend on the frame rate.
    float share = 1.0f;
    if (m_ForceMode == engine::ForceMode::Force || m_ForceMode == engine::ForceMode::Acceleration) {
        const float fixedDt = engine::Time::FixedDeltaTime();
        // With a 0.01 s frame and a 0.02 s step the share is 0.5, so two frames add up to one
        // push. Impulse and VelocityChange keep a share of 1 on every call.
        share = fixedDt > 0.0f ? engine::Time::DeltaTime() / fixedDt : 1.0f;
    }
    // Direction is in the body's own space and turns with it.
    rb->AddForce(rb->Rotation() * Direction * share, m_ForceMode);
}

void AttackBehavior::OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) {
    if (!AS::detail::CallOnObject(animator.GetGameObject(), "FireAttack"))
        engine::io::LogError("AttackBehavior on '" + animator.GetGameObject().GetName() +
                             "': no component there has the operation FireAttack");
}

// Returns the part to move, or null before 40% of the state has played, for other dragon types, or
// when there are too few children. Update and exit share these conditions.
engine::Transform* Deathbehavior::SettlingPart(Animator& animator) {
    constexpr size_t k_Part = 4; // the fifth child of the animator's object
    if (!(animator.GetCurrentAnimatorStateInfo(0).normalizedTime > 0.4f))
        return nullptr;
    const auto* animal = animator.GetComponent<AS::IAnimalController>();
    if (!animal || animal->DragonType() != AS::IAnimalController::k_SecondDragonType)
        return nullptr;
    engine::Transform& self = animator.GetTransform();
    return self.ChildCount() > k_Part ? &self.GetChild(k_Part) : nullptr;
}

void Deathbehavior::OnStateUpdate(Animator& animator, const AnimatorStateInfo&, int) {
    if (engine::Transform* part = SettlingPart(animator)) {
        // Covers part of the remaining way each frame: 0.02 s gives 0.1. Frames longer than 0.2 s
        // are held at 1 so the part cannot overshoot.
        const float share = std::clamp(engine::Time::DeltaTime() * 5.0f, 0.0f, 1.0f);
        part->SetLocalPosition(engine::math::Lerp(part->LocalPosition(), engine::math::Vector3(0.0f), share));
    }
}

void Deathbehavior::OnStateExit(Animator& animator, const AnimatorStateInfo&, int) {
    // Exit sets the final offset directly, wherever the easing had got to. Leaving the state
    // before the 40% mark moves nothing.
    if (engine::Transform* part = SettlingPart(animator))
        part->SetLocalPosition(engine::math::Vector3(0.0f, -0.095f, 0.0f));
}

namespace AS {

namespace {
IAnimalController* AnimalOf(engine::Collider& other) {
    // Searches upward, since the collider may sit on a child of the animal's object.
    return other.GetGameObject().GetComponentInParent<IAnimalController>();
}
} // namespace

void DActionZone::OnTriggerEnter(engine::Collider& other) {
    if (IAnimalController* animal = AnimalOf(other))
        animal->SetActionID(actionEmotions);
}

void DActionZone::OnTriggerExit(engine::Collider& other) {
    // Resets the ID whatever its current value is; colliders that belong to no animal are ignored.
    if (IAnimalController* animal = AnimalOf(other))
        animal->SetActionID(IAnimalController::k_NoAction);
}

} // namespace AS
