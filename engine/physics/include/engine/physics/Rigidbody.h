#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/reflect/TypeBuilder.h"

#include <cstdint>

namespace engine {

namespace physics {
class PhysicsWorld;
struct BodyProxy;
struct Internal;
} // namespace physics

/// How AddForce and AddTorque read their vector (m = mass, dt = the physics step).
enum class ForceMode {
    Force,          ///< newtons, continuous: the next step changes velocity by F / m * dt
    Impulse,        ///< newton-seconds, at once: velocity changes by I / m
    VelocityChange, ///< metres per second, at once, mass ignored
    Acceleration,   ///< metres per second squared, continuous: the next step adds a * dt, mass ignored
};

/// Axes a body may not move along or turn about (world axes), combinable with `|`.
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return static_cast<RigidbodyConstraints>(~static_cast<uint32_t>(a) &
                                             static_cast<uint32_t>(RigidbodyConstraints::FreezeAll));
}
/// True when every flag of `flags` is set in `value`.
constexpr bool HasAll(RigidbodyConstraints value, RigidbodyConstraints flags) {
    return (value & flags) == flags;
}

/// How a moving body finds what it hits.
enum class CollisionDetectionMode {
    Discrete,   ///< contacts at the end of each step: a body that crosses a thin shape within one
                ///< step passes through it
    Continuous, ///< a step that moves the body further than a share of its own size sweeps a sphere
                ///< (inside its shapes, round its origin) along the motion and stops at the first
                ///< solid it touches; triggers are not in the way
};

/// How a dynamic body's Transform reads between physics steps.
enum class RigidbodyInterpolation {
    None,        ///< the pose of the last physics step: it moves only in frames that run a step
    Interpolate, ///< blended between the last two steps' poses by the share of a step the frame
                 ///< has reached, so it moves smoothly at any frame time, one step behind
};

/// A simulated body. Its colliders are the enabled colliders on its object and on descendants that
/// have no Rigidbody of their own; without any it still moves but touches nothing. The body's
/// origin (and centre of mass) is its object's position.
///
/// While enabled and active it takes part in every physics step: game code may move its Transform
/// at any time (that is a teleport, velocity kept), and after each step a non-kinematic body writes
/// its pose back to the Transform. A kinematic body is moved only by code; MovePosition/MoveRotation
/// move it over the next step with the matching velocity, so it pushes dynamic bodies it meets.
///
/// An interpolating dynamic body's Transform is, between steps, the blend that
/// PhysicsWorld::Interpolate writes; the simulation, its queries and triggers keep the stepped pose
/// (Position/Rotation). Moving the Transform by code is still a teleport, of whatever code changed:
/// each coordinate of the position and the rotation on its own. What code left alone goes on
/// blending, so a controller that turns its body or holds its height by code every frame still
/// draws it moving smoothly; code that runs on the physics steps or probes from the body reads
/// Position/Rotation, the simulation's pose.
class Rigidbody : public Behaviour {
public:
    Rigidbody() = default;
    ~Rigidbody() override;

    /// Kilograms, at least 1e-7.
    float Mass() const { return m_mass; }
    void SetMass(float mass);
    bool UseGravity() const { return m_useGravity; }
    void SetUseGravity(bool use);
    bool IsKinematic() const { return m_isKinematic; }
    void SetIsKinematic(bool kinematic);
    /// Linear damping per second: each step scales velocity by 1 / (1 + drag * dt). Default 0.
    float Drag() const { return m_drag; }
    void SetDrag(float drag) { m_drag = drag < 0.0f ? 0.0f : drag; }
    /// Angular damping per second, as Drag. Default 0.05.
    float AngularDrag() const { return m_angularDrag; }
    void SetAngularDrag(float drag) { m_angularDrag = drag < 0.0f ? 0.0f : drag; }
    RigidbodyConstraints Constraints() const { return m_constraints; }
    void SetConstraints(RigidbodyConstraints constraints);
    /// Off: the body passes through everything and queries and triggers ignore it.
    bool DetectCollisions() const { return m_detectCollisions; }
    void SetDetectCollisions(bool detect);
    RigidbodyInterpolation Interpolation() const { return m_interpolation; }
    void SetInterpolation(RigidbodyInterpolation interpolation) { m_interpolation = interpolation; }
    CollisionDetectionMode GetCollisionDetectionMode() const { return m_collisionDetection; }
    void SetCollisionDetectionMode(CollisionDetectionMode mode);

    /// Metres per second, world space. Writing it wakes the body; frozen axes read and stay 0.
    math::Vector3 Velocity() const;
    void SetVelocity(const math::Vector3& velocity);
    /// Radians per second about world axes.
    math::Vector3 AngularVelocity() const;
    void SetAngularVelocity(const math::Vector3& velocity);

    /// World pose of the body as of the last physics step or teleport, with what code has changed
    /// of its Transform since (an interpolating body's Transform may show a blend behind it).
    math::Vector3 Position() const;
    math::Quaternion Rotation() const;

    /// Ignored by kinematic bodies. Continuous modes act during the next physics step.
    void AddForce(const math::Vector3& force, ForceMode mode = ForceMode::Force);
    /// `force` in the body's local axes.
    void AddRelativeForce(const math::Vector3& force, ForceMode mode = ForceMode::Force);
    /// Force applied at a world point: the linear part as AddForce plus the torque about the origin.
    void AddForceAtPosition(const math::Vector3& force, const math::Vector3& position,
                            ForceMode mode = ForceMode::Force);
    /// Torque in world axes, same modes (inertia takes the place of mass).
    void AddTorque(const math::Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const math::Vector3& torque, ForceMode mode = ForceMode::Force);
    /// A push away from `position`, `force` at the centre falling linearly to 0 at `radius`
    /// (radius 0: no falloff); nothing beyond `radius`. The push direction is taken from a point
    /// `upwardsModifier` metres below `position`, which lifts bodies as they are thrown.
    void AddExplosionForce(float force, const math::Vector3& position, float radius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    /// Moves the body to `position` during the next physics step (kinematic: with the velocity
    /// that takes it there; dynamic: a teleport at that step).
    void MovePosition(const math::Vector3& position);
    void MoveRotation(const math::Quaternion& rotation);

    /// Puts the body to sleep until something touches or wakes it.
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    static void Bind(TypeBuilder<Rigidbody>& t);

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class physics::PhysicsWorld;
    friend struct physics::Internal;

    float m_mass = 1.0f;
    float m_drag = 0.0f;
    float m_angularDrag = 0.05f;
    bool m_useGravity = true;
    bool m_isKinematic = false;
    bool m_detectCollisions = true;
    CollisionDetectionMode m_collisionDetection = CollisionDetectionMode::Discrete;
    RigidbodyInterpolation m_interpolation = RigidbodyInterpolation::None;
    RigidbodyConstraints m_constraints = RigidbodyConstraints::None;
    // Velocities kept here while the body is not in a physics world.
    math::Vector3 m_velocity{0.0f};
    math::Vector3 m_angularVelocity{0.0f};
    // Continuous pushes gathered until the next physics step.
    math::Vector3 m_force{0.0f};
    math::Vector3 m_torque{0.0f};
    math::Vector3 m_angularAcceleration{0.0f};
    bool m_hasMovePosition = false;
    bool m_hasMoveRotation = false;
    math::Vector3 m_movePosition{0.0f};
    math::Quaternion m_moveRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool m_sleepRequested = false;
    physics::BodyProxy* m_proxy = nullptr;
};

} // namespace engine
