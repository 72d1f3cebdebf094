#pragma once

#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/player/MinMax.h"

#include <string>

// Behaviours that animator controller files attach to states, registered under their class names.

/// Writes the animator bool `BoolString`: BoolEnterValue when the state is entered, BoolUpdate on
/// every update while in it, BoolExitValue when it is left.
class m_AnimatorSetBool : public engine::anim::StateMachineBehaviour {
public:
    std::string BoolString = "StickToGround";
    bool BoolEnterValue = false;
    bool BoolUpdate = false;
    bool BoolExitValue = false;

    void OnStateEnter(engine::anim::Animator& animator, const engine::anim::AnimatorStateInfo&, int) override;
    void OnStateUpdate(engine::anim::Animator& animator, const engine::anim::AnimatorStateInfo&,
                       int) override;
    void OnStateExit(engine::anim::Animator& animator, const engine::anim::AnimatorStateInfo&, int) override;

    static void Bind(engine::TypeBuilder<m_AnimatorSetBool>& t);
};

/// Clears the animator bool `BoolString` when the state is left.
class m_AnimatorExitBool : public engine::anim::StateMachineBehaviour {
public:
    std::string BoolString;

    void OnStateExit(engine::anim::Animator& animator, const engine::anim::AnimatorStateInfo&, int) override;

    static void Bind(engine::TypeBuilder<m_AnimatorExitBool>& t);
};

/// Pushes the rigid body on the animator's object with `Direction` (in the body's own axes)
/// while the state's normalised time lies strictly inside `Range`, at each root-motion update.
class m_AddForce : public engine::anim::StateMachineBehaviour {
public:
    MinMax Range{0.0f, 1.0f};
    engine::ForceMode m_ForceMode = engine::ForceMode::Force;
    engine::math::Vector3 Direction{0.0f};

    void OnStateEnter(engine::anim::Animator& animator, const engine::anim::AnimatorStateInfo&, int) override;
    void OnStateMove(engine::anim::Animator& animator, const engine::anim::AnimatorStateInfo& info,
                     int) override;

    static void Bind(engine::TypeBuilder<m_AddForce>& t);

private:
    engine::Ref<engine::Rigidbody> m_Rigidbody;
};

/// Calls the operation "FireAttack" of the components on the animator's object (the fire ability)
/// when the state is entered.
class AttackBehavior : public engine::anim::StateMachineBehaviour {
public:
    void OnStateEnter(engine::anim::Animator& animator, const engine::anim::AnimatorStateInfo&, int) override;
};

/// Settles one body part of a dying model driven by an animal controller of the pack's second
/// dragon type: past 0.4 of the first layer's current state, the animator object's fifth child
/// moves toward its parent's origin while the state plays, and is set to (0, -0.095, 0) when the
/// state is left under the same test.
class Deathbehavior : public engine::anim::StateMachineBehaviour {
public:
    void OnStateUpdate(engine::anim::Animator& animator, const engine::anim::AnimatorStateInfo&,
                       int) override;
    void OnStateExit(engine::anim::Animator& animator, const engine::anim::AnimatorStateInfo&, int) override;

private:
    /// The part to move, when the model qualifies now; null otherwise.
    static engine::Transform* SettlingPart(engine::anim::Animator& animator);
};
