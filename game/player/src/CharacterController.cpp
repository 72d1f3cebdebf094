#include "game/player/CharacterController.h"

#include "engine/anim/FootGrounder.h"
#include "engine/core/GameObject.h"
#include "engine/io/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/time/Clock.h"
#include "game/player/ControllerInputManager.h"

#include <cmath>
#include <numbers>

namespace AS {

namespace math = engine::math;
using engine::RigidbodyConstraints;

namespace {

constexpr float k_DampTime = 0.1f;      // seconds, every damped parameter write
constexpr float k_CrossFade = 0.1f;     // seconds of fixed time, every cross-fade
constexpr float k_LandThreshold = 0.1f; // forward amount above which a landing is a running one

// With no current physics world, an ordinary downward pull stands in, so HandleAirborneMovement
// still has a value to scale.
Vector3 Gravity() {
    const engine::physics::PhysicsWorld* world = engine::physics::PhysicsWorld::Current();
    return world ? world->Gravity() : Vector3(0.0f, -9.81f, 0.0f);
}

// Angle about the vertical axis: 0 along +Z, 90 along +X, so (1, 0, 1) gives 45. The y part is
// ignored.
float HeadingDegrees(const Vector3& v) {
    return std::atan2(v.x, v.z) * 180.0f / std::numbers::pi_v<float>;
}

/// Whether the layer already plays `state` or is fading into it.
bool PlaysOrEnters(const engine::anim::Animator& animator, std::string_view state) {
    // During a fade the current state is still the outgoing one, so the next state has to be asked
    // for as well. Only layer 0 is looked at.
    return animator.GetCurrentAnimatorStateInfo(0).IsName(state) ||
           (animator.IsInTransition(0) && animator.GetNextAnimatorStateInfo(0).IsName(state));
}

} // namespace

void CharacterController::Bind(engine::TypeBuilder<CharacterController>& t) {
    t.Field("m_Character", &CharacterController::m_Character)
        .Field("UseRootMotion", &CharacterController::UseRootMotion)
        .Field("m_WalkMovementSpeed", &CharacterController::m_WalkMovementSpeed)
        .Field("m_RunMovementSpeed", &CharacterController::m_RunMovementSpeed)
        .Field("m_MovingTurnSpeed", &CharacterController::m_MovingTurnSpeed)
        .Field("m_StationaryTurnSpeed", &CharacterController::m_StationaryTurnSpeed)
        .Field("m_JumpPower", &CharacterController::m_JumpPower)
        .Field("m_AirMovementSpeed", &CharacterController::m_AirMovementSpeed)
        .Field("m_MoveSpeedMultiplier", &CharacterController::m_MoveSpeedMultiplier)
        .Field("m_LeanAngle", &CharacterController::m_LeanAngle)
        .Field("ForwardMask", &CharacterController::ForwardMask)
        .Field("ForwarCastHeight", &CharacterController::ForwarCastHeight)
        .Field("ForwarCastDistance", &CharacterController::ForwarCastDistance)
        .Field("m_Grounder", &CharacterController::m_Grounder)
        .Field("m_GravityMultiplier", &CharacterController::m_GravityMultiplier)
        .Field("m_GroundCheckDistance", &CharacterController::m_GroundCheckDistance)
        .Field("m_GroundCheckDistanceOffset", &CharacterController::m_GroundCheckDistanceOffset)
        .Field("GroundMask", &CharacterController::GroundMask)
        .Field("m_FlyGroundCheckDistance", &CharacterController::m_FlyGroundCheckDistance)
        .Field("m_FlyMoveSpeed", &CharacterController::m_FlyMoveSpeed)
        .Field("m_FlyBoostMoveSpeed", &CharacterController::m_FlyBoostMoveSpeed)
        .Field("m_FlyClimbSpeed", &CharacterController::m_FlyClimbSpeed)
        .Field("m_Strafing", &CharacterController::m_Strafing)
        .Property<bool>("Fly", [](CharacterController& c, bool v) { c.SetFly(v); })
        .Property<bool>("Driving", [](CharacterController& c, bool v) { c.SetDriving(v); })
        .Operation("Fly", &CharacterController::SetFly)
        .Operation("Driving", &CharacterController::SetDriving);
}

void CharacterController::OnFirstFrame() {
    Start();
}

void CharacterController::Start() {
    // Move also calls Start, because it may come before the first frame. A second run would save
    // probe lengths that a jump has already changed as if they were the originals.
    if (m_Started)
        return;
    m_Started = true;
    engine::GameObject& self = GetGameObject();
    m_Animator = self.GetComponent<engine::anim::Animator>();
    m_Rigidbody = self.GetComponent<engine::Rigidbody>();
    m_GrounderIK = self.GetComponentInChildren<engine::anim::FootGrounder>(true);
    m_ControllerInput = self.GetComponent<ControllerInputManager>();

    if (engine::Rigidbody* rb = m_Rigidbody.Get()) {
        rb->SetUseGravity(true);
        // Scripted turns go through the Transform, so contacts must not spin the body.
        rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
        // Flight covers more than the body's own size in one physics step: sweep it.
        rb->SetCollisionDetectionMode(engine::CollisionDetectionMode::Continuous);
    }
    m_Transform = &GetTransform();
    // Jumping and rising overwrite the working probe lengths; these copies let
    // HandleAirborneMovement restore them once the body stops rising.
    m_OrigGroundCheckDistance = m_GroundCheckDistance;
    m_OrigGroundCheckOffsetDistance = m_GroundCheckDistanceOffset;
    m_Cam = engine::render::Camera::Main();

    // The feet look for the same ground as the body, unless the grounder was given its own probe.
    if (engine::anim::FootGrounder* feet = m_GrounderIK.Get(); feet && !feet->groundHeight) {
        const uint32_t mask = GroundMask;
        // The mask is captured by value, so the probe does not depend on this object staying
        // alive, and later changes to GroundMask do not reach it. The ray covers one unit above to
        // one below the point: a foot at height 5 finds ground between 6 and 4, otherwise nullopt.
        feet->groundHeight = [mask](Vector3 point) -> std::optional<float> {
            constexpr float k_Above = 1.0f; // start above the foot so raised ground is found too
            auto hit =
                engine::physics::Raycast(point + Vector3(0.0f, k_Above, 0.0f), -math::k_Up, 2.0f * k_Above,
                                         mask, engine::physics::QueryTriggerInteraction::Ignore);
            if (!hit)
                return std::nullopt;
            return hit->point.y;
        };
    }

    if (!m_Grounder)
        engine::io::LogInfo("There is No Grounder Assign To this Object");
}

// Takes a world-space direction whose length is the wished strength. The steps below build on each
// other: the probe picks grounded or airborne handling, the amounts feed turning and the Animator,
// and the constraints come last because a jump or FlyStep may change m_IsGrounded.
void CharacterController::Move(Vector3 move, bool jump) {
    if (m_Driving || !m_Grounder)
        return;
    Start();
    engine::Transform* self = m_Transform.Get();
    if (!self)
        return;
    const float dt = engine::Time::DeltaTime();
    ControllerInputManager* input = m_ControllerInput.Get();
    const bool inControl = input && input->CanControl;
    engine::Rigidbody* rb = m_Rigidbody.Get();

    // The flag was read from the Animator by the previous UpdateAnimator.
    if (m_Interacting)
        move = Vector3(0.0f);
    // Keeps the wish in world space for UpdateHeading. A zero wish has no heading and would read
    // as +Z, so the body's own forward replaces it and the difference becomes zero.
    m_MoveDirection = move;
    if (math::Magnitude(move) == 0.0f)
        m_MoveDirection = self->Forward();
    // Caps the length without raising small values: (1, 0, 1) becomes about (0.71, 0, 0.71), while
    // a half-strength wish stays at half.
    if (math::Magnitude(move) > 1.0f)
        move = math::Normalized(move);
    // From here on z is the part along the body's facing and x the part to its side.
    move = self->InverseTransformDirection(move);

    // In flight the flag is not probed; FlyStep holds it true.
    if (!m_Fly)
        m_IsGrounded =
            m_Grounder->Grounded(*self, m_GroundCheckDistance, m_GroundCheckDistanceOffset, GroundMask, this);
    if (inControl && rb)
        rb->SetUseGravity(!m_Fly);

    if (m_IsGrounded)
        HandleGroundedMovement(jump);
    else
        HandleAirborneMovement();

    // An obstacle ahead zeroes the walking amount but not m_FlyAmount, so the ray does not stop
    // flight.
    m_CanMoveForward = CanMove(self->Forward());
    m_ForwardAmount = m_CanMoveForward ? move.z : 0.0f;
    m_FlyAmount = move.z;
    m_RunAmount = 100.0f * math::Clamp01(m_ForwardAmount);
    m_TurnAmount = move.x;

    ApplyExtraTurnRotation(dt);
    UpdateHeading();
    Lean(move, dt);
    UpdateAnimator(dt);
    FlyStep(dt);

    if (engine::anim::FootGrounder* feet = m_GrounderIK.Get()) {
        if (inControl)
            feet->SetEnabled(!m_Fly);
        // Changes by at most 2 per second, so going from 0.5 to 1 after a landing takes a quarter
        // of a second instead of snapping the feet.
        feet->weight = math::MoveTowards(feet->weight, m_IsGrounded ? 1.0f : 0.5f, 2.0f * dt);
    }

    if (rb) {
        if (!m_IsGrounded || m_Fly)
            rb->SetConstraints(rb->Constraints() & ~RigidbodyConstraints::FreezePositionY);
        else
            // On the ground the probe, not the simulation, owns the height.
            rb->SetConstraints(RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionY);
    }
}

void CharacterController::HandleGroundedMovement(bool jump) {
    if (m_Fly || !jump || !m_IsGrounded)
        return;
    if (engine::anim::Animator* animator = m_Animator.Get())
        animator->CrossFadeInFixedTime("Jump", k_CrossFade);
    // Probes of no length cannot find the ground the jump leaves.
    m_GroundCheckDistance = 0.0f;
    m_GroundCheckDistanceOffset = 0.0f;
    if (engine::Rigidbody* rb = m_Rigidbody.Get()) {
        rb->SetConstraints(rb->Constraints() & ~RigidbodyConstraints::FreezePositionY);
        // The upward speed is replaced, not added to, so earlier vertical motion does not alter
        // the jump; the horizontal speed carries over.
        const Vector3 v = rb->Velocity();
        rb->SetVelocity(Vector3(v.x, m_JumpPower, v.z));
    }
    // Clearing the flag here makes the rest of this same Move treat the body as airborne: no
    // ground turn, no lean, and the height left free.
    m_IsGrounded = false;
    if (engine::anim::Animator* animator = m_Animator.Get())
        animator->applyRootMotion = false;
}

void CharacterController::HandleAirborneMovement() {
    if (m_IsGrounded || m_Fly)
        return;
    engine::Rigidbody* rb = m_Rigidbody.Get();
    if (!rb)
        return;
    const Vector3 g = Gravity();
    // Pushes gathered between physics steps act together in the next one; weighting each by its
    // share of a step keeps the extra gravity per second the same whether Move runs per frame or
    // per physics step.
    const float fixedDt = engine::Time::FixedDeltaTime();
    const float share = fixedDt > 0.0f ? engine::Time::DeltaTime() / fixedDt : 1.0f;
    rb->AddForce((g * m_GravityMultiplier - g) * share, engine::ForceMode::Force);
    // Level counts as falling: a body resting on the ground after a fall has no vertical speed,
    // and must be able to find the ground again.
    if (rb->Velocity().y <= 0.0f) {
        m_GroundCheckDistance = m_OrigGroundCheckDistance;
        m_GroundCheckDistanceOffset = m_OrigGroundCheckOffsetDistance;
    } else {
        // Rising: no probe at all, so the ground just left cannot catch the dragon, even in frames
        // that run no physics step and so have not lifted it yet (two such frames in a row at
        // frame times shorter than half a step).
        m_GroundCheckDistance = 0.0f;
        m_GroundCheckDistanceOffset = 0.0f;
    }
}

Vector3 CharacterController::SimulatedPosition() const {
    const engine::Rigidbody* rb = m_Rigidbody.Get();
    return rb ? rb->Position() : m_Transform->Position();
}

bool CharacterController::CanMove(const Vector3& moveDir) const {
    if (ForwarCastDistance <= 0.0f)
        return true;
    const Vector3 origin = SimulatedPosition() + Vector3(0.0f, ForwarCastHeight, 0.0f);
    return !engine::physics::Raycast(origin, moveDir, ForwarCastDistance, ForwardMask,
                                     engine::physics::QueryTriggerInteraction::Ignore);
}

// Blends from the stationary to the moving rate by forward amount: with rates of 180 and 360, an
// amount of 0.5 gives 270. Backward amounts clamp to the stationary rate.
float CharacterController::TurnRate() const {
    return m_StationaryTurnSpeed +
           (m_MovingTurnSpeed - m_StationaryTurnSpeed) * math::Clamp01(m_ForwardAmount);
}

void CharacterController::ApplyExtraTurnRotation(float dt) {
    if (m_Fly || !m_IsGrounded || m_FreezeRotation)
        return;
    m_Transform->Rotate(Vector3(0.0f, m_TurnAmount * TurnRate() * dt, 0.0f));
}

// Runs after the turn, so it measures the angle still left to go.
void CharacterController::UpdateHeading() {
    m_AngleDiff = math::DeltaAngle(HeadingDegrees(m_Transform->Forward()), HeadingDegrees(m_MoveDirection));
}

// Tilts only the model, leaving the body's own axes upright for movement. In the air the last tilt
// is kept. At dt 0.02 a tenth of the remaining angle is closed; from 0.2 s up the target is
// reached at once.
void CharacterController::Lean(const Vector3& localMove, float dt) {
    engine::Transform* model = m_Character.Get();
    if (!m_IsGrounded || !model)
        return;
    const float w = math::Clamp01(m_RunAmount);
    const Quaternion target = math::Euler(localMove.z * m_LeanAngle * w, 0.0f, -localMove.x * m_LeanAngle);
    model->SetLocalRotation(math::Slerp(model->LocalRotation(), target, math::Clamp01(dt * 5.0f)));
}

// Reads the Animator's flags as well as writing to it. m_Jumping is refreshed first because the
// landing choice below, FlyStep and OnRootMoved depend on it.
void CharacterController::UpdateAnimator(float dt) {
    engine::anim::Animator* animator = m_Animator.Get();
    if (!animator)
        return;
    m_Jumping = animator->GetBool("Jumping");
    m_Interacting = animator->GetBool("Interacting");
    animator->SetFloat("Forward", m_ForwardAmount, k_DampTime, dt);
    animator->SetFloat("Turn", m_TurnAmount, k_DampTime, dt);
    animator->SetFloat("FlyForward", m_FlyAmount, k_DampTime, dt);
    animator->SetBool("OnGround", m_IsGrounded);
    animator->SetBool("CanMove", m_CanMoveForward);
    m_FreezeRotation = animator->GetBool("FreezeRotation");
    const engine::Rigidbody* rb = m_Rigidbody.Get();
    animator->SetFloat("JumpHeight", m_IsGrounded || !rb ? 0.0f : rb->Velocity().y, k_DampTime, dt);
    animator->SetFloat("JumpForward", m_ForwardAmount, k_DampTime, dt);

    if (m_Jumping && m_IsGrounded) {
        // A landing already fading in counts as played: asking again every tick of the fade
        // would restart it each time and it would never finish.
        if (m_ForwardAmount <= k_LandThreshold && !PlaysOrEnters(*animator, "Land"))
            animator->CrossFadeInFixedTime("Land", k_CrossFade);
        else if (m_ForwardAmount > k_LandThreshold && !PlaysOrEnters(*animator, "RunLand"))
            animator->CrossFadeInFixedTime("RunLand", k_CrossFade);
    }

    animator->SetFloat("AngleDeltaRad", m_AngleDiff * std::numbers::pi_v<float> / 180.0f);
    animator->SetBool("IsFlying", m_Fly);
}

void CharacterController::FlyStep(float dt) {
    if (!m_Fly)
        return;
    m_IsGrounded = true;
    engine::Rigidbody* rb = m_Rigidbody.Get();
    if (m_Jumping && rb)
        rb->SetVelocity(Vector3(0.0f));

    // Without a camera the dragon keeps its heading.
    if (const engine::render::Camera* cam = m_Cam.Get()) {
        const Quaternion target = math::LookRotation(cam->GetTransform().Forward(), math::k_Up);
        const float f = math::Clamp01(1.0f - std::exp(-TurnRate() * dt));
        m_Transform->SetRotation(math::Slerp(m_Transform->Rotation(), target, f));
    }

    // Ground in reach below lifts the dragon at 0.5 units a second, as part of its velocity: the
    // body moves on the physics steps, and is drawn between them, like the rest of its flight.
    const float d = m_FlyGroundCheckDistance;
    m_ClearanceLift = 0.0f;
    if (d > 0.0f) {
        const Vector3 position = SimulatedPosition();
        if (engine::physics::Raycast(position + Vector3(0.0f, d, 0.0f), -math::k_Up, 2.0f * d, GroundMask))
            m_ClearanceLift = 0.5f;
    }
}

void CharacterController::OnRootMoved() {
    engine::Rigidbody* rb = m_Rigidbody.Get();
    engine::Transform* self = m_Transform.Get();
    if (!m_Started || !rb || !self)
        return;
    const float dt = engine::Time::DeltaTime();
    const Vector3 forward = self->Forward();
    const Vector3 current = rb->Velocity();
    Vector3 v = current;
    if (!m_IsGrounded || m_Jumping || !(dt > 0.0f)) {
        v = Vector3(forward.x * m_AirMovementSpeed * m_ForwardAmount, current.y,
                    forward.z * m_AirMovementSpeed * m_ForwardAmount);
    } else if (m_Fly) {
        const float speed = m_FlyAmount > 0.5f ? m_FlyBoostMoveSpeed : m_FlyMoveSpeed;
        v = m_FlyAmount * speed * forward + m_TurnAmount * speed * self->Right() +
            m_Climb * m_FlyClimbSpeed * math::k_Up + Vector3(0.0f, m_ClearanceLift, 0.0f);
    } else if (UseRootMotion) {
        const engine::anim::Animator* animator = m_Animator.Get();
        const Vector3 delta = animator ? animator->DeltaPosition() : Vector3(0.0f);
        v = Vector3(delta.x * m_MoveSpeedMultiplier / dt, current.y, delta.z * m_MoveSpeedMultiplier / dt);
    } else {
        const float speed =
            m_ForwardAmount < 0.75f
                ? m_WalkMovementSpeed
                : m_RunMovementSpeed.Min() +
                      (m_RunMovementSpeed.Max() - m_RunMovementSpeed.Min()) * math::Clamp01(m_RunAmount);
        Vector3 flat = m_Strafing ? forward * m_MoveSpeedMultiplier * m_ForwardAmount +
                                        self->Right() * m_MoveSpeedMultiplier * m_TurnAmount
                                  : forward * speed * m_ForwardAmount;
        v = Vector3(flat.x, current.y, flat.z);
    }
    rb->SetVelocity(v);
}

} // namespace AS
