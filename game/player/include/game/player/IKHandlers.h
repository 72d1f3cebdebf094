#pragma once

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/core/UpdateOptimizer.h"

namespace engine {
class Rigidbody;
struct OperationInfo;
namespace anim {
class Animator;
class BipedIK;
class HandPoser;
class LookAtIK;
} // namespace anim
namespace render {
class Camera;
}
} // namespace engine

namespace AS {

using engine::math::Quaternion;
using engine::math::Vector3;

/// Fades the head look-at of its object in and out: it looks while the camera is at least
/// viewAngle / 2 degrees away from the object's forward and the player moves at 1 unit/s or
/// slower; the weight follows at 2 per second. Ticks through the hub while enabled.
class LookAtIKHandler : public game::TickBehaviour<LookAtIKHandler> {
public:
    engine::Ref<engine::render::Camera> camera; ///< designer-set; none: never looks
    float viewAngle = 150.0f;                   ///< degrees
    engine::Ref<engine::anim::LookAtIK> LIK;    ///< taken on the first frame from this object
    engine::Ref<engine::Rigidbody> m_RigidBody; ///< the player's, taken on the first frame
    bool look = false;
    float w = 0.0f; ///< current look weight

    /// The look step; called by the hub once per frame while enabled.
    void TickUpdate();

    static void Bind(engine::TypeBuilder<LookAtIKHandler>& t);

protected:
    void OnFirstFrame() override;
};

/// Steers the hands of a full-body IK rig onto props during scripted actions, with optional
/// finger poses and a position lerp companion ("TransformPositionLerp" on the same object, driven
/// through its "StartLerp" operation).
class StateIK : public engine::Behaviour {
public:
    bool Manual = true;    ///< false: the IK follows this component's enabled state
    bool IsPlayer = false; ///< use the player's rig when Body is empty
    engine::Ref<engine::anim::BipedIK> Body;
    bool EffectPostion = true;
    bool EffectRotation = false;
    engine::Ref<engine::Transform> RightHand;
    engine::Ref<engine::Transform> LeftHand;
    engine::Ref<engine::anim::HandPoser> RightHandPoser;
    engine::Ref<engine::anim::HandPoser> LeftHandPoser;
    engine::Ref<engine::Transform> RightHandPoseTransfrom;
    engine::Ref<engine::Transform> LeftHandPoseTransForm;
    engine::Ref<engine::Component> m_lerp;         ///< the position lerp companion, found at first use
    Vector3 DefaultPos{0.0f};                      ///< world position when created
    Quaternion DefaultRot{1.0f, 0.0f, 0.0f, 0.0f}; ///< world rotation when created

    /// Hands (and posers) onto their targets with weight 1, or released with weight 0.
    void SetIk(bool status);
    /// SetIk(false), then back to the world pose remembered when created.
    void ResetPosition();

    static void Bind(engine::TypeBuilder<StateIK>& t);

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    const engine::OperationInfo* m_startLerp = nullptr;
};

/// Hands its model over to physics: after a random 1 to 4 seconds the animator on the same
/// object is switched off (and kept off).
class RagDoll : public engine::Behaviour {
public:
    float time = 0.0f;    ///< seconds before the hand-over, drawn on the first frame
    float counter = 0.0f; ///< seconds elapsed

    static void Bind(engine::TypeBuilder<RagDoll>& t);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};

} // namespace AS
