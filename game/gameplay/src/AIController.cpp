/*
 * Steers a character toward a target with a navigation agent that plans while a
 * CharacterController moves the body. The first frame caches the components and starts a coroutine
 * that waits for the game manager and takes its player as target. From then on each physics step
 * aligns the agent with the body, refreshes its destination and feeds its desired velocity to the
 * walker.
 */
#include "game/gameplay/AIController.h"

#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "game/core/GameManager.h"

#include <cmath>

namespace AS {

void AIController::Bind(engine::TypeBuilder<AIController>& t) {
    t.Field("target", &AIController::target)
        .Field("StoppingDistance", &AIController::StoppingDistance)
        .Field("Debug", &AIController::Debug)
        .Operation("SetTarget", &AIController::SetTarget)
        .Operation("SetTargetPlayer", &AIController::SetTargetPlayer);
}

void AIController::OnFirstFrame() {
    auto agents = GetGameObject().GetComponentsInChildren<engine::nav::NavMeshAgent>(true);
    m_agent = agents.empty() ? nullptr : agents.front();
    m_character = GetComponent<CharacterController>();
    m_animator = GetComponent<engine::anim::Animator>();
    if (engine::nav::NavMeshAgent* a = m_agent.Get()) {
        a->SetEnabled(true);
        if (&a->GetTransform() != &GetTransform())
            a->GetTransform().SetParent(&GetTransform());
        a->updateRotation = false;
        a->updatePosition = true;
    }
    engine::StartSequence(this, FindPlayer());
}

engine::Sequence AIController::FindPlayer() {
    // Checked again each frame, because the manager may not exist yet when this object starts.
    while (!game::GameManager::Instance())
        co_await engine::NextFrame();
    SetTargetPlayer();
}

void AIController::SetTargetPlayer() {
    if (game::GameManager* hub = game::GameManager::Instance())
        target = hub->Player.Get();
}

void AIController::OnPhysicsStep() {
    CharacterController* walker = m_character.Get();
    engine::nav::NavMeshAgent* a = m_agent.Get();
    if (a && &a->GetTransform() != &GetTransform()) {
        const engine::math::Vector3 here = GetTransform().Position();
        // Where the agent stands on the mesh, not its Transform: that Transform is a child of the
        // companion and is carried along by every push, so it never shows how far the body went.
        const engine::math::Vector3 stands =
            a->NextPosition() + engine::math::Vector3(0.0f, a->baseOffset, 0.0f);
        // Up to half a metre of drift is absorbed by moving the agent's Transform; beyond that,
        // say after a hard push of 0.6 m, the agent is warped to the body.
        if (glm::distance(stands, here) > 0.5f)
            a->Warp(here);
        else
            a->GetTransform().SetPosition(here);
    }
    if (!walker)
        return;
    // Without a target or agent the walker still gets a zero move, so it is told to stand still.
    if (!target || !a) {
        walker->Move(engine::math::Vector3(0.0f), false);
        return;
    }
    a->Resume();
    // Re-sending an unchanged destination would only hold the route as pending for a frame.
    const engine::math::Vector3 goal = target->Position();
    if (!a->HasPath() || glm::distance(goal, a->Destination()) > 1e-3f)
        a->SetDestination(goal);
    // Must precede ReachDestination(), which compares the remaining distance with the agent's
    // copy.
    a->stoppingDistance = StoppingDistance;
    walker->Move(ReachDestination() ? engine::math::Vector3(0.0f) : a->DesiredVelocity(), false);
}

// A pending path never counts as arrival, since its remaining distance isn't settled yet.
bool AIController::ReachDestination() const {
    const engine::nav::NavMeshAgent* a = m_agent.Get();
    if (!a || a->PathPending())
        return false;
    if (a->RemainingDistance() > a->stoppingDistance)
        return false;
    if (a->HasPath() && glm::length(a->Velocity()) != 0.0f)
        return false;
    return a->GetPathStatus() == engine::nav::PathStatus::Complete;
}

engine::math::Vector3 AIController::DirFromAngel(float angleInDegrees, bool angleIsGlobal) const {
    // Local angles are offset by the body's yaw: with yaw 90, local 0 gives +X; global 0 gives +Z.
    if (!angleIsGlobal)
        angleInDegrees += GetTransform().EulerAngles().y;
    const float a = angleInDegrees * 3.14159265358979f / 180.0f;
    return {std::sin(a), 0.0f, std::cos(a)};
}

} // namespace AS
