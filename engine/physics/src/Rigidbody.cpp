/*
 * Gives a rigid body one set of calls whether or not it currently has a Bullet body. Enabling adds
 * it to the current physics world; while m_proxy is set, velocity reads and writes go to the
 * Bullet body, otherwise to the component's own fields. Setters store the new value first, then
 * either adjust the live body or hand the component to Internal::BodySettingsChanged. Continuous
 * forces and torques add up in fields, impulses and velocity changes act at once through the
 * velocity setters, and the Move calls just record a target.
 */
#include "PhysicsInternal.h"

#include <algorithm>

namespace engine {

using physics::FromBt;
using physics::Internal;
using physics::PhysicsWorld;
using physics::ToBt;

namespace {
// Lower bound for the mass, which keeps the impulse divisions by m_mass away from zero.
constexpr float k_MinMass = 1e-7f;

// Multiplies component by component: velocity (3, -2, 1) with factor (1, 0, 1) loses its y part.
math::Vector3 Masked(const math::Vector3& v, const btVector3& factor) {
    return v * FromBt(factor);
}
} // namespace

// Covers a component destroyed while it still has a body. Removal goes through the proxy's owner,
// the world that holds the body, and not through whichever world is current by then.
Rigidbody::~Rigidbody() {
    if (m_proxy)
        Internal::RemoveBody(*m_proxy->owner, *this);
}

// With no current world nothing is added, and the component keeps working from its stored fields.
void Rigidbody::OnEnabled() {
    if (PhysicsWorld* pw = PhysicsWorld::Current())
        Internal::AddBody(*pw, *this);
}

void Rigidbody::OnDisabled() {
    if (m_proxy)
        Internal::RemoveBody(*m_proxy->owner, *this);
}

void Rigidbody::SetMass(float mass) {
    // Clamping comes before the comparison, so setting 0 or a negative mass repeatedly counts as
    // no change after the first call.
    const float clamped = std::max(mass, k_MinMass);
    if (clamped == m_mass)
        return;
    m_mass = clamped;
    if (m_proxy)
        Internal::BodySettingsChanged(*m_proxy->owner, *this);
}

void Rigidbody::SetUseGravity(bool use) {
    if (use == m_useGravity)
        return;
    m_useGravity = use;
    if (m_proxy) {
        // Gravity is set per body, so switching it off means giving this body a zero vector. The
        // body is then woken, since a sleeping one would not react to the change.
        m_proxy->body->setGravity(use ? ToBt(Internal::Gravity(*m_proxy->owner)) : btVector3(0, 0, 0));
        m_proxy->body->activate(true);
    }
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (kinematic == m_isKinematic)
        return;
    m_isKinematic = kinematic;
    if (m_proxy)
        Internal::BodySettingsChanged(*m_proxy->owner, *this);
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    if (constraints == m_constraints)
        return;
    m_constraints = constraints;
    const btVector3 linear = physics::LinearFactor(constraints);
    const btVector3 angular = physics::AngularFactor(constraints);
    // The stored velocities are masked as well as the live ones below. Together with the masking
    // in the velocity setters, this gives the same result whether constraints or velocity are set
    // first.
    m_velocity = Masked(m_velocity, linear);
    m_angularVelocity = Masked(m_angularVelocity, angular);
    if (m_proxy) {
        btRigidBody& body = *m_proxy->body;
        body.setLinearFactor(linear);
        body.setAngularFactor(angular);
        // Bullet's factors scale the effect of forces and impulses, not motion the body already
        // has, so speed along a newly locked axis must be removed here or the body would keep
        // drifting.
        body.setLinearVelocity(body.getLinearVelocity() * linear);
        body.setAngularVelocity(body.getAngularVelocity() * angular);
        body.activate(true);
    }
}

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
    if (mode == m_collisionDetection)
        return;
    m_collisionDetection = mode;
    if (m_proxy)
        Internal::BodySettingsChanged(*m_proxy->owner, *this);
}

void Rigidbody::SetDetectCollisions(bool detect) {
    if (detect == m_detectCollisions)
        return;
    m_detectCollisions = detect;
    if (m_proxy)
        Internal::BodySettingsChanged(*m_proxy->owner, *this);
}

math::Vector3 Rigidbody::Velocity() const {
    return m_proxy ? FromBt(m_proxy->body->getLinearVelocity()) : m_velocity;
}

void Rigidbody::SetVelocity(const math::Vector3& velocity) {
    const math::Vector3 v = Masked(velocity, physics::LinearFactor(m_constraints));
    if (m_proxy) {
        m_proxy->body->setLinearVelocity(ToBt(v));
        // A zero velocity does not wake the body, so code that keeps zeroing a resting body lets
        // it stay asleep.
        if (v != math::Vector3(0.0f))
            m_proxy->body->activate(true);
    } else {
        m_velocity = v;
    }
}

math::Vector3 Rigidbody::AngularVelocity() const {
    return m_proxy ? FromBt(m_proxy->body->getAngularVelocity()) : m_angularVelocity;
}

void Rigidbody::SetAngularVelocity(const math::Vector3& velocity) {
    const math::Vector3 w = Masked(velocity, physics::AngularFactor(m_constraints));
    if (m_proxy) {
        m_proxy->body->setAngularVelocity(ToBt(w));
        if (w != math::Vector3(0.0f))
            m_proxy->body->activate(true);
    } else {
        m_angularVelocity = w;
    }
}

// Between steps an interpolating body's Transform shows the blend; the simulation's pose is the
// stepped one, with what code changed since the blend (a coordinate, the rotation) taken as the
// teleport the next step makes of it.
math::Vector3 Rigidbody::Position() const {
    const math::Vector3 shown = GetTransform().Position();
    if (!m_proxy || !m_proxy->blended)
        return shown;
    math::Vector3 simulated = shown;
    // Each axis is decided alone by exact comparison. With 1.5 shown and last written on x and a
    // stepped x of 2, the result is 2; if code has meanwhile set y to 5, y no longer matches and 5
    // is kept.
    for (int axis = 0; axis < 3; ++axis)
        if (shown[axis] == m_proxy->lastPosition[axis])
            simulated[axis] = m_proxy->stepPosition[axis];
    return simulated;
}
math::Quaternion Rigidbody::Rotation() const {
    const math::Quaternion shown = GetTransform().Rotation();
    if (!m_proxy || !m_proxy->blended)
        return shown;
    const math::Quaternion& last = m_proxy->lastRotation;
    // Unlike the position, a rotation is taken whole: one differing component selects the shown
    // quaternion, because mixing components of two quaternions would give a different rotation.
    const bool byCode = shown.x != last.x || shown.y != last.y || shown.z != last.z || shown.w != last.w;
    return byCode ? shown : m_proxy->stepRotation;
}

// Ignored on kinematic bodies. Force and Acceleration share one accumulator, with acceleration
// turned into force by the mass at the time of the call: 2 on mass 3 adds 6. Impulse and
// VelocityChange alter the velocity immediately and so respect the constraints: an impulse of 10
// on mass 2 adds 5.
void Rigidbody::AddForce(const math::Vector3& force, ForceMode mode) {
    if (m_isKinematic)
        return;
    switch (mode) {
    case ForceMode::Force:
        m_force += force;
        break;
    case ForceMode::Acceleration:
        m_force += force * m_mass;
        break;
    case ForceMode::Impulse:
        SetVelocity(Velocity() + force / m_mass);
        break;
    case ForceMode::VelocityChange:
        SetVelocity(Velocity() + force);
        break;
    }
    // Needed because accumulated forces never pass through SetVelocity, so nothing else here would
    // wake a sleeping body.
    if (m_proxy)
        m_proxy->body->activate(true);
}

void Rigidbody::AddRelativeForce(const math::Vector3& force, ForceMode mode) {
    AddForce(Rotation() * force, mode);
}

void Rigidbody::AddForceAtPosition(const math::Vector3& force, const math::Vector3& position,
                                   ForceMode mode) {
    AddForce(force, mode);
    // The lever arm starts at the simulated position, not the blended one on display. An offset of
    // (1, 0, 0) with force (0, 10, 0) gives torque (0, 0, 10).
    AddTorque(math::Cross(position - Position(), force), mode);
}

void Rigidbody::AddTorque(const math::Vector3& torque, ForceMode mode) {
    if (m_isKinematic)
        return;
    switch (mode) {
    case ForceMode::Force:
        m_torque += torque;
        break;
    case ForceMode::Acceleration:
        // Kept apart from m_torque, since rotational inertia is a tensor and no single factor such
        // as the mass converts one into the other.
        m_angularAcceleration += torque;
        break;
    case ForceMode::Impulse:
        // The world-space inverse inertia tensor exists just on a live body; without one the
        // torque is divided by the mass.
        if (m_proxy)
            SetAngularVelocity(AngularVelocity() +
                               FromBt(m_proxy->body->getInvInertiaTensorWorld() * ToBt(torque)));
        else
            SetAngularVelocity(AngularVelocity() + torque / m_mass);
        break;
    case ForceMode::VelocityChange:
        SetAngularVelocity(AngularVelocity() + torque);
        break;
    }
    if (m_proxy)
        m_proxy->body->activate(true);
}

void Rigidbody::AddRelativeTorque(const math::Vector3& torque, ForceMode mode) {
    AddTorque(Rotation() * torque, mode);
}

void Rigidbody::AddExplosionForce(float force, const math::Vector3& position, float radius,
                                  float upwardsModifier, ForceMode mode) {
    const math::Vector3 here = Position();
    const float distance = math::Distance(here, position);
    // A radius of zero or less means no cutoff and no falloff, so the full force applies at any
    // distance.
    if (radius > 0.0f && distance > radius)
        return;
    // Linear falloff: at distance 4 with radius 10 the factor is 0.6, so a force of 500 pushes
    // with 300.
    const float falloff = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
    // The centre is lowered by upwardsModifier for the direction alone, which tilts the push
    // upwards; distance and falloff still use the real centre.
    math::Vector3 direction =
        math::Normalized(here - (position - math::Vector3(0.0f, upwardsModifier, 0.0f)));
    if (direction == math::Vector3(0.0f))
        direction = math::k_Up;
    AddForce(direction * (force * falloff), mode);
}

// Records the target without moving anything; a later call replaces it. Position and rotation have
// separate flags, so either can be requested alone.
void Rigidbody::MovePosition(const math::Vector3& position) {
    m_movePosition = position;
    m_hasMovePosition = true;
}

void Rigidbody::MoveRotation(const math::Quaternion& rotation) {
    m_moveRotation = glm::normalize(rotation);
    m_hasMoveRotation = true;
}

void Rigidbody::Sleep() {
    // The request is remembered even without a body, where IsSleeping reports it.
    m_sleepRequested = true;
    if (m_proxy && !m_isKinematic) {
        btRigidBody& body = *m_proxy->body;
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        // Forcing is used because Bullet's ordinary state setter leaves a body with deactivation
        // disabled unchanged.
        body.forceActivationState(ISLAND_SLEEPING);
    }
}

void Rigidbody::WakeUp() {
    m_sleepRequested = false;
    if (m_proxy && !m_isKinematic) {
        m_proxy->body->forceActivationState(ACTIVE_TAG);
        // Also resets Bullet's deactivation timer, so the body does not fall asleep again on time
        // it had already spent at rest.
        m_proxy->body->activate(true);
    }
}

bool Rigidbody::IsSleeping() const {
    if (!m_proxy)
        return m_sleepRequested;
    // With a live body Bullet's state decides, and a kinematic body never reports itself asleep.
    return !m_isKinematic && !m_proxy->body->isActive();
}

// Properties go through the setters, so loaded values get the same clamping and masking as values
// set from code.
void Rigidbody::Bind(TypeBuilder<Rigidbody>& t) {
    t.Property<float>("mass", [](Rigidbody& r, float v) { r.SetMass(v); })
        .Property<bool>("useGravity", [](Rigidbody& r, bool v) { r.SetUseGravity(v); })
        .Property<bool>("isKinematic", [](Rigidbody& r, bool v) { r.SetIsKinematic(v); })
        .Property<float>("drag", [](Rigidbody& r, float v) { r.SetDrag(v); })
        .Property<float>("angularDrag", [](Rigidbody& r, float v) { r.SetAngularDrag(v); })
        .Property<RigidbodyConstraints>("constraints",
                                        [](Rigidbody& r, RigidbodyConstraints v) { r.SetConstraints(v); })
        .Property<bool>("detectCollisions", [](Rigidbody& r, bool v) { r.SetDetectCollisions(v); })
        .Property<RigidbodyInterpolation>(
            "interpolation", [](Rigidbody& r, RigidbodyInterpolation v) { r.SetInterpolation(v); })
        .Property<CollisionDetectionMode>(
            "collisionDetectionMode",
            [](Rigidbody& r, CollisionDetectionMode v) { r.SetCollisionDetectionMode(v); })
        .Property<math::Vector3>("velocity", [](Rigidbody& r, const math::Vector3& v) { r.SetVelocity(v); })
        .Property<math::Vector3>("angularVelocity",
                                 [](Rigidbody& r, const math::Vector3& v) { r.SetAngularVelocity(v); })
        .Operation("Sleep", &Rigidbody::Sleep)
        .Operation("WakeUp", &Rigidbody::WakeUp)
        .Operation("SetIsKinematic", &Rigidbody::SetIsKinematic)
        .Operation("SetUseGravity", &Rigidbody::SetUseGravity)
        .Operation("SetDetectCollisions", &Rigidbody::SetDetectCollisions)
        .Operation("SetMass", &Rigidbody::SetMass);
}

} // namespace engine
