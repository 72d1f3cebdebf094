#include "game/actors/AIController.h"

#include "engine/core/GameObject.h"
#include "engine/math/Math.h"
#include "engine/render/Camera.h"
#include "game/core/GameManager.h"

#include <cmath>

namespace AS {

void AIController::Bind(engine::TypeBuilder<AIController>& t) {
    t.Field("target", &AIController::target)
        .Field("StoppingDistance", &AIController::StoppingDistance)
        .Field("Debug", &AIController::Debug)
        .Field("KeepOffCameraLine", &AIController::KeepOffCameraLine)
        .Field("CameraLineClearance", &AIController::CameraLineClearance)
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
        // Measured across the ground only: on slopes the mesh surface lies up to a cell height
        // off the ground, and warping for that alone would clear the route every step.
        const engine::math::Vector2 across(stands.x - here.x, stands.z - here.z);
        if (glm::length(across) > 0.5f)
            a->Warp(here);
        else
            a->GetTransform().SetPosition(here);
    }
    if (!walker)
        return;
    if (!target || !a) {
        walker->Move(engine::math::Vector3(0.0f), false);
        return;
    }
    a->Resume();
    // Re-sending an unchanged destination would only hold the route as pending for a frame.
    const engine::math::Vector3 goal = Goal();
    if (!a->HasPath() || glm::distance(goal, a->Destination()) > 1e-3f)
        a->SetDestination(goal);
    a->stoppingDistance = StoppingDistance;
    walker->Move(ReachDestination() ? engine::math::Vector3(0.0f) : a->DesiredVelocity(), false);
}

engine::math::Vector3 AIController::Goal() const {
    using engine::math::Vector3;
    const Vector3 goal = target->Position();
    const engine::render::Camera* camera = engine::render::Camera::Main();
    if (!KeepOffCameraLine || !camera)
        return goal;
    const Vector3 eye = camera->GetTransform().Position();
    Vector3 line = goal - eye;
    line.y = 0.0f;
    const float length = engine::math::Magnitude(line);
    if (length < 0.5f)
        return goal;
    const Vector3 along = line / length;
    Vector3 here = GetTransform().Position() - eye;
    here.y = 0.0f;
    const float ahead = engine::math::Dot(here, along);
    if (ahead <= 0.0f || ahead >= length)
        return goal; // behind the camera or beyond the target: not in the picture's way
    const Vector3 lateral = here - along * ahead;
    if (engine::math::Magnitude(lateral) >= CameraLineClearance)
        return goal;
    const Vector3 right(along.z, 0.0f, -along.x);
    const float side = engine::math::Dot(lateral, right) >= 0.0f ? 1.0f : -1.0f;
    return goal + right * (side * (StoppingDistance + CameraLineClearance));
}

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
    if (!angleIsGlobal)
        angleInDegrees += GetTransform().EulerAngles().y;
    const float a = angleInDegrees * 3.14159265358979f / 180.0f;
    return {std::sin(a), 0.0f, std::cos(a)};
}

} // namespace AS
