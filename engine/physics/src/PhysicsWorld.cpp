#include "PhysicsInternal.h"
#include "engine/core/Assert.h"
#include "engine/core/ScratchStack.h"
#include "engine/core/World.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <algorithm>
#include <cmath>

namespace engine::physics {

namespace {

// Worlds nest like a stack: the constructor saves the old value in m_previous and the destructor
// puts it back. This counts on worlds ending in the reverse order of their creation.
PhysicsWorld* g_current = nullptr;

// Rays and sweeps longer than this lose too much float precision to be worth tracing.
constexpr float k_MaxQueryDistance = 100000.0f;
// Bullet's own sleep thresholds (0.8 m/s) would stop slowly sliding bodies mid-motion.
constexpr float k_SleepLinear = 0.05f;
constexpr float k_SleepAngular = 0.05f;

enum TriggerCall { k_Enter, k_Stay, k_Exit };

// Slot goes into the high 32 bits and generation into the low ones: slot 2, generation 3 gives
// 0x0000000200000003. The cast comes before the shift because a 32-bit value cannot be shifted by
// 32. Comparing two keys orders ids by slot first.
uint64_t KeyOf(ObjectId id) {
    return (static_cast<uint64_t>(id.slot) << 32) | id.generation;
}

// The key is ordered, so (a, b) and (b, a) differ. Step keeps one order per pair by putting the
// trigger first and, between two triggers, the one with the lower id.
PhysicsWorld::Impl::PairKey KeyOf(const TriggerPair& p) {
    return {KeyOf(p.a.Id()), KeyOf(p.b.Id())};
}

int LayerOf(const Component& c) {
    return c.GetGameObject().Layer();
}
// Layer 3 gives 8. The shift is unsigned because layer 31 sets the top bit; the layer must lie in
// 0-31.
int GroupBit(int layer) {
    return static_cast<int>(1u << layer);
}

math::Vector3 AbsScale(const Transform& t) {
    return glm::abs(t.LossyScale());
}

// Compares exactly, without tolerance. The stored pose was read from the same Transform getters,
// so an untouched Transform matches, while even a tiny edit counts as a move. A quaternion and its
// negative count as different, which costs no more than a needless update.
bool SamePose(const math::Vector3& p, const math::Quaternion& q, const math::Vector3& lp,
              const math::Quaternion& lq) {
    return p == lp && q.x == lq.x && q.y == lq.y && q.z == lq.z && q.w == lq.w;
}

bool SameTransform(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getRotation() == b.getRotation();
}

/// World pose of a collider's shape, from its Transform.
btTransform ShapeWorld(const ColliderProxy& p) {
    // The result carries position and rotation alone. Scale reaches the shape when Attach hands it
    // to MakeShape, which is why a change of scale needs a new shape and not just a new pose.
    const Transform& t = p.collider->GetTransform();
    return ToBt(t.TransformPoint(p.localOffset), t.Rotation());
}

btTransform BodyWorldFromTransform(const Rigidbody& rb) {
    const Transform& t = rb.GetTransform();
    return ToBt(t.Position(), t.Rotation());
}

/// The body a collider belongs to: the nearest registered body up its parent chain.
BodyProxy* FindBodyFor(PhysicsWorld::Impl& impl, const Collider& c) {
    // The search starts at the collider's own object, so a body there wins over one on a parent.
    // SyncTransforms repeats it for each collider to notice a changed parent or a new body.
    for (const Transform* t = &c.GetTransform(); t; t = t->Parent()) {
        auto it = impl.bodyByObject.find(&t->GetGameObject());
        if (it != impl.bodyByObject.end())
            return it->second;
    }
    // No body above: the collider will stand in the world as a static object.
    return nullptr;
}

// A collider without a body takes part in collisions; on a body, the body's switch decides for
// solids and triggers alike.
bool DetectsCollisions(const ColliderProxy& p) {
    return !p.body || p.body->rigidbody->DetectCollisions();
}

/// Whether a query with `mask` and the trigger choice sees this collider.
bool QuerySees(const ColliderProxy& p, uint32_t mask, bool hitTriggers) {
    if (!p.shape || !DetectsCollisions(p))
        return false;
    // Layer 5 with mask 0x20 passes, since 0x20 >> 5 is 1. The layer is read from the object at
    // query time, so a query notices a layer change before SyncTransforms has refreshed Bullet's
    // filters.
    if (!((mask >> LayerOf(*p.collider)) & 1u))
        return false;
    return hitTriggers || !p.collider->IsTrigger();
}

/// The collider proxy of a shape reached during a contact test (climbing from a triangle or a
/// compound child to the shape that carries the proxy).
ColliderProxy* ProxyOfWrapper(const btCollisionObjectWrapper* w) {
    // Attach stores the proxy as the user pointer of the collider's shape. Triangles and the
    // compound carry none, so the climb passes over them until it reaches the collider's own
    // shape.
    for (; w; w = w->m_parent)
        if (void* user = w->getCollisionShape()->getUserPointer())
            return static_cast<ColliderProxy*>(user);
    return nullptr;
}

// The user index tells which proxy type the user pointer holds, so Attach and AddBody must set
// both together. For a body the answer is true once one solid satisfies `fn`; triggers riding on
// it have objects of their own and are not looked at here. An object with neither index gives
// false.
template <class Fn> bool AnyProxyOf(const btCollisionObject* obj, Fn&& fn) {
    if (obj->getUserIndex() == k_ColliderObject)
        return fn(*static_cast<ColliderProxy*>(obj->getUserPointer()));
    if (obj->getUserIndex() == k_BodyObject) {
        auto* body = static_cast<BodyProxy*>(obj->getUserPointer());
        for (ColliderProxy* p : body->solids)
            if (fn(*p))
                return true;
    }
    return false;
}

/// Gathers the distinct objects a world query touches; the exact per-collider test follows.
struct CandidateRay : btCollisionWorld::RayResultCallback {
    uint32_t mask;
    bool hitTriggers;
    std::vector<const btCollisionObject*> objects;
    CandidateRay(uint32_t m, bool t) : mask(m), hitTriggers(t) {}
    // Takes the place of Bullet's group and mask test, so visibility depends on the query's own
    // mask. For a body this is coarse: one visible solid lets the whole compound through, and
    // ForEachPart then picks the parts.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return AnyProxyOf(obj, [&](const ColliderProxy& p) { return QuerySees(p, mask, hitTriggers); });
    }
    // One object can report several hits, hence the search for duplicates. Returning the unchanged
    // m_closestHitFraction keeps Bullet from shortening the ray at this hit, so objects further
    // along are still gathered.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
        if (std::find(objects.begin(), objects.end(), r.m_collisionObject) == objects.end())
            objects.push_back(r.m_collisionObject);
        return m_closestHitFraction;
    }
};

// The swept-sphere counterpart of CandidateRay, with the same coarse filter and the same
// unshortened path. It writes into a list owned by the caller, which must outlive the callback;
// this lets the storage serve many sweeps.
struct CandidateSweep : btCollisionWorld::ConvexResultCallback {
    uint32_t mask;
    bool hitTriggers;
    std::vector<const btCollisionObject*>& objects;
    /// Gathers into `into`, which it empties first.
    CandidateSweep(uint32_t m, bool t, std::vector<const btCollisionObject*>& into)
        : mask(m), hitTriggers(t), objects(into) {
        objects.clear();
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return AnyProxyOf(obj, [&](const ColliderProxy& p) { return QuerySees(p, mask, hitTriggers); });
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        if (std::find(objects.begin(), objects.end(), r.m_hitCollisionObject) == objects.end())
            objects.push_back(r.m_hitCollisionObject);
        return m_closestHitFraction;
    }
};

/// Colliders overlapping `self` (a probe or a trigger), each reported once; `accept` filters.
template <class Accept> struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self;
    Accept accept;
    std::vector<ColliderProxy*>& found;
    /// Gathers into `into`, which it empties first.
    OverlapCollector(const btCollisionObject* s, Accept a, std::vector<ColliderProxy*>& into)
        : self(s), accept(std::move(a)), found(into) {
        found.clear();
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (obj == self)
            return false;
        // Coarse again for a body, as one accepted solid is enough to let it through.
        return AnyProxyOf(obj, [&](ColliderProxy& p) { return accept(p); });
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Bullet can also report points where the shapes are still apart, with a positive
        // distance. Touching or penetrating ones count as overlap.
        if (cp.getDistance() > 0.0f)
            return 0.0f;
        // Bullet may hand the two objects over in either order, so the side that isn't `self` has
        // to be worked out for each contact.
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == self ? w1 : w0;
        ColliderProxy* p = ProxyOfWrapper(other);
        // `accept` is asked again for the exact part, because the object may have been let through
        // on account of another solid. A pair of shapes can have several contact points, so the
        // proxy is added once.
        if (p && accept(*p) && std::find(found.begin(), found.end(), p) == found.end())
            found.push_back(p);
        return 0.0f;
    }
};

/// Calls one trigger call on every active and enabled component of `receiver`'s object and, when
/// the collider rides on a body of another object, of the body's object too.
void Deliver(Collider& receiver, Collider& other, TriggerCall call) {
    // A call may destroy the components it runs next to, or end another pair at once (which
    // delivers from inside this one): each level walks a copy of its own.
    thread_local ScratchStack<Ref<Component>> t_components;
    // Held as Refs, so that anything a handler destroys shows up as null at the checks below.
    Ref<Collider> otherRef(&other);
    Ref<GameObject> targets[2] = {Ref<GameObject>(&receiver.GetGameObject()), nullptr};
    // The body's object becomes a second target when it differs from the collider's; otherwise its
    // components would hear the same call twice.
    if (Rigidbody* rb = receiver.AttachedRigidbody(); rb && &rb->GetGameObject() != &receiver.GetGameObject())
        targets[1] = &rb->GetGameObject();
    for (const Ref<GameObject>& target : targets) {
        GameObject* go = target.Get();
        if (!go || !go->ActiveInHierarchy())
            continue;
        // The component list is copied before the first call, so components added by a handler are
        // not called in this round.
        const auto components = t_components.Borrow();
        for (size_t i = 0; i < go->ComponentCount(); ++i)
            components->emplace_back(&go->ComponentAt(i));
        for (const Ref<Component>& ref : *components) {
            Component* c = ref.Get();
            Collider* o = otherRef.Get();
            // Without the other collider there is nothing to pass on, so delivery ends for both
            // targets.
            if (!o)
                return;
            // Tested before each call, since an earlier handler may have destroyed or disabled
            // this component or deactivated the whole object.
            if (!c || !c->IsActiveAndEnabled() || !go->ActiveInHierarchy())
                continue;
            switch (call) {
            case k_Enter:
                c->OnTriggerEnter(*o);
                break;
            case k_Stay:
                c->OnTriggerStay(*o);
                break;
            case k_Exit:
                c->OnTriggerExit(*o);
                break;
            }
        }
    }
}

// Tells both sides, a's objects first and then b's, each with the other collider as argument.
void DeliverPair(const TriggerPair& pair, TriggerCall call) {
    Collider* a = pair.a.Get();
    Collider* b = pair.b.Get();
    if (!a || !b)
        return;
    Deliver(*a, *b, call);
    // Resolved again because a handler of the first delivery may have destroyed either collider;
    // the second delivery is then dropped.
    a = pair.a.Get();
    b = pair.b.Get();
    if (a && b)
        Deliver(*b, *a, call);
}

} // namespace

// Turns freeze flags into Bullet's multipliers per axis, 0 for frozen and 1 for free:
// FreezePositionY alone gives (1, 0, 1). Velocities are multiplied by the same vector when they
// are put back on a body.
btVector3 LinearFactor(RigidbodyConstraints c) {
    return {HasAll(c, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
            HasAll(c, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
            HasAll(c, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f};
}

// Same scheme for rotation. Bullet applies the factor along world axes, so freezing X stops spin
// about the world's X axis, however the body is turned.
btVector3 AngularFactor(RigidbodyConstraints c) {
    return {HasAll(c, RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
            HasAll(c, RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
            HasAll(c, RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f};
}

// --- Registration ---------------------------------------------------------------------------------

namespace {

void AddObjectToWorld(const PhysicsWorld& pw, PhysicsWorld::Impl& impl, ColliderProxy& p) {
    const int layer = LayerOf(*p.collider);
    // Remembered so that SyncTransforms can tell when the filter given to Bullet is out of date.
    p.lastLayer = layer;
    int group = GroupBit(layer);
    // Triggers take no part in the broadphase pairs: their overlaps are found by contact tests
    // after each step, which also see sleeping bodies and static triggers.
    int mask = p.collider->IsTrigger() ? 0 : static_cast<int>(pw.LayerCollisionMask(layer));
    // Zero on both sides matches nothing in Bullet's test, yet the object stays in the world and
    // inWorld stays true, so later moves and removals work as usual.
    if (!DetectsCollisions(p))
        group = mask = 0;
    impl.world.addCollisionObject(p.object.get(), group, mask);
    p.inWorld = true;
}

// Does nothing when the proxy has no object or is already out, so callers need not check first.
void RemoveObjectFromWorld(PhysicsWorld::Impl& impl, ColliderProxy& p) {
    if (p.object && p.inWorld)
        impl.world.removeCollisionObject(p.object.get());
    p.inWorld = false;
}

// The whole compound is filtered by the layer of the Rigidbody's object, even where a child
// collider sits on another layer. Queries and trigger tests go by each collider's own layer
// instead.
void AddBodyToWorld(const PhysicsWorld& pw, PhysicsWorld::Impl& impl, BodyProxy& b) {
    const int layer = LayerOf(*b.rigidbody);
    b.lastLayer = layer;
    int group = GroupBit(layer);
    int mask = static_cast<int>(pw.LayerCollisionMask(layer));
    if (!b.rigidbody->DetectCollisions())
        group = mask = 0;
    impl.world.addRigidBody(b.body.get(), group, mask);
    b.inWorld = true;
}

void RemoveBodyFromWorld(PhysicsWorld::Impl& impl, BodyProxy& b) {
    if (b.inWorld)
        impl.world.removeRigidBody(b.body.get());
    b.inWorld = false;
}

// Shape pose seen from the body: with the body at (1,0,0), not rotated, and the shape at (3,0,0),
// the result is (2,0,0). Both poses come from Transforms and not from Bullet, so they belong to
// the same moment.
btTransform LocalToBody(const BodyProxy& b, const ColliderProxy& p) {
    return BodyWorldFromTransform(*b.rigidbody).inverse() * ShapeWorld(p);
}

/// Mass, inertia, flags and axis factors from the component's settings.
void ApplyBodySettings(const PhysicsWorld& pw, BodyProxy& b) {
    Rigidbody& rb = *b.rigidbody;
    btRigidBody& body = *b.body;
    // Flags set for the previous settings are dropped first, so a body that turns from kinematic
    // to dynamic keeps none of them. Other flag bits stay as they are.
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (!rb.DetectCollisions())
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (rb.IsKinematic()) {
        // Zero mass makes the body immovable for contacts, but setMassProps also marks it as
        // static then. The flags are therefore written afterwards, which leaves it kinematic and
        // not static.
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        const float mass = rb.Mass();
        btVector3 inertia(0, 0, 0);
        // A single convex shape can give its own inertia. With several parts or a concave one, the
        // compound's figure is used, which Bullet takes from the box around all children.
        if (b.solids.size() == 1 && b.solids[0]->shape && !b.solids[0]->shape->isConcave()) {
            // One shape: its own inertia moved to the body origin (parallel axes, diagonal part).
            b.solids[0]->shape->calculateLocalInertia(mass, inertia);
            const btVector3 d = b.compound->getChildTransform(0).getOrigin();
            // Mass times squared distance from each axis: mass 2 at offset (0,3,0) adds 18 about x
            // and z and nothing about y.
            inertia += mass * btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(),
                                        d.x() * d.x() + d.y() * d.y());
        } else if (!b.solids.empty()) {
            b.compound->calculateLocalInertia(mass, inertia);
        } else {
            // With no solid colliders the placeholder sphere supplies the inertia, so the body can
            // still be turned by torque.
            b.placeholder->calculateLocalInertia(mass, inertia);
        }
        body.setCollisionFlags(flags);
        body.setMassProps(mass, inertia);
        // Undoes the state set for a kinematic body, and nothing else: a dynamic body that sleeps
        // is not woken by this. The force variant is needed because setActivationState is ignored
        // while deactivation is disabled.
        if (body.getActivationState() == DISABLE_DEACTIVATION)
            body.forceActivationState(ACTIVE_TAG);
    }
    // Without this flag addRigidBody would replace the body's gravity by the world's, and
    // switching UseGravity off would have no effect. For the same reason RebuildBody applies the
    // settings before it adds the body.
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(rb.UseGravity() ? ToBt(Internal::Gravity(pw)) : btVector3(0, 0, 0));
    body.setLinearFactor(LinearFactor(rb.Constraints()));
    body.setAngularFactor(AngularFactor(rb.Constraints()));
    // Bullet's damping is off because Step applies Drag and AngularDrag itself.
    body.setDamping(0.0f, 0.0f);
    body.setSleepingThresholds(k_SleepLinear, k_SleepAngular);
    // Continuous detection: a step longer than half the body's thinnest half-extent is swept with a
    // sphere a little smaller than that half-extent, so the sweep never starts inside what the
    // body already rests on.
    float ccdRadius = 0.0f;
    if (rb.GetCollisionDetectionMode() == CollisionDetectionMode::Continuous && !rb.IsKinematic() &&
        !b.solids.empty()) {
        btVector3 lo, hi;
        body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 half = (hi - lo) * 0.5f;
        // The lower limit keeps very flat shapes from getting a radius of zero, which would switch
        // continuous detection off for them.
        ccdRadius = std::max(std::min({half.x(), half.y(), half.z()}), 0.01f);
    }
    // A thinnest half-extent of 0.2 gives a threshold of 0.1 and a sphere of 0.16. For other
    // bodies both are zero, and Step takes a threshold above zero as the mark of a continuous
    // body.
    body.setCcdMotionThreshold(ccdRadius * 0.5f);
    body.setCcdSweptSphereRadius(ccdRadius * 0.8f);
    // Bullet caches the inertia in world space, so it must be derived again after the local
    // inertia has changed.
    body.updateInertiaTensor();
}

/// Rebuilds a body's compound from its solid colliders and puts it back in the world.
void RebuildBody(const PhysicsWorld& pw, PhysicsWorld::Impl& impl, BodyProxy& b) {
    // The body leaves the world before its shape changes, because Bullet keeps boxes and contact
    // pairs made for the old one. Adding it again builds both anew with the current layer filter.
    RemoveBodyFromWorld(impl, b);
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
    int index = 0;
    for (ColliderProxy* p : b.solids) {
        // Children are numbered in the order they are added. ForEachPart and SyncTransforms
        // address the compound by this number, so it must be assigned afresh whenever `solids`
        // changes.
        p->childIndex = index++;
        p->lastLocal = LocalToBody(b, *p);
        compound->addChildShape(p->lastLocal, p->shape.get());
    }
    b.body->setCollisionShape(b.solids.empty() ? static_cast<btCollisionShape*>(b.placeholder.get())
                                               : compound.get());
    // Frees the old compound, which the body no longer points to after setCollisionShape. It has
    // to happen before ApplyBodySettings, which reads the child transforms from b.compound.
    b.compound = std::move(compound);
    ApplyBodySettings(pw, b);
    AddBodyToWorld(pw, impl, b);
}

/// Builds the proxy's shape and puts it in the world: as a part of `body`, or on its own.
void Attach(PhysicsWorld& pw, PhysicsWorld::Impl& impl, ColliderProxy& p, BodyProxy* body) {
    Collider& c = *p.collider;
    p.body = body;
    p.childIndex = -1;
    p.mesh.reset();
    p.heights.clear();
    // A collider without a body counts as not dynamic, the same as one on a kinematic body, when
    // MakeShape picks the kind of shape.
    const bool forDynamic = body && !body->rigidbody->IsKinematic();
    p.lastScale = AbsScale(c.GetTransform());
    p.shape = Internal::MakeShape(c, p.lastScale, forDynamic, p);
    p.lastLayer = LayerOf(c);
    const Transform& t = c.GetTransform();
    p.lastPosition = t.Position();
    p.lastRotation = t.Rotation();
    // No shape could be made: the proxy stays registered but takes no part in contacts or queries
    // until a rebuild produces one.
    if (!p.shape)
        return;
    // ProxyOfWrapper finds the collider through this pointer, also when the shape is a child
    // inside a compound.
    p.shape->setUserPointer(&p);
    // A trigger on a body still gets its own object. Kept out of the compound, it adds nothing to
    // the body's contacts, inertia or sweep size.
    if (c.IsTrigger() || !body) {
        p.object = std::make_unique<btCollisionObject>();
        p.object->setCollisionShape(p.shape.get());
        p.object->setUserPointer(&p);
        p.object->setUserIndex(k_ColliderObject);
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (c.IsTrigger())
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        p.object->setCollisionFlags(flags);
        // Static objects sleep so that static pairs never reach the narrow phase.
        p.object->forceActivationState(ISLAND_SLEEPING);
        // Set before the object is added, since Bullet computes its broadphase box from this pose
        // at that moment and won't refresh it later while the object sleeps.
        p.object->setWorldTransform(ShapeWorld(p));
        AddObjectToWorld(pw, impl, p);
        if (body)
            body->triggers.push_back(&p);
    } else {
        body->solids.push_back(&p);
        // A new part changes inertia and sweep size as well as the compound, so the whole body is
        // rebuilt.
        RebuildBody(pw, impl, *body);
    }
}

/// Takes the proxy's shape out of the world (the proxy itself stays).
void Detach(PhysicsWorld& pw, PhysicsWorld::Impl& impl, ColliderProxy& p, bool rebuildBody = true) {
    // With `rebuildBody` false the compound goes on pointing at the shape that is freed below, so
    // the caller must rebuild the body before the world is used again, as BodySettingsChanged
    // does.
    RemoveObjectFromWorld(impl, p);
    if (BodyProxy* body = p.body) {
        std::erase(body->triggers, &p);
        const size_t before = body->solids.size();
        std::erase(body->solids, &p);
        // A trigger was never part of the compound, so its leaving needs no rebuild.
        if (rebuildBody && body->solids.size() != before)
            RebuildBody(pw, impl, *body);
    }
    p.body = nullptr;
    p.childIndex = -1;
    // Freed once the world and the rebuilt compound have let go of them. The object goes before
    // the shape it points to, and the shape before the mesh and height data it may read.
    p.object.reset();
    p.shape.reset();
    p.mesh.reset();
    p.heights.clear();
}

// Exchanges shape and owner in one go. Two compounds may be rebuilt: that of the body the collider
// leaves and that of the body it joins, which is looked up in between.
void Reattach(PhysicsWorld& pw, PhysicsWorld::Impl& impl, ColliderProxy& p) {
    Detach(pw, impl, p);
    Attach(pw, impl, p, FindBodyFor(impl, *p.collider));
}

/// Ends every pair `c` is in, delivering the exits that the rule in PhysicsWorld.h promises.
void EndPairsOf(PhysicsWorld::Impl& impl, Collider& c, bool notify) {
    const uint64_t key = KeyOf(c.Id());
    // Pairs from the latest step go too, or the next DispatchTriggers could report a collider that
    // has just left.
    std::erase_if(impl.found,
                  [&](const TriggerPair& p) { return KeyOf(p.a.Id()) == key || KeyOf(p.b.Id()) == key; });
    // The exits delivered below may end further pairs: each level of that gets a list of its own.
    thread_local ScratchStack<TriggerPair> t_ended;
    const auto ended = t_ended.Borrow();
    // Erase succeeds for a key that is still present. A pair whose exit DispatchTriggers is
    // already delivering has lost its key, so it is not ended a second time.
    for (const TriggerPair& p : impl.reported) {
        const auto pk = KeyOf(p);
        if ((pk.first == key || pk.second == key) && impl.reportedKeys.Erase(pk))
            ended->push_back(p);
    }
    // The lists are put in order before the first exit is delivered, because a handler may remove
    // another collider and come back into this function.
    std::erase_if(impl.reported, [&](const TriggerPair& p) { return !impl.reportedKeys.Contains(KeyOf(p)); });
    if (notify)
        for (const TriggerPair& p : *ended)
            DeliverPair(p, k_Exit);
}

} // namespace

// m_proxy marks a collider as registered, so a second call does nothing, even if it comes from
// another world.
void Internal::AddCollider(PhysicsWorld& pw, Collider& c) {
    if (c.m_proxy)
        return;
    PhysicsWorld::Impl& impl = *pw.m_impl;
    // Allocated on its own so that its address stays the same while the vector grows or is
    // reordered; the component, the shape and the Bullet object all keep that address.
    auto owned = std::make_unique<ColliderProxy>();
    ColliderProxy& p = *owned;
    p.owner = &pw;
    p.collider = &c;
    p.index = impl.colliders.size();
    impl.colliders.push_back(std::move(owned));
    c.m_proxy = &p;
    Attach(pw, impl, p, FindBodyFor(impl, c));
}

void Internal::RemoveCollider(PhysicsWorld& pw, Collider& c, bool notify) {
    ColliderProxy* p = c.m_proxy;
    if (!p)
        return;
    PhysicsWorld::Impl& impl = *pw.m_impl;
    c.m_proxy = nullptr;
    Detach(pw, impl, *p);
    const size_t index = p->index;
    // Removes without shifting: taking number 1 out of four moves number 3 into its place and
    // corrects the moved proxy's index. The order of colliders is not kept.
    if (index + 1 != impl.colliders.size()) {
        std::swap(impl.colliders[index], impl.colliders.back());
        impl.colliders[index]->index = index;
    }
    impl.colliders.pop_back();
    // Comes last, when the proxy is gone and the lists are consistent, since exit handlers may add
    // or remove colliders themselves.
    EndPairsOf(impl, c, notify);
}

// Does nothing for an unregistered collider, which reads its settings when it is added. Unlike
// RemoveCollider it leaves trigger pairs alone; the next Step finds out whether they still hold.
void Internal::RebuildCollider(PhysicsWorld& pw, Collider& c) {
    if (ColliderProxy* p = c.m_proxy)
        Reattach(pw, *pw.m_impl, *p);
}

void Internal::AddBody(PhysicsWorld& pw, Rigidbody& rb) {
    if (rb.m_proxy)
        return;
    PhysicsWorld::Impl& impl = *pw.m_impl;
    auto owned = std::make_unique<BodyProxy>();
    BodyProxy& b = *owned;
    b.owner = &pw;
    b.rigidbody = &rb;
    b.index = impl.bodies.size();
    // Bullet needs a shape from the start, before any collider is attached; the empty compound
    // lets later code read b.compound without a null check.
    b.placeholder = std::make_unique<btSphereShape>(0.5f);
    b.compound = std::make_unique<btCompoundShape>();
    // The null argument is the motion state: poses are exchanged directly in SyncTransforms and
    // Step instead.
    btRigidBody::btRigidBodyConstructionInfo info(rb.Mass(), nullptr, b.placeholder.get());
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(k_BodyObject);
    const btTransform pose = BodyWorldFromTransform(rb);
    b.body->setWorldTransform(pose);
    // Bullet derives a kinematic body's velocity from the difference between these two poses, so
    // they have to start out equal.
    b.body->setInterpolationWorldTransform(pose);
    b.lastPosition = rb.GetTransform().Position();
    b.lastRotation = rb.GetTransform().Rotation();
    impl.bodies.push_back(std::move(owned));
    // Must be in the map before colliders are reassigned further down, because FindBodyFor looks
    // there.
    impl.bodyByObject[&rb.GetGameObject()] = &b;
    rb.m_proxy = &b;
    RebuildBody(pw, impl, b);

    // Colliders below that were static (or parts of a body further up) now belong to this one.
    for (Collider* c : rb.GetGameObject().GetComponentsInChildren<Collider>())
        if (ColliderProxy* p = c->m_proxy;
            p && p->owner == &pw && p->body != &b && FindBodyFor(impl, *c) == &b)
            Reattach(pw, impl, *p);

    // Takes up the velocity kept in the component, for instance by RemoveBody, without the frozen
    // axes: (1,2,3) with Y frozen becomes (1,0,3).
    const btVector3 linear = LinearFactor(rb.m_constraints);
    const btVector3 angular = AngularFactor(rb.m_constraints);
    b.body->setLinearVelocity(ToBt(rb.m_velocity) * linear);
    b.body->setAngularVelocity(ToBt(rb.m_angularVelocity) * angular);
    // Kinematic bodies are left out because ApplyBodySettings keeps them awake on purpose.
    if (rb.m_sleepRequested && !rb.IsKinematic())
        b.body->forceActivationState(ISLAND_SLEEPING);
}

void Internal::RemoveBody(PhysicsWorld& pw, Rigidbody& rb) {
    BodyProxy* b = rb.m_proxy;
    if (!b)
        return;
    PhysicsWorld::Impl& impl = *pw.m_impl;
    // Saved while the Bullet body still exists, so that AddBody can continue from the same motion.
    rb.m_velocity = FromBt(b->body->getLinearVelocity());
    rb.m_angularVelocity = FromBt(b->body->getAngularVelocity());
    rb.m_proxy = nullptr;
    // Has to precede the reattaching below, or FindBodyFor would hand the colliders back to this
    // body.
    impl.bodyByObject.erase(&rb.GetGameObject());
    RemoveBodyFromWorld(impl, *b);
    // Works on a copy because Detach edits the body's lists. The riders find a new owner: a body
    // further up the hierarchy, or none, in which case they become static.
    std::vector<ColliderProxy*> riders = b->solids;
    riders.insert(riders.end(), b->triggers.begin(), b->triggers.end());
    b->solids.clear();
    b->triggers.clear();
    for (ColliderProxy* p : riders) {
        // With the pointer cleared, Detach doesn't rebuild the body that is about to be destroyed.
        p->body = nullptr;
        Reattach(pw, impl, *p);
    }
    const size_t index = b->index;
    if (index + 1 != impl.bodies.size()) {
        std::swap(impl.bodies[index], impl.bodies.back());
        impl.bodies[index]->index = index;
    }
    impl.bodies.pop_back();
}

void Internal::BodySettingsChanged(PhysicsWorld& pw, Rigidbody& rb) {
    BodyProxy* b = rb.m_proxy;
    if (!b)
        return;
    PhysicsWorld::Impl& impl = *pw.m_impl;
    // Kinematic and dynamic bodies may need different shapes (non-convex meshes), so the parts are
    // rebuilt too; this happens only when code changes a setting.
    const btVector3 v = b->body->getLinearVelocity();
    const btVector3 w = b->body->getAngularVelocity();
    std::vector<ColliderProxy*> riders = b->solids;
    riders.insert(riders.end(), b->triggers.begin(), b->triggers.end());
    // All parts come off first, without a rebuild for each, and are then attached to the same body
    // with shapes that fit its new settings.
    for (ColliderProxy* p : riders)
        Detach(pw, impl, *p, false);
    for (ColliderProxy* p : riders)
        Attach(pw, impl, *p, b);
    // Needed although Attach rebuilds for each solid: a body with only triggers, or with no
    // colliders, would otherwise keep its old settings.
    RebuildBody(pw, impl, *b);
    // Axes that are frozen now lose their old speed at once. A kinematic body is skipped, as its
    // velocity follows from its scheduled moves.
    if (!rb.IsKinematic()) {
        b->body->setLinearVelocity(v * LinearFactor(rb.m_constraints));
        b->body->setAngularVelocity(w * AngularFactor(rb.m_constraints));
    }
}

// --- World ----------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : m_impl(std::make_unique<Impl>()), m_previous(g_current) {
    // Row i holds one bit for each layer that layer i collides with, so at first all layers
    // collide.
    for (uint32_t& row : m_layerMatrix)
        row = k_AllLayers;
    g_current = this;
    m_impl->world.setGravity(ToBt(m_gravity));
    // Static objects get their boxes updated when they are moved, not every step.
    m_impl->world.setForceUpdateAllAabbs(false);
    if (World* world = World::CurrentOrNull()) {
        // Picks up components that were enabled before this world existed. Bodies come first, so
        // that each collider finds its body at once and is not built as static and then rebuilt.
        // Components already registered with another world keep their proxy there.
        for (Rigidbody* rb : world->FindObjectsOfType<Rigidbody>())
            if (rb->IsActiveAndEnabled())
                Internal::AddBody(*this, *rb);
        for (Collider* c : world->FindObjectsOfType<Collider>())
            if (c->IsActiveAndEnabled())
                Internal::AddCollider(*this, *c);
    }
}

// Returns the components to their unregistered state and stores the bodies' velocities in them, so
// a later world can go on from there. Trigger pairs end without exit calls.
PhysicsWorld::~PhysicsWorld() {
    for (auto& p : m_impl->colliders) {
        RemoveObjectFromWorld(*m_impl, *p);
        p->collider->m_proxy = nullptr;
    }
    for (auto& b : m_impl->bodies) {
        RemoveBodyFromWorld(*m_impl, *b);
        b->rigidbody->m_velocity = FromBt(b->body->getLinearVelocity());
        b->rigidbody->m_angularVelocity = FromBt(b->body->getAngularVelocity());
        b->rigidbody->m_proxy = nullptr;
    }
    // Shapes and objects are freed once all of them have left the Bullet world.
    m_impl->colliders.clear();
    m_impl->bodies.clear();
    if (g_current == this)
        g_current = m_previous;
}

PhysicsWorld* PhysicsWorld::Current() {
    return g_current;
}

size_t PhysicsWorld::BodyCount() const {
    return m_impl->bodies.size();
}
size_t PhysicsWorld::ColliderCount() const {
    return m_impl->colliders.size();
}

void PhysicsWorld::SetGravity(const math::Vector3& gravity) {
    m_gravity = gravity;
    m_impl->world.setGravity(ToBt(gravity));
    // Bodies don't follow the world's gravity, because ApplyBodySettings sets the flag that
    // disables it. Each one that uses gravity therefore gets the new value by hand.
    for (auto& b : m_impl->bodies)
        if (b->rigidbody->UseGravity()) {
            b->body->setGravity(ToBt(gravity));
            // A sleeping body would otherwise stay where it rests, even when the new gravity pulls
            // it away.
            b->body->activate(true);
        }
}

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    VEL_ASSERT(layerA >= 0 && layerA < k_LayerCount && layerB >= 0 && layerB < k_LayerCount,
               "layers are 0-31");
    const uint32_t before = m_layerMatrix[layerA];
    // Both directions are changed to keep the matrix symmetric: ignoring layers 2 and 5 clears bit
    // 5 in row 2 and bit 2 in row 5.
    if (ignore) {
        m_layerMatrix[layerA] &= ~(1u << layerB);
        m_layerMatrix[layerB] &= ~(1u << layerA);
    } else {
        m_layerMatrix[layerA] |= 1u << layerB;
        m_layerMatrix[layerB] |= 1u << layerA;
    }
    // Because of the symmetry, one row tells whether anything changed. A call that changes nothing
    // avoids taking every object out and in again.
    if (before == m_layerMatrix[layerA])
        return;
    // New filters only reach the broadphase when objects re-enter it; that also drops stale pairs.
    Impl& impl = *m_impl;
    for (auto& p : impl.colliders)
        if (p->object && p->inWorld) {
            RemoveObjectFromWorld(impl, *p);
            AddObjectToWorld(*this, impl, *p);
        }
    for (auto& b : impl.bodies) {
        RemoveBodyFromWorld(impl, *b);
        AddBodyToWorld(*this, impl, *b);
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
    VEL_ASSERT(layerA >= 0 && layerA < k_LayerCount && layerB >= 0 && layerB < k_LayerCount,
               "layers are 0-31");
    return !((m_layerMatrix[layerA] >> layerB) & 1u);
}

uint32_t PhysicsWorld::LayerCollisionMask(int layer) const {
    VEL_ASSERT(layer >= 0 && layer < k_LayerCount, "layers are 0-31");
    return m_layerMatrix[layer];
}

void PhysicsWorld::SyncTransforms() {
    Impl& impl = *m_impl;
    // Interpolated bodies go back to their stepped poses first, keeping what code changed since
    // the blend was written (each coordinate of the position, and the rotation): that part is a
    // teleport below.
    for (auto& owned : impl.bodies) {
        BodyProxy& b = *owned;
        if (!b.blended)
            continue;
        b.blended = false;
        Transform& t = b.rigidbody->GetTransform();
        const math::Vector3 pos = t.Position();
        const math::Quaternion rot = t.Rotation();
        const bool samePosition = pos == b.lastPosition;
        const bool sameRotation = SamePose(pos, rot, pos, b.lastRotation);
        math::Vector3 restored = pos;
        for (int axis = 0; axis < 3; ++axis)
            if (pos[axis] == b.lastPosition[axis])
                restored[axis] = b.stepPosition[axis];
        t.SetPositionAndRotation(restored, sameRotation ? b.stepRotation : rot);
        b.lastPosition = b.stepPosition;
        b.lastRotation = b.stepRotation;
        if (samePosition && sameRotation) {
            b.lastPosition = t.Position();
            b.lastRotation = t.Rotation();
        }
    }
    // Colliders first: parent, layer and scale changes, then poses of the stand-alone objects.
    for (size_t i = 0; i < impl.colliders.size(); ++i) {
        ColliderProxy& p = *impl.colliders[i];
        Collider& c = *p.collider;
        if (FindBodyFor(impl, c) != p.body || AbsScale(c.GetTransform()) != p.lastScale) {
            Reattach(*this, impl, p);
            continue;
        }
        if (p.object && p.inWorld && LayerOf(c) != p.lastLayer) {
            RemoveObjectFromWorld(impl, p);
            AddObjectToWorld(*this, impl, p);
        }
        p.lastLayer = LayerOf(c);
        if (p.object) {
            const Transform& t = c.GetTransform();
            const math::Vector3 pos = t.Position();
            const math::Quaternion rot = t.Rotation();
            if (!SamePose(pos, rot, p.lastPosition, p.lastRotation)) {
                p.lastPosition = pos;
                p.lastRotation = rot;
                p.object->setWorldTransform(ShapeWorld(p));
                if (p.inWorld)
                    impl.world.updateSingleAabb(p.object.get());
            }
        } else if (p.body && p.childIndex >= 0 && &c.GetGameObject() != &p.body->rigidbody->GetGameObject()) {
            // A part on a child object may have been moved relative to its body.
            const btTransform local = LocalToBody(*p.body, p);
            if (!SameTransform(local, p.lastLocal)) {
                p.lastLocal = local;
                p.body->compound->updateChildTransform(p.childIndex, local);
                if (p.body->inWorld)
                    impl.world.updateSingleAabb(p.body->body.get());
            }
        }
    }
    for (auto& owned : impl.bodies) {
        BodyProxy& b = *owned;
        Rigidbody& rb = *b.rigidbody;
        btRigidBody& body = *b.body;
        if (LayerOf(rb) != b.lastLayer) {
            RemoveBodyFromWorld(impl, b);
            AddBodyToWorld(*this, impl, b);
        }
        const Transform& t = rb.GetTransform();
        const math::Vector3 pos = t.Position();
        const math::Quaternion rot = t.Rotation();
        if (!SamePose(pos, rot, b.lastPosition, b.lastRotation)) {
            // Moved by code: a teleport. Velocity is kept; a kinematic body gets none from it.
            const btTransform pose = ToBt(pos, rot);
            body.setWorldTransform(pose);
            body.setInterpolationWorldTransform(pose);
            b.lastPosition = pos;
            b.lastRotation = rot;
            body.activate(true);
            if (b.inWorld)
                impl.world.updateSingleAabb(&body);
        }
    }
}

namespace {
/// The earliest solid (no triggers, not `self`, on a layer of `mask`) that a sphere of `radius`
/// swept from `from` to `to` runs into, as the share of the way travelled and the surface normal.
/// Surfaces the sphere moves along or away from do not stop it.
std::optional<std::pair<float, btVector3>> SweepIntoSolids(PhysicsWorld::Impl& impl,
                                                           const btCollisionObject* self, uint32_t mask,
                                                           float radius, const btVector3& from,
                                                           const btVector3& to);

/// The point a continuous body sweeps: the centre of its shapes' bounds, in world space.
btVector3 SweepCentre(const btRigidBody& body) {
    // The body origin may lie at the edge of its shapes. If they reach from y = 0 to y = 2 in body
    // space, the swept point is 1 above the origin, turned along with the body.
    btVector3 lo, hi;
    body.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    return body.getWorldTransform() * ((lo + hi) * 0.5f);
}
} // namespace

void PhysicsWorld::Interpolate(float share) {
    const float s = std::clamp(share, 0.0f, 1.0f);
    for (auto& owned : m_impl->bodies) {
        BodyProxy& b = *owned;
        const Rigidbody& rb = *b.rigidbody;
        if (!b.stepped || rb.IsKinematic() || rb.Interpolation() != RigidbodyInterpolation::Interpolate)
            continue;
        Transform& t = b.rigidbody->GetTransform();
        // What code changed since the last write (a coordinate of the position, the rotation)
        // stands until the next step takes it as a teleport; the rest is blended. A controller
        // that turns its body, or holds its height, by code each frame still moves smoothly.
        const math::Vector3 pos = t.Position();
        const math::Quaternion rot = t.Rotation();
        const bool rotationByCode = !SamePose(pos, rot, pos, b.lastRotation);
        const math::Vector3 blend = math::Lerp(b.fromPosition, b.stepPosition, s);
        math::Vector3 shown = pos;
        bool blendsPosition = false;
        for (int axis = 0; axis < 3; ++axis)
            if (pos[axis] == b.lastPosition[axis]) {
                shown[axis] = blend[axis];
                blendsPosition = true;
            }
        if (!blendsPosition && rotationByCode)
            continue;
        t.SetPositionAndRotation(shown,
                                 rotationByCode ? rot : math::Slerp(b.fromRotation, b.stepRotation, s));
        // Only what was blended is written down as the body's own: a change by code stays one.
        const math::Vector3 read = t.Position();
        for (int axis = 0; axis < 3; ++axis)
            if (pos[axis] == b.lastPosition[axis])
                b.lastPosition[axis] = read[axis];
        if (!rotationByCode)
            b.lastRotation = t.Rotation();
        b.blended = true;
    }
}

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0.0f))
        return;
    Impl& impl = *m_impl;
    SyncTransforms();

    // Continuous pushes and scheduled moves of this step.
    for (auto& owned : impl.bodies) {
        BodyProxy& b = *owned;
        Rigidbody& rb = *b.rigidbody;
        btRigidBody& body = *b.body;
        if (rb.m_hasMovePosition || rb.m_hasMoveRotation) {
            btTransform target = body.getWorldTransform();
            if (rb.m_hasMovePosition)
                target.setOrigin(ToBt(rb.m_movePosition));
            if (rb.m_hasMoveRotation)
                target.setRotation(ToBt(rb.m_moveRotation));
            // A kinematic body keeps its previous pose as the interpolation start, so Bullet derives
            // the velocity that carries it to the target and pushes what is in the way.
            body.setWorldTransform(target);
            if (!rb.IsKinematic())
                body.setInterpolationWorldTransform(target);
            body.activate(true);
        }
        if (!rb.IsKinematic()) {
            if (rb.m_force != math::Vector3(0.0f) || rb.m_torque != math::Vector3(0.0f)) {
                body.applyCentralForce(ToBt(rb.m_force));
                body.applyTorque(ToBt(rb.m_torque));
                body.activate(true);
            }
            if (rb.m_angularAcceleration != math::Vector3(0.0f)) {
                body.setAngularVelocity(body.getAngularVelocity() +
                                        ToBt(rb.m_angularAcceleration * dt) * body.getAngularFactor());
                body.activate(true);
            }
        }
        rb.m_force = rb.m_torque = rb.m_angularAcceleration = math::Vector3(0.0f);
    }

    // Where each continuous body's sweep starts.
    std::vector<btVector3>& sweepFrom = impl.sweepFrom;
    sweepFrom.resize(impl.bodies.size());
    for (size_t i = 0; i < impl.bodies.size(); ++i)
        if (impl.bodies[i]->body->getCcdMotionThreshold() > 0.0f)
            sweepFrom[i] = SweepCentre(*impl.bodies[i]->body);

    // Where each body starts this step, the start of the blends Interpolate shows after it.
    for (auto& owned : impl.bodies) {
        owned->fromPosition = owned->lastPosition;
        owned->fromRotation = owned->lastRotation;
    }

    // Fixed step, no sub-steps and no Bullet interpolation: the same inputs give the same poses.
    impl.world.stepSimulation(dt, 0, dt);

    for (size_t bodyIndex = 0; bodyIndex < impl.bodies.size(); ++bodyIndex) {
        BodyProxy& b = *impl.bodies[bodyIndex];
        Rigidbody& rb = *b.rigidbody;
        btRigidBody& body = *b.body;
        const bool moved = rb.m_hasMovePosition || rb.m_hasMoveRotation;
        rb.m_hasMovePosition = rb.m_hasMoveRotation = false;
        // A move by code is a jump, not motion to blend across.
        b.stepped = !rb.IsKinematic() && !moved;
        if (rb.IsKinematic() && !moved)
            continue;
        btTransform pose = body.getWorldTransform();
        if (!rb.IsKinematic()) {
            // Frozen axes hold exactly, whatever the solver's rounding did.
            const RigidbodyConstraints frozen = rb.Constraints();
            btVector3 origin = pose.getOrigin();
            btVector3 v = body.getLinearVelocity();
            const btVector3 before = ToBt(b.lastPosition);
            for (int axis = 0; axis < 3; ++axis)
                if (HasAll(frozen, static_cast<RigidbodyConstraints>(1u << (axis + 1)))) {
                    origin[axis] = before[axis];
                    v[axis] = 0.0f;
                }
            pose.setOrigin(origin);
            btVector3 w = body.getAngularVelocity();
            if (HasAll(frozen, RigidbodyConstraints::FreezeRotation)) {
                pose.setRotation(ToBt(b.lastRotation));
                w.setZero();
            }
            // Continuous detection: a long step is swept, and stops just short of the first solid
            // in its way with the velocity into that surface taken out.
            if (const float threshold = body.getCcdMotionThreshold(); threshold > 0.0f && !moved) {
                body.setWorldTransform(pose);
                const btVector3 from = sweepFrom[bodyIndex];
                const btVector3 to = SweepCentre(body);
                const btVector3 motion = to - from;
                if (motion.length2() > threshold * threshold) {
                    const uint32_t mask = LayerCollisionMask(LayerOf(rb));
                    if (const auto hit =
                            SweepIntoSolids(impl, &body, mask, body.getCcdSweptSphereRadius(), from, to)) {
                        const float length = motion.length();
                        const float share = std::max(hit->first - 0.01f / length, 0.0f);
                        pose.setOrigin(pose.getOrigin() - motion * (1.0f - share));
                        const btScalar into = v.dot(hit->second);
                        if (into < 0.0f)
                            v -= hit->second * into;
                    }
                }
            }
            v *= 1.0f / (1.0f + rb.Drag() * dt);
            w *= 1.0f / (1.0f + rb.AngularDrag() * dt);
            body.setLinearVelocity(v);
            body.setAngularVelocity(w);
            body.setWorldTransform(pose);
            body.setInterpolationWorldTransform(pose);
        }
        Transform& t = rb.GetTransform();
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        // What the Transform reads back is what later steps compare against.
        b.lastPosition = t.Position();
        b.lastRotation = t.Rotation();
        b.stepPosition = b.lastPosition;
        b.stepRotation = b.lastRotation;
    }

    // Triggers riding on bodies follow them before the overlaps are taken.
    impl.world.updateAabbs();
    for (auto& owned : impl.colliders) {
        ColliderProxy& p = *owned;
        if (!p.object || !p.body)
            continue;
        const Transform& t = p.collider->GetTransform();
        p.lastPosition = t.Position();
        p.lastRotation = t.Rotation();
        p.object->setWorldTransform(ShapeWorld(p));
        if (p.inWorld)
            impl.world.updateSingleAabb(p.object.get());
    }

    impl.found.clear();
    Impl::PairKeys& seen = impl.seenKeys;
    seen.Clear();
    for (size_t i = 0; i < impl.colliders.size(); ++i) {
        ColliderProxy& trigger = *impl.colliders[i];
        if (!trigger.object || !trigger.inWorld || !trigger.collider->IsTrigger() ||
            !DetectsCollisions(trigger))
            continue;
        const uint32_t collides = LayerCollisionMask(LayerOf(*trigger.collider));
        auto accept = [&](const ColliderProxy& other) {
            if (&other == &trigger || !other.shape || !DetectsCollisions(other))
                return false;
            if (!trigger.body && !other.body)
                return false;
            if (trigger.body && trigger.body == other.body)
                return false;
            if (!((collides >> LayerOf(*other.collider)) & 1u))
                return false;
            // Two triggers find each other twice; the pair belongs to the lower id.
            return !other.collider->IsTrigger() ||
                   KeyOf(trigger.collider->Id()) < KeyOf(other.collider->Id());
        };
        OverlapCollector<decltype(accept)> collector(trigger.object.get(), accept, impl.overlaps);
        impl.world.contactTest(trigger.object.get(), collector);
        for (ColliderProxy* other : collector.found) {
            TriggerPair pair{Ref<Collider>(trigger.collider), Ref<Collider>(other->collider)};
            if (seen.Insert(KeyOf(pair)))
                impl.found.push_back(pair);
        }
    }
}

void PhysicsWorld::DispatchTriggers() {
    Impl& impl = *m_impl;
    // A handler that calls this function returns here at once, and the dispatch already running
    // goes on.
    if (impl.dispatching)
        return;
    impl.dispatching = true;
    // Lists of this dispatch, kept in the world for their storage (a dispatch never nests).
    Impl::PairKeys& foundKeys = impl.foundKeys;
    foundKeys.Clear();
    for (const TriggerPair& p : impl.found)
        foundKeys.Insert(KeyOf(p));

    // Calls may enable, disable or destroy colliders; every step re-checks the pair is still
    // reported, so a pair ended by a handler never hears a later call.
    std::vector<TriggerPair>& previous = impl.dispatchList;
    // Copied because a handler can reach EndPairsOf, which erases from impl.reported while this
    // loop runs.
    previous.assign(impl.reported.begin(), impl.reported.end());
    for (const TriggerPair& p : previous) {
        const auto key = KeyOf(p);
        if (!impl.reportedKeys.Contains(key))
            continue;
        // With one side destroyed there is nobody to introduce to the other, so the pair ends
        // without a call. Its list entry is dropped at the end.
        if (!p.a || !p.b) {
            impl.reportedKeys.Erase(key);
            continue;
        }
        if (foundKeys.Contains(key)) {
            DeliverPair(p, k_Stay);
        } else {
            // The key goes before the call, so a handler that removes one of the colliders doesn't
            // cause a second exit.
            impl.reportedKeys.Erase(key);
            DeliverPair(p, k_Exit);
        }
    }
    // Uses the same storage as `previous`, which is finished with. Again a copy, since EndPairsOf
    // also erases from impl.found.
    std::vector<TriggerPair>& fresh = impl.dispatchList;
    fresh.assign(impl.found.begin(), impl.found.end());
    for (const TriggerPair& p : fresh) {
        const auto key = KeyOf(p);
        Collider* a = p.a.Get();
        Collider* b = p.b.Get();
        // A null m_proxy means that an earlier handler took the collider out of the world. Pairs
        // already reported have had their stay call above.
        if (!a || !b || !a->m_proxy || !b->m_proxy || impl.reportedKeys.Contains(key))
            continue;
        // Recorded before the enter call, so that if the handler disables a collider, EndPairsOf
        // finds the pair and delivers its exit.
        impl.reportedKeys.Insert(key);
        impl.reported.push_back(p);
        DeliverPair(p, k_Enter);
    }
    // During the dispatch the key set decides which pairs are alive; the list is brought in line
    // with it here.
    std::erase_if(impl.reported, [&](const TriggerPair& p) { return !impl.reportedKeys.Contains(KeyOf(p)); });
    impl.dispatching = false;
}

// --- Queries --------------------------------------------------------------------------------------

namespace {

// Collide includes triggers, UseGlobal follows the world's queriesHitTriggers, and any other value
// leaves them out.
bool HitsTriggers(const PhysicsWorld& pw, QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && pw.queriesHitTriggers);
}

/// The exact test of one collider (on its own object or as a part of a body), through `test`.
template <class Test>
void ForEachPart(const btCollisionObject* obj, uint32_t mask, bool hitTriggers, Test&& test) {
    if (obj->getUserIndex() == k_ColliderObject) {
        auto* p = static_cast<ColliderProxy*>(obj->getUserPointer());
        if (QuerySees(*p, mask, hitTriggers))
            test(*p, obj->getWorldTransform());
    } else if (obj->getUserIndex() == k_BodyObject) {
        auto* b = static_cast<BodyProxy*>(obj->getUserPointer());
        // A part's pose is the body's pose times its child transform: a body at (5,0,0), not
        // rotated, with a child at (0,1,0) puts the part at (5,1,0). The body's pose is Bullet's,
        // so a Transform edited since the last sync isn't seen yet.
        for (ColliderProxy* p : b->solids)
            if (QuerySees(*p, mask, hitTriggers))
                test(*p, obj->getWorldTransform() * b->compound->getChildTransform(p->childIndex));
    }
}

std::optional<std::pair<float, btVector3>> SweepIntoSolids(PhysicsWorld::Impl& impl,
                                                           const btCollisionObject* self, uint32_t mask,
                                                           float radius, const btVector3& from,
                                                           const btVector3& to) {
    btSphereShape sphere(radius);
    btTransform start = btTransform::getIdentity(), end = btTransform::getIdentity();
    start.setOrigin(from);
    end.setOrigin(to);
    CandidateSweep candidates(mask, false, impl.sweepCandidates);
    impl.world.convexSweepTest(&sphere, start, end, candidates);
    // Needs two different points; Step sweeps a motion longer than the threshold, so the length is
    // above zero.
    const btVector3 direction = (to - from).normalized();
    std::optional<std::pair<float, btVector3>> best;
    for (const btCollisionObject* obj : candidates.objects) {
        if (obj == self)
            continue;
        // The first sweep only names candidates. Each part is swept again by itself, which gives
        // its own share of the way and shows which collider was hit.
        ForEachPart(obj, mask, false, [&](const ColliderProxy& p, const btTransform& world) {
            btCollisionWorld::ClosestConvexResultCallback exact(from, to);
            btCollisionWorld::objectQuerySingle(&sphere, start, end, const_cast<btCollisionObject*>(obj),
                                                p.shape.get(), world, exact, 0.0f);
            if (!exact.hasHit())
                return;
            const btVector3 normal = exact.m_hitNormalWorld.normalized();
            // The dot product is -1 head-on and 0 along the surface. The margin of 0.05, about
            // three degrees, lets a body slide over the floor it rests on without being stopped by
            // it.
            if (normal.dot(direction) > -0.05f)
                return; // grazing or moving away
            if (!best || exact.m_closestHitFraction < best->first)
                best = std::make_pair(exact.m_closestHitFraction, normal);
        });
    }
    return best;
}

RaycastHit MakeHit(const ColliderProxy& p, const btVector3& point, const btVector3& normal, float distance) {
    RaycastHit hit;
    hit.point = FromBt(point);
    hit.normal = math::Normalized(FromBt(normal));
    hit.distance = distance;
    hit.collider = p.collider;
    hit.rigidbody = p.body ? p.body->rigidbody : nullptr;
    return hit;
}

/// Every hit along the ray into `hits` (cleared first), nearest first, equal distances in the
/// order found. Reuses `hits` and a kept candidate list, so a query allocates nothing once warm.
void RayHits(const PhysicsWorld& pw, const PhysicsWorld::Impl& impl, const math::Vector3& origin,
             const math::Vector3& direction, float maxDistance, uint32_t mask,
             QueryTriggerInteraction triggers, std::vector<RaycastHit>& hits) {
    hits.clear();
    const math::Vector3 dir = math::Normalized(direction);
    // An infinite maxDistance also ends up at the limit, which keeps the end point finite.
    const float length = std::min(maxDistance, k_MaxQueryDistance);
    // Without a direction or a positive length there is nothing to trace, and the list stays
    // empty. A NaN distance ends here too.
    if (dir == math::Vector3(0.0f) || !(length > 0.0f))
        return;
    const bool hitTriggers = HitsTriggers(pw, triggers);
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + dir * length);
    thread_local std::vector<const btCollisionObject*> t_candidates;
    CandidateRay candidates(mask, hitTriggers);
    // The callback owns its list, so the kept storage is swapped in here and swapped back after
    // use. It is held per thread, so queries on different threads don't share it.
    candidates.objects.swap(t_candidates);
    candidates.objects.clear();
    impl.world.rayTest(from, to, candidates);
    btTransform fromT = btTransform::getIdentity(), toT = btTransform::getIdentity();
    fromT.setOrigin(from);
    toT.setOrigin(to);
    for (const btCollisionObject* obj : candidates.objects)
        ForEachPart(obj, mask, hitTriggers, [&](const ColliderProxy& p, const btTransform& world) {
            btCollisionWorld::ClosestRayResultCallback exact(from, to);
            btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(obj), p.shape.get(),
                                            world, exact);
            // Adds at most one hit per collider, its nearest. The fraction is a share of the whole
            // ray: 0.2 of a length of 50 gives a distance of 10.
            if (exact.hasHit())
                hits.push_back(MakeHit(p, exact.m_hitPointWorld, exact.m_hitNormalWorld,
                                       exact.m_closestHitFraction * length));
        });
    t_candidates.swap(candidates.objects);
    // Insertion sort: stable, in place, and the lists are short.
    for (size_t i = 1; i < hits.size(); ++i)
        for (size_t j = i; j > 0 && hits[j].distance < hits[j - 1].distance; --j)
            std::swap(hits[j], hits[j - 1]);
}

} // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(const math::Vector3& origin, const math::Vector3& direction,
                                                float maxDistance, uint32_t layerMask,
                                                QueryTriggerInteraction triggers) const {
    // Does the same work as RaycastAll and returns the first entry of the sorted list. The list is
    // kept per thread to spare an allocation, so the hit is copied out of it.
    thread_local std::vector<RaycastHit> t_hits;
    RayHits(*this, *m_impl, origin, direction, maxDistance, layerMask, triggers, t_hits);
    if (t_hits.empty())
        return std::nullopt;
    return t_hits.front();
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const math::Vector3& origin, const math::Vector3& direction,
                                                 float maxDistance, uint32_t layerMask,
                                                 QueryTriggerInteraction triggers) const {
    std::vector<RaycastHit> hits;
    RayHits(*this, *m_impl, origin, direction, maxDistance, layerMask, triggers, hits);
    return hits;
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(const math::Vector3& origin, float radius,
                                                   const math::Vector3& direction, float maxDistance,
                                                   uint32_t layerMask,
                                                   QueryTriggerInteraction triggers) const {
    const math::Vector3 dir = math::Normalized(direction);
    const float length = std::min(maxDistance, k_MaxQueryDistance);
    // A radius that is zero, negative or NaN gives no hit; it is not treated as a plain ray.
    if (dir == math::Vector3(0.0f) || !(length > 0.0f) || !(radius > 0.0f))
        return std::nullopt;
    const bool hitTriggers = HitsTriggers(*this, triggers);
    btSphereShape sphere(radius);
    btTransform from = btTransform::getIdentity(), to = btTransform::getIdentity();
    from.setOrigin(ToBt(origin));
    to.setOrigin(ToBt(origin + dir * length));
    thread_local std::vector<const btCollisionObject*> t_candidates;
    // Gathers candidate objects first, then sweeps each visible part on its own, as the ray query
    // does.
    CandidateSweep candidates(layerMask, hitTriggers, t_candidates);
    m_impl->world.convexSweepTest(&sphere, from, to, candidates);
    std::optional<RaycastHit> best;
    for (const btCollisionObject* obj : candidates.objects)
        ForEachPart(obj, layerMask, hitTriggers, [&](const ColliderProxy& p, const btTransform& world) {
            btCollisionWorld::ClosestConvexResultCallback exact(from.getOrigin(), to.getOrigin());
            btCollisionWorld::objectQuerySingle(&sphere, from, to, const_cast<btCollisionObject*>(obj),
                                                p.shape.get(), world, exact, 0.0f);
            if (!exact.hasHit())
                return;
            // This is how far the sphere's centre travels before contact, not the distance from
            // the origin to the hit point.
            const float distance = exact.m_closestHitFraction * length;
            if (!best || distance < best->distance)
                best = MakeHit(p, exact.m_hitPointWorld, exact.m_hitNormalWorld, distance);
        });
    return best;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const math::Vector3& position, float radius,
                                                   uint32_t layerMask,
                                                   QueryTriggerInteraction triggers) const {
    std::vector<Collider*> out;
    OverlapSphere(position, radius, layerMask, triggers, out);
    return out;
}

void PhysicsWorld::OverlapSphere(const math::Vector3& position, float radius, uint32_t layerMask,
                                 QueryTriggerInteraction triggers, std::vector<Collider*>& out) const {
    out.clear();
    const bool hitTriggers = HitsTriggers(*this, triggers);
    // A zero or negative radius becomes a tiny sphere, which makes the call a test for a single
    // point.
    btSphereShape sphere(std::max(radius, 1e-4f));
    // The probe is never added to the world: contactTest reads its shape and pose directly, so it
    // can live on the stack. Shape and probe must both last until the test is done.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    btTransform at = btTransform::getIdentity();
    at.setOrigin(ToBt(position));
    probe.setWorldTransform(at);
    auto accept = [&](const ColliderProxy& p) { return QuerySees(p, layerMask, hitTriggers); };
    thread_local std::vector<ColliderProxy*> t_found; // kept for its storage
    OverlapCollector<decltype(accept)> collector(&probe, accept, t_found);
    m_impl->world.contactTest(&probe, collector);
    for (ColliderProxy* p : collector.found)
        out.push_back(p->collider);
}

// A hit on a part of a body leads to the body's Transform, not to that of the child that was
// struck. At least one of the two pointers must be set, which MakeHit ensures through the
// collider.
Transform& RaycastHit::GetTransform() const {
    return rigidbody ? rigidbody->GetTransform() : collider->GetTransform();
}

} // namespace engine::physics
