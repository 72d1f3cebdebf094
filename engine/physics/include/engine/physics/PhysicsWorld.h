#pragma once

#include "engine/math/Math.h"
#include "engine/physics/LayerMask.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine {
class Collider;
class Rigidbody;
class Transform;
} // namespace engine

namespace engine::physics {

/// Whether a query sees trigger colliders.
enum class QueryTriggerInteraction {
    UseGlobal, ///< as PhysicsWorld::queriesHitTriggers says
    Ignore,
    Collide,
};

/// One hit of a query. The pointers are valid until the next destroy; do not keep them across
/// frames (hold a Ref instead).
struct RaycastHit {
    math::Vector3 point{0.0f};  ///< world space
    math::Vector3 normal{0.0f}; ///< unit surface normal at the point, facing the query
    float distance = 0.0f;      ///< metres from the origin along the direction
    Collider* collider = nullptr;
    /// The body the collider is part of, or null for a static collider.
    Rigidbody* rigidbody = nullptr;

    Transform& GetTransform() const;
};

/// The simulation of one run: every enabled Rigidbody and Collider of the current World, the
/// trigger-volume bookkeeping and the scene queries. Main thread only.
///
/// The runtime's physics step, once per 0.02 s of scaled time, after the components'
/// physics-step calls (World::RunPhysicsStep):
///
///     physics.Step(PhysicsWorld::k_FixedStep);  // push moved transforms, simulate, write poses back
///     physics.DispatchTriggers();                // OnTriggerEnter / Stay / Exit for this step
///
/// No step runs while the time scale is 0, so nothing moves and no trigger call is made.
///
/// Trigger calls. A pair is a trigger collider and another collider (trigger or not) that overlap,
/// at least one of them on a Rigidbody, not both on the same body, on layers that collide. For each
/// pair, every active and enabled component of each object hears the call with the other collider
/// as argument (a collider on a child of a body also tells the body's object). Enter on the step
/// the overlap starts, Stay on each later step while it lasts, Exit on the step it ends. When a
/// collider leaves the world while in a pair (collider disabled, object deactivated or destroyed,
/// body change), the pair ends at once with Exit calls: to the other object, and to the leaving
/// object only if it is still active (only the collider was switched off). Nothing is called for a
/// pair once either collider is gone, and a destroyed object never hears about the pairs it left.
class PhysicsWorld {
public:
    /// Length of one physics step in seconds of scaled time.
    static constexpr float k_FixedStep = 0.02f;

    /// Becomes Current() (until destroyed) and takes in the colliders and bodies already enabled in
    /// the current World.
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The newest live PhysicsWorld, or null (then colliders stay out of any simulation).
    static PhysicsWorld* Current();

    /// One simulation step of `dt` seconds (<= 0 does nothing): transforms moved by code are
    /// pushed (teleports), bodies move, dynamic bodies write their poses to their Transforms, and
    /// the overlaps that DispatchTriggers reports are found. Same inputs give the same results.
    void Step(float dt);
    /// Shows every interpolating dynamic body `share` (0..1) of the way from its pose before the
    /// last step to its pose after it: the frame's time past the last step, in steps. Called once
    /// per frame after the frame's steps; what code changed of a body's Transform since (each
    /// coordinate of the position, the rotation) stays, and a body that has not stepped since it
    /// was added or made dynamic keeps its Transform. The next Step puts the stepped poses back
    /// before it runs, with what code changed as a teleport.
    void Interpolate(float share);
    /// Delivers the trigger calls for the overlaps found by the last Step.
    void DispatchTriggers();
    /// Pushes transforms moved by code now instead of at the next step, so that queries made
    /// before it see them.
    void SyncTransforms();

    math::Vector3 Gravity() const { return m_gravity; }
    void SetGravity(const math::Vector3& gravity);

    /// Default for queries made with QueryTriggerInteraction::UseGlobal.
    bool queriesHitTriggers = true;

    /// Layer collision matrix (symmetric). Bodies and triggers on ignored pairs pass through each
    /// other and report nothing; queries are not affected (they use their mask).
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    /// Layers that `layer` collides with.
    uint32_t LayerCollisionMask(int layer) const;

    /// Nearest collider on a layer of `layerMask` hit by the ray, if any. `direction` need not be
    /// unit length (zero hits nothing). A ray starting inside a shape does not hit that shape.
    std::optional<RaycastHit>
    Raycast(const math::Vector3& origin, const math::Vector3& direction, float maxDistance = math::k_Infinity,
            uint32_t layerMask = k_DefaultRaycastLayers,
            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    /// Every collider hit by the ray, nearest first.
    std::vector<RaycastHit>
    RaycastAll(const math::Vector3& origin, const math::Vector3& direction,
               float maxDistance = math::k_Infinity, uint32_t layerMask = k_DefaultRaycastLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    /// A sphere of `radius` swept from `origin`; the first collider it touches. Colliders already
    /// overlapping the sphere at the origin are not reported.
    std::optional<RaycastHit>
    SphereCast(const math::Vector3& origin, float radius, const math::Vector3& direction,
               float maxDistance = math::k_Infinity, uint32_t layerMask = k_DefaultRaycastLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    /// Colliders touching or inside the sphere, in no particular order.
    std::vector<Collider*>
    OverlapSphere(const math::Vector3& position, float radius, uint32_t layerMask = k_AllLayers,
                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) const;
    /// The same into `found` (cleared first), which keeps its storage from call to call.
    void OverlapSphere(const math::Vector3& position, float radius, uint32_t layerMask,
                       QueryTriggerInteraction triggers, std::vector<Collider*>& found) const;

    /// Bodies and colliders currently in the simulation.
    size_t BodyCount() const;
    size_t ColliderCount() const;

    struct Impl;

private:
    friend struct Internal;

    std::unique_ptr<Impl> m_impl;
    PhysicsWorld* m_previous = nullptr;
    math::Vector3 m_gravity{0.0f, -9.81f, 0.0f};
    uint32_t m_layerMatrix[k_LayerCount];
};

/// Shorthands over PhysicsWorld::Current(); without a world they find nothing.
std::optional<RaycastHit> Raycast(const math::Vector3& origin, const math::Vector3& direction,
                                  float maxDistance = math::k_Infinity,
                                  uint32_t layerMask = k_DefaultRaycastLayers,
                                  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
std::vector<RaycastHit> RaycastAll(const math::Vector3& origin, const math::Vector3& direction,
                                   float maxDistance = math::k_Infinity,
                                   uint32_t layerMask = k_DefaultRaycastLayers,
                                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
std::optional<RaycastHit> SphereCast(const math::Vector3& origin, float radius,
                                     const math::Vector3& direction, float maxDistance = math::k_Infinity,
                                     uint32_t layerMask = k_DefaultRaycastLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
std::vector<Collider*> OverlapSphere(const math::Vector3& position, float radius,
                                     uint32_t layerMask = k_AllLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
/// The same into `found` (cleared first; left empty without a physics world).
void OverlapSphere(const math::Vector3& position, float radius, uint32_t layerMask,
                   QueryTriggerInteraction triggers, std::vector<Collider*>& found);

/// Registers Rigidbody and the collider types for scene files (once; later calls do nothing).
void RegisterPhysicsTypes();

} // namespace engine::physics
