#pragma once

// Bookkeeping shared by the physics sources; Bullet appears only here and in the .cpp files.

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine::physics {

inline btVector3 ToBt(const math::Vector3& v) {
    return {v.x, v.y, v.z};
}
inline math::Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const math::Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline math::Quaternion FromBt(const btQuaternion& q) {
    return math::FromXYZW(q.x(), q.y(), q.z(), q.w());
}
inline btTransform ToBt(const math::Vector3& p, const math::Quaternion& q) {
    return btTransform(ToBt(q), ToBt(p));
}

/// What a btCollisionObject's user index says it is.
enum ObjectKind : int { k_ColliderObject = 1, k_BodyObject = 2 };

struct BodyProxy;

/// A collider in the world: its Bullet shape and, unless it is a solid part of a body, its own
/// collision object (static solids and every trigger).
struct ColliderProxy {
    PhysicsWorld* owner = nullptr;
    Collider* collider = nullptr;
    std::unique_ptr<btCollisionShape> shape;   // null: no usable geometry
    std::unique_ptr<btTriangleMesh> mesh;      // owned by the mesh shapes
    std::vector<float> heights;                // owned by the height field shape
    std::unique_ptr<btCollisionObject> object; // static solid or trigger
    bool inWorld = false;
    BodyProxy* body = nullptr;       // the body it belongs to
    int childIndex = -1;             // in the body's compound (solids only)
    math::Vector3 localOffset{0.0f}; // shape centre in the object's local frame
    // What the world last saw, to notice changes made by code.
    math::Vector3 lastPosition{0.0f};
    math::Quaternion lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
    math::Vector3 lastScale{1.0f};
    btTransform lastLocal = btTransform::getIdentity(); // pose relative to its body
    int lastLayer = 0;
    size_t index = 0; // in Impl::colliders
};

struct BodyProxy {
    PhysicsWorld* owner = nullptr;
    Rigidbody* rigidbody = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder; // shape of a body with no solid collider
    bool inWorld = false;
    std::vector<ColliderProxy*> solids;   // compound children, in child order
    std::vector<ColliderProxy*> triggers; // trigger colliders that ride on the body
    math::Vector3 lastPosition{0.0f};
    math::Quaternion lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
    int lastLayer = 0;
    size_t index = 0;
    // Interpolation: the poses before and after the last step that moved the body, and whether its
    // Transform now shows a blend of them instead of the stepped pose.
    bool stepped = false;
    math::Vector3 fromPosition{0.0f};
    math::Quaternion fromRotation{1.0f, 0.0f, 0.0f, 0.0f};
    math::Vector3 stepPosition{0.0f};
    math::Quaternion stepRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool blended = false;
};

/// An overlapping trigger pair, `a` always a trigger.
struct TriggerPair {
    Ref<Collider> a;
    Ref<Collider> b;
};

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

    std::vector<std::unique_ptr<BodyProxy>> bodies;
    std::vector<std::unique_ptr<ColliderProxy>> colliders;
    std::unordered_map<const GameObject*, BodyProxy*> bodyByObject;

    using PairKey = std::pair<uint64_t, uint64_t>;
    /// A set of pair keys kept as a sorted list, so that adding and removing pairs reuses its
    /// storage.
    class PairKeys {
    public:
        bool Contains(const PairKey& key) const {
            return std::binary_search(m_keys.begin(), m_keys.end(), key);
        }
        /// False when `key` was there already.
        bool Insert(const PairKey& key) {
            const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key);
            if (at != m_keys.end() && *at == key)
                return false;
            m_keys.insert(at, key);
            return true;
        }
        /// False when `key` was not there.
        bool Erase(const PairKey& key) {
            const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key);
            if (at == m_keys.end() || *at != key)
                return false;
            m_keys.erase(at);
            return true;
        }
        void Clear() { m_keys.clear(); }

    private:
        std::vector<PairKey> m_keys;
    };
    std::vector<TriggerPair> found;    // overlaps seen by the last Step
    std::vector<TriggerPair> reported; // pairs whose Enter has been delivered
    PairKeys reportedKeys;
    bool dispatching = false;

    // Scratch of Step and DispatchTriggers, kept for its storage.
    std::vector<btVector3> sweepFrom;                      // per body, where its sweep starts
    std::vector<const btCollisionObject*> sweepCandidates; // objects one sweep may hit
    std::vector<ColliderProxy*> overlaps;                  // what one trigger overlaps
    PairKeys seenKeys;                                     // pairs found so far this step
    PairKeys foundKeys;                                    // the pairs of `found`
    std::vector<TriggerPair> dispatchList;                 // the pairs a dispatch walks
};

/// The friend through which the sources reach the components' private state.
struct Internal {
    static void AddCollider(PhysicsWorld& pw, Collider& c);
    /// `notify` false: silent removal (the collider is being torn down, no calls may reach it).
    static void RemoveCollider(PhysicsWorld& pw, Collider& c, bool notify = true);
    static void RebuildCollider(PhysicsWorld& pw, Collider& c);
    static void AddBody(PhysicsWorld& pw, Rigidbody& rb);
    static void RemoveBody(PhysicsWorld& pw, Rigidbody& rb);
    static math::Vector3 Gravity(const PhysicsWorld& pw) { return pw.m_gravity; }
    /// Mass, kinematic, gravity, constraints or collision switch changed.
    static void BodySettingsChanged(PhysicsWorld& pw, Rigidbody& rb);

    static ColliderProxy*& Proxy(Collider& c) { return c.m_proxy; }
    static ColliderProxy* Proxy(const Collider& c) { return c.m_proxy; }
    static BodyProxy*& Proxy(Rigidbody& rb) { return rb.m_proxy; }
    static BodyProxy* Proxy(const Rigidbody& rb) { return rb.m_proxy; }
    static PhysicsWorld::Impl& Of(PhysicsWorld& pw) { return *pw.m_impl; }
    static const PhysicsWorld::Impl& Of(const PhysicsWorld& pw) { return *pw.m_impl; }

    /// A Bullet shape for `c` at world scale `scale`, with the shape's pose in the object's
    /// unscaled frame; null shape when the collider has no usable geometry.
    static std::unique_ptr<btCollisionShape> MakeShape(const Collider& c, const math::Vector3& scale,
                                                       bool forDynamicBody, ColliderProxy& keep);
};

/// Axis factors of a body's constraints: 1 free, 0 frozen.
btVector3 LinearFactor(RigidbodyConstraints c);
btVector3 AngularFactor(RigidbodyConstraints c);

} // namespace engine::physics
