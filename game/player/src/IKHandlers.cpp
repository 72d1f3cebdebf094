/*
 * Drives the inverse kinematics components from game state. LookAtIKHandler fades a look-at weight
 * by camera angle and player speed, StateIK attaches hands to targets and releases them again, and
 * RagDoll switches the animator off after a random delay. StateIK funnels enabling, disabling and
 * its two operations through SetIk, so hands, posers and the lerp change together.
 */
#include "game/player/IKHandlers.h"

#include "Operations.h"
#include "engine/anim/Animator.h"
#include "engine/anim/BipedIK.h"
#include "engine/anim/HandPoser.h"
#include "engine/anim/LookAtIK.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/time/Clock.h"
#include "game/core/GameManager.h"

namespace AS {

namespace math = engine::math;

// --- LookAtIKHandler ---------------------------------------------------------------------------

void LookAtIKHandler::Bind(engine::TypeBuilder<LookAtIKHandler>& t) {
    t.Field("camera", &LookAtIKHandler::camera).Field("viewAngle", &LookAtIKHandler::viewAngle);
}

void LookAtIKHandler::OnFirstFrame() {
    LIK = GetComponent<engine::anim::LookAtIK>();
    if (game::GameManager* hub = game::GameManager::Instance())
        if (engine::Transform* player = hub->Player.Get())
            m_RigidBody = player->GetGameObject().GetComponent<engine::Rigidbody>();
}

// Decides afresh each tick whether to look, then moves the weight toward that decision instead of
// jumping.
void LookAtIKHandler::TickUpdate() {
    const engine::Transform& self = GetTransform();
    look = false;
    if (const engine::render::Camera* cam = camera.Get()) {
        const float angle = math::Angle(self.Forward(), cam->GetTransform().Position() - self.Position());
        // The limit is half of viewAngle: at 120, the camera must be at least 60 degrees away from
        // the forward axis.
        look = angle >= viewAngle / 2.0f;
    }
    // Moving faster than 1 unit per second overrides the camera test.
    if (const engine::Rigidbody* rb = m_RigidBody.Get(); rb && math::Magnitude(rb->Velocity()) > 1.0f)
        look = false;
    // At 2 per second a full fade from 0 to 1 takes half a second.
    w = math::MoveTowards(w, look ? 1.0f : 0.0f, 2.0f * engine::Time::DeltaTime());
    if (engine::anim::LookAtIK* lik = LIK.Get())
        lik->weight = w;
}

// --- StateIK -----------------------------------------------------------------------------------

void StateIK::Bind(engine::TypeBuilder<StateIK>& t) {
    t.Field("Manual", &StateIK::Manual)
        .Field("IsPlayer", &StateIK::IsPlayer)
        .Field("Body", &StateIK::Body)
        .Field("EffectPostion", &StateIK::EffectPostion)
        .Field("EffectRotation", &StateIK::EffectRotation)
        .Field("RightHand", &StateIK::RightHand)
        .Field("LeftHand", &StateIK::LeftHand)
        .Field("RightHandPoser", &StateIK::RightHandPoser)
        .Field("LeftHandPoser", &StateIK::LeftHandPoser)
        .Field("RightHandPoseTransfrom", &StateIK::RightHandPoseTransfrom)
        .Field("LeftHandPoseTransForm", &StateIK::LeftHandPoseTransForm)
        .Operation("SetIk", &StateIK::SetIk)
        .Operation("ResetPosition", &StateIK::ResetPosition);
}

void StateIK::OnCreated() {
    // World-space pose at creation, which ResetPosition restores later.
    DefaultPos = GetTransform().Position();
    DefaultRot = GetTransform().Rotation();
}

void StateIK::OnEnabled() {
    if (!Manual)
        SetIk(true);
}

void StateIK::OnDisabled() {
    if (!Manual)
        SetIk(false);
}

void StateIK::SetIk(bool status) {
    // The lerp is found by its registered name and kept. While none is found, the search repeats
    // on each call.
    if (!m_lerp) {
        m_lerp = detail::FindByTypeName(GetGameObject(), "TransformPositionLerp");
        m_startLerp = m_lerp ? detail::FindOperation(*m_lerp, "StartLerp", engine::ArgKind::Bool) : nullptr;
    }
    // A Body that is already set wins; otherwise the player's is looked up once the hub knows the
    // player.
    if (IsPlayer && !Body)
        if (game::GameManager* hub = game::GameManager::Instance())
            if (engine::Transform* player = hub->Player.Get())
                Body = player->GetGameObject().GetComponentInChildren<engine::anim::BipedIK>(true);
    if (engine::Component* lerp = m_lerp.Get(); lerp && m_startLerp)
        m_startLerp->call(*lerp, engine::Argument{status});

    const float weight = status ? 1.0f : 0.0f;
    if (engine::anim::BipedIK* body = Body.Get()) {
        auto steer = [&](engine::anim::HandEffector& effector, const engine::Ref<engine::Transform>& target) {
            // A hand without a target keeps its effector settings untouched.
            if (!target)
                return;
            // The target is assigned on release too; only the weights drop to 0. A weight whose
            // Effect flag is off is left as it was.
            effector.target = target;
            if (EffectPostion)
                effector.positionWeight = weight;
            if (EffectRotation)
                effector.rotationWeight = weight;
        };
        steer(body->leftHand, LeftHand);
        steer(body->rightHand, RightHand);
    }
    auto pose = [status](engine::anim::HandPoser* poser, const engine::Ref<engine::Transform>& root) {
        if (!poser)
            return;
        // Releasing clears the pose root before the poser is disabled, so no old pose stays
        // referenced.
        poser->poseRoot = status ? root : engine::Ref<engine::Transform>();
        poser->SetEnabled(status);
    };
    pose(RightHandPoser.Get(), RightHandPoseTransfrom);
    pose(LeftHandPoser.Get(), LeftHandPoseTransForm);
}

void StateIK::ResetPosition() {
    // Hands are let go before the object moves back. This also applies when Manual is set.
    SetIk(false);
    GetTransform().SetPositionAndRotation(DefaultPos, DefaultRot);
}

// --- RagDoll -----------------------------------------------------------------------------------

void RagDoll::Bind(engine::TypeBuilder<RagDoll>& t) {
    t.Field("time", &RagDoll::time).Field("counter", &RagDoll::counter);
}

void RagDoll::OnFirstFrame() {
    // Replaces whatever value the field was loaded with.
    time = math::Random::Range(1.0f, 4.0f);
}

void RagDoll::OnFrame() {
    counter += engine::Time::DeltaTime();
    // The counter is not reset, so after the delay the animator is disabled again every frame.
    if (counter > time)
        if (engine::anim::Animator* animator = GetComponent<engine::anim::Animator>())
            animator->SetEnabled(false);
}

} // namespace AS
