#pragma once

#include "engine/anim/Animator.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/time/Sequence.h"
#include "game/player/CharacterController.h"

namespace AS {

/// Drives a companion that follows a target (the player by default) over the navigation mesh:
/// the agent plans and supplies a desired velocity, the companion's own CharacterController
/// walks it. The character, not the agent, is the authority on where the companion stands.
class AIController : public engine::Behaviour {
public:
    engine::Ref<engine::Transform> target;
    float StoppingDistance = 2.0f;
    bool Debug = false;
    /// Step aside rather than stand between the main camera and the target: while the companion is
    /// within `CameraLineClearance` of that line (seen from above, between the two), it heads for a
    /// point beside the target on its own side of the line instead of the target itself.
    bool KeepOffCameraLine = false;
    float CameraLineClearance = 1.5f;

    engine::nav::NavMeshAgent* agent() const { return m_agent.Get(); }
    CharacterController* character() const { return m_character.Get(); }
    engine::Transform* Player() const { return m_player.Get(); }
    engine::anim::Animator* m_Animator() const { return m_animator.Get(); }

    void SetTarget(engine::Transform* t) { target = t; }
    void SetTargetPlayer();
    /// Arrived: route planned, within the stopping distance, not moving along a route, and the
    /// route complete (a partial or invalid route never counts as arrived).
    bool ReachDestination() const;
    engine::math::Vector3 DirFromAngel(float angleInDegrees, bool angleIsGlobal) const;
    bool StopAgent() { return false; }
    void AnimatorUpdates() {}

    static void Bind(engine::TypeBuilder<AIController>& t);

protected:
    void OnFirstFrame() override;
    void OnPhysicsStep() override;

private:
    engine::Sequence FindPlayer();
    /// Where the agent is sent this step: the target, or beside it off the camera's line.
    engine::math::Vector3 Goal() const;
    engine::Ref<engine::nav::NavMeshAgent> m_agent;
    engine::Ref<CharacterController> m_character;
    engine::Ref<engine::Transform> m_player;
    engine::Ref<engine::anim::Animator> m_animator;
};

} // namespace AS
