/*
 * Answers bounds tests, forwards the free query functions to whichever PhysicsWorld is current,
 * and registers the module's enums and component types by name. The queries keep no state here:
 * each call looks up PhysicsWorld::Current() again, so the result follows the world constructed
 * last, or its predecessor once that one is destroyed. With no current world, a query reports no
 * hits instead of failing.
 */
#include "PhysicsInternal.h"
#include "engine/physics/LayerCollisionRules.h"

namespace engine::physics {

// The box is closed: a point exactly on a face counts as inside. A NaN coordinate fails its
// comparisons, so such a point is never contained.
bool Bounds::Contains(const math::Vector3& p) const {
    const math::Vector3 lo = Min(), hi = Max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

// Boxes overlap only if their intervals overlap on all three axes. Touching counts: x ranges 0 to
// 1 and 1 to 2 pass the x test because 1 <= 1.
bool Bounds::Intersects(const Bounds& other) const {
    const math::Vector3 lo = Min(), hi = Max(), olo = other.Min(), ohi = other.Max();
    return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z && hi.z >= olo.z;
}

// The world normalizes the direction, so maxDistance is in world units: direction (0, 0, 2) with
// maxDistance 10 reaches 10 units, not 20. A zero direction gives no hit.
std::optional<RaycastHit> Raycast(const math::Vector3& origin, const math::Vector3& direction,
                                  float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers) {
    const PhysicsWorld* pw = PhysicsWorld::Current();
    return pw ? pw->Raycast(origin, direction, maxDistance, layerMask, triggers) : std::nullopt;
}

std::vector<RaycastHit> RaycastAll(const math::Vector3& origin, const math::Vector3& direction,
                                   float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers) {
    const PhysicsWorld* pw = PhysicsWorld::Current();
    // Hits come back sorted nearest first.
    return pw ? pw->RaycastAll(origin, direction, maxDistance, layerMask, triggers)
              : std::vector<RaycastHit>{};
}

// A radius of zero or less gives no hit, whereas OverlapSphere raises such a radius to a tiny
// positive one and still probes.
std::optional<RaycastHit> SphereCast(const math::Vector3& origin, float radius,
                                     const math::Vector3& direction, float maxDistance, uint32_t layerMask,
                                     QueryTriggerInteraction triggers) {
    const PhysicsWorld* pw = PhysicsWorld::Current();
    return pw ? pw->SphereCast(origin, radius, direction, maxDistance, layerMask, triggers) : std::nullopt;
}

std::vector<Collider*> OverlapSphere(const math::Vector3& position, float radius, uint32_t layerMask,
                                     QueryTriggerInteraction triggers) {
    const PhysicsWorld* pw = PhysicsWorld::Current();
    return pw ? pw->OverlapSphere(position, radius, layerMask, triggers) : std::vector<Collider*>{};
}

void OverlapSphere(const math::Vector3& position, float radius, uint32_t layerMask,
                   QueryTriggerInteraction triggers, std::vector<Collider*>& found) {
    // Cleared before the world check, so a caller reusing its vector never reads the previous
    // query's colliders when there is no world.
    found.clear();
    if (const PhysicsWorld* pw = PhysicsWorld::Current())
        pw->OverlapSphere(position, radius, layerMask, triggers, found);
}

void RegisterPhysicsTypes() {
    // PhysicsWorld::Step tests a frozen position axis as bit 1 << (axis + 1), so FreezePositionX,
    // Y and Z must keep the values 2, 4 and 8.
    EnumNames<RigidbodyConstraints>::Set("RigidbodyConstraints",
                                         {{"None", RigidbodyConstraints::None},
                                          {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
                                          {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
                                          {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
                                          {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
                                          {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
                                          {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
                                          {"FreezePosition", RigidbodyConstraints::FreezePosition},
                                          {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
                                          {"FreezeAll", RigidbodyConstraints::FreezeAll}});
    EnumNames<RigidbodyInterpolation>::Set(
        "RigidbodyInterpolation",
        {{"None", RigidbodyInterpolation::None}, {"Interpolate", RigidbodyInterpolation::Interpolate}});
    EnumNames<CollisionDetectionMode>::Set(
        "CollisionDetectionMode",
        {{"Discrete", CollisionDetectionMode::Discrete}, {"Continuous", CollisionDetectionMode::Continuous}});
    RegisterType<Rigidbody, Behaviour>("Rigidbody");
    RegisterType<Collider, Behaviour>("Collider");
    RegisterType<BoxCollider, Collider>("BoxCollider");
    RegisterType<SphereCollider, Collider>("SphereCollider");
    RegisterType<CapsuleCollider, Collider>("CapsuleCollider");
    RegisterType<MeshCollider, Collider>("MeshCollider");
    RegisterType<TerrainCollider, Collider>("TerrainCollider");
    RegisterType<LayerCollisionRules, Behaviour>("LayerCollisionRules");
}

} // namespace engine::physics
