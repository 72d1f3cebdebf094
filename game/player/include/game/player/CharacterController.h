#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/physics/LayerMask.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/player/Grounder.h"
#include "game/player/MinMax.h"

#include <algorithm>
#include <cmath>

namespace engine {
class Rigidbody;
namespace anim {
class FootGrounder;
}
namespace render {
class Camera;
}
} // namespace engine

namespace AS {

using engine::math::Quaternion;
using engine::math::Vector3;

class ControllerInputManager;

/// Moves a dragon with its rigid body, its animator and its foot grounder. The owner calls Move
/// once per tick (the player's input reader per frame, the companion per physics step); the
/// horizontal velocity is written when the animator moves the root (root motion, or fixed
/// speeds), so the dragon's object carries the Animator next to this component.
///
/// Animator parameters written: floats "Forward", "Turn", "FlyForward", "JumpHeight",
/// "JumpForward" (damped 0.1 s), "AngleDeltaRad"; bools "OnGround", "CanMove", "IsFlying". Read:
/// bools "Jumping", "Interacting", "FreezeRotation" (set by state behaviours). States cross-faded
/// to: "Jump", "Land", "RunLand".
class CharacterController : public engine::Behaviour, public engine::anim::RootMotionReceiver {
public:
    // --- Designer fields ----------------------------------------------------------------------
    /// The visible model's pivot: it leans, cameras follow it. Empty: no leaning.
    engine::Ref<engine::Transform> m_Character;
    bool UseRootMotion = true;                ///< ground speed from root motion instead of the fixed speeds
    float m_WalkMovementSpeed = 2.0f;         ///< units/s below the run threshold without root motion
    MinMax m_RunMovementSpeed{2.0f, 5.0f};    ///< units/s; the max applies (slider 2..10)
    float m_MovingTurnSpeed = 360.0f;         ///< degrees/s at full forward amount
    float m_StationaryTurnSpeed = 180.0f;     ///< degrees/s standing
    float m_JumpPower = 12.0f;                ///< upward speed at the start of a jump, units/s
    float m_AirMovementSpeed = 5.0f;          ///< horizontal speed scale airborne, units/s
    float m_MoveSpeedMultiplier = 1.0f;       ///< scales root motion and strafing
    float m_LeanAngle = 10.0f;                ///< degrees, 0..15
    engine::physics::LayerMask ForwardMask;   ///< layers that block forward movement
    float ForwarCastHeight = 0.0f;            ///< height of the forward ray above the pivot
    float ForwarCastDistance = 0.0f;          ///< length of the forward ray; 0 never blocks
    GrounderAsset m_Grounder;                 ///< without it Move does nothing
    float m_GravityMultiplier = 2.0f;         ///< gravity while airborne, in multiples of the world's (1..4)
    float m_GroundCheckDistance = 0.2f;       ///< probe start above the pivot (changes during jumps)
    float m_GroundCheckDistanceOffset = 0.1f; ///< probe reach below the pivot (changes during jumps)
    engine::physics::LayerMask GroundMask;    ///< ground for the probe and the flight clearance
    float m_FlyGroundCheckDistance = 0.0f;    ///< flight clearance below the pivot; 0 for none
    float m_FlyMoveSpeed = 20.0f;             ///< units/s at full forward amount in flight
    float m_FlyBoostMoveSpeed = 60.0f;        ///< units/s while the forward amount exceeds 0.5
    float m_FlyClimbSpeed = 12.0f;            ///< units/s straight up (or down) at a full climb (or descend)
    bool m_Strafing = false; ///< without root motion the ground velocity also slides sideways

    /// One tick: `move` is a world-space wish of any length (above 1 reduced to 1), `jump` a jump
    /// request. Probes the ground, jumps or falls, turns and leans, feeds the animator, flies.
    void Move(Vector3 move, bool jump);

    /// Flight switch: the next tick flies (gravity off, facing the camera's view) or hands the
    /// dragon back to the ground and fall logic.
    bool Fly() const { return m_Fly; }
    void SetFly(bool value) { m_Fly = value; }
    /// Straight-up wish of the coming flight ticks, in [-1, 1] (1 climbs at m_FlyClimbSpeed, -1
    /// descends); added to the flight velocity, which otherwise follows the camera's pitch. Kept
    /// until written again; nothing on the ground.
    float Climb() const { return m_Climb; }
    void SetClimb(float amount) { m_Climb = std::isfinite(amount) ? std::clamp(amount, -1.0f, 1.0f) : 0.0f; }
    /// While true Move does nothing at all.
    bool Driving() const { return m_Driving; }
    void SetDriving(bool value) { m_Driving = value; }

    // --- State of the last tick ---------------------------------------------------------------
    bool IsGrounded() const { return m_IsGrounded; }
    float ForwardAmount() const { return m_ForwardAmount; } ///< local forward, 0 when blocked
    float TurnAmount() const { return m_TurnAmount; }       ///< local sideways
    float FlyAmount() const { return m_FlyAmount; }         ///< local forward, never blocked
    float RunAmount() const { return m_RunAmount; }         ///< 100 x forward clamped to [0, 1]
    /// Signed degrees from the heading to the requested direction, clockwise seen from above
    /// positive, in (-180, 180].
    float AngleDiff() const { return m_AngleDiff; }
    bool CanMoveForward() const { return m_CanMoveForward; }
    bool Jumping() const { return m_Jumping; }
    bool Interacting() const { return m_Interacting; }
    bool FreezeRotation() const { return m_FreezeRotation; }
    /// The probe distances as designed (taken when the component starts).
    float OrigGroundCheckDistance() const { return m_OrigGroundCheckDistance; }
    float OrigGroundCheckOffsetDistance() const { return m_OrigGroundCheckOffsetDistance; }

    static void Bind(engine::TypeBuilder<CharacterController>& t);

protected:
    void OnFirstFrame() override;
    /// The velocity step, once per animator update.
    void OnRootMoved() override;

private:
    void Start();
    void HandleGroundedMovement(bool jump);
    void HandleAirborneMovement();
    bool CanMove(const Vector3& moveDir) const;
    /// Where the simulation has the dragon (its body may be drawn up to a step behind): what the
    /// probes start from.
    Vector3 SimulatedPosition() const;
    void ApplyExtraTurnRotation(float dt);
    void UpdateHeading();
    void Lean(const Vector3& localMove, float dt);
    void UpdateAnimator(float dt);
    void FlyStep(float dt);
    float TurnRate() const;

    engine::Ref<engine::Rigidbody> m_Rigidbody;
    engine::Ref<engine::anim::Animator> m_Animator;
    engine::Ref<engine::Transform> m_Transform;
    engine::Ref<ControllerInputManager> m_ControllerInput;
    engine::Ref<engine::anim::FootGrounder> m_GrounderIK;
    engine::Ref<engine::render::Camera> m_Cam;
    bool m_Started = false;
    bool m_IsGrounded = false;
    float m_TurnAmount = 0.0f;
    float m_ForwardAmount = 0.0f;
    float m_FlyAmount = 0.0f;
    float m_RunAmount = 0.0f;
    float m_OrigGroundCheckDistance = 0.0f;
    float m_OrigGroundCheckOffsetDistance = 0.0f;
    float m_AngleDiff = 0.0f;
    Vector3 m_MoveDirection{0.0f};
    float m_ClearanceLift = 0.0f; ///< upward speed of this frame's ground clearance, units/s
    bool m_Jumping = false;
    bool m_CanMoveForward = false;
    bool m_Interacting = false;
    bool m_FreezeRotation = false;
    bool m_Fly = false;
    float m_Climb = 0.0f;
    bool m_Driving = false;
};

} // namespace AS
