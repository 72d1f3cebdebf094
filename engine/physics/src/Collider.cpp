/*
 * Keeps the settings of the collider kinds and turns them into Bullet shapes. A collider joins the
 * current physics world when enabled and leaves the world it joined when disabled or destroyed,
 * with m_proxy as its link to that world. Setters store a value and call ShapeChanged, which
 * rebuilds the collider in its world. Internal::MakeShape converts the stored fields; GetBounds
 * runs it as well, on a throwaway proxy. Data may be incomplete while loading, so MakeShape checks
 * indices and grid sizes itself and returns null when nothing usable is left.
 */
#include "PhysicsInternal.h"
#include "engine/io/Log.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <algorithm>
#include <cmath>

namespace engine {

using physics::Internal;
using physics::PhysicsWorld;

namespace {
// Sizes below this would give Bullet degenerate shapes.
constexpr float k_MinExtent = 1e-4f;
// Bullet keeps a collision margin inside boxes; tiny boxes need a smaller one.
constexpr float k_BoxMargin = 0.04f;
constexpr float k_HullMargin = 0.01f;
} // namespace

// --- Collider -------------------------------------------------------------------------------------

Collider::~Collider() {
    // The derived part is already destroyed here, so the removal is silent. The owner comes from
    // the proxy because the current world may be a different one by now.
    if (m_proxy)
        Internal::RemoveCollider(*m_proxy->owner, *this, false);
}

void Collider::OnEnabled() {
    if (PhysicsWorld* pw = PhysicsWorld::Current())
        Internal::AddCollider(*pw, *this);
}

void Collider::OnDisabled() {
    if (m_proxy)
        Internal::RemoveCollider(*m_proxy->owner, *this);
}

// Call this after changing the trigger flag or a field that MakeShape reads. Without a proxy it
// does nothing, as the fields already hold the change.
void Collider::ShapeChanged() {
    if (m_proxy)
        Internal::RebuildCollider(*m_proxy->owner, *this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (m_isTrigger == trigger)
        return;
    m_isTrigger = trigger;
    ShapeChanged();
}

void Collider::SetCenter(const math::Vector3& center) {
    if (m_center == center)
        return;
    m_center = center;
    ShapeChanged();
}

// In a world the proxy's body is the answer, even when null. Otherwise the parents are searched,
// and an inactive or disabled body found there counts as none.
Rigidbody* Collider::AttachedRigidbody() const {
    if (m_proxy)
        return m_proxy->body ? m_proxy->body->rigidbody : nullptr;
    Rigidbody* rb = GetGameObject().GetComponentInParent<Rigidbody>();
    return rb && rb->IsActiveAndEnabled() ? rb : nullptr;
}

physics::Bounds Collider::GetBounds() const {
    // Must be declared before the shape: Bullet's mesh and height field shapes point into the data
    // kept here, so scratch has to be destroyed after them.
    physics::ColliderProxy scratch;
    const Transform& t = GetTransform();
    const bool forDynamic = AttachedRigidbody() && !AttachedRigidbody()->IsKinematic();
    auto shape = Internal::MakeShape(*this, glm::abs(t.LossyScale()), forDynamic, scratch);
    physics::Bounds bounds;
    if (!shape) {
        bounds.center = t.TransformPoint(m_center);
        return bounds;
    }
    btVector3 lo, hi;
    // The shape already contains the scale, so the Bullet transform carries only position and
    // rotation; the offset is unscaled and goes through TransformPoint.
    shape->getAabb(physics::ToBt(t.TransformPoint(scratch.localOffset), t.Rotation()), lo, hi);
    bounds.center = physics::FromBt((lo + hi) * 0.5f);
    bounds.extents = physics::FromBt((hi - lo) * 0.5f);
    return bounds;
}

void Collider::Bind(TypeBuilder<Collider>& t) {
    t.Property<bool>("isTrigger", [](Collider& c, bool v) { c.SetIsTrigger(v); })
        .Property<math::Vector3>("center", [](Collider& c, const math::Vector3& v) { c.SetCenter(v); })
        .Operation("SetIsTrigger", &Collider::SetIsTrigger);
}

// --- Shapes ---------------------------------------------------------------------------------------

void BoxCollider::SetSize(const math::Vector3& size) {
    if (m_size == size)
        return;
    m_size = size;
    ShapeChanged();
}

void BoxCollider::Bind(TypeBuilder<BoxCollider>& t) {
    t.Property<math::Vector3>("size", [](BoxCollider& c, const math::Vector3& v) { c.SetSize(v); });
}

void SphereCollider::SetRadius(float radius) {
    if (m_radius == radius)
        return;
    m_radius = radius;
    ShapeChanged();
}

void SphereCollider::Bind(TypeBuilder<SphereCollider>& t) {
    t.Property<float>("radius", [](SphereCollider& c, float v) { c.SetRadius(v); });
}

void CapsuleCollider::SetRadius(float radius) {
    if (m_radius == radius)
        return;
    m_radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    if (m_height == height)
        return;
    m_height = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    // MakeShape indexes the scale vector with this value, so it must stay within 0 to 2: 5 becomes
    // 2 and -1 becomes 0.
    const int clamped = std::clamp(axis, 0, 2);
    if (m_direction == clamped)
        return;
    m_direction = clamped;
    ShapeChanged();
}

void CapsuleCollider::Bind(TypeBuilder<CapsuleCollider>& t) {
    t.Property<float>("radius", [](CapsuleCollider& c, float v) { c.SetRadius(v); })
        .Property<float>("height", [](CapsuleCollider& c, float v) { c.SetHeight(v); })
        .Property<int>("direction", [](CapsuleCollider& c, int v) { c.SetDirection(v); });
}

void MeshCollider::SetMesh(std::vector<math::Vector3> vertices, std::vector<int> triangles) {
    // Rounds down to whole triangles: 8 indices give 6, and the 2 left over count as one dropped
    // triangle.
    const size_t whole = triangles.size() / 3 * 3;
    std::vector<int> kept;
    kept.reserve(whole);
    size_t dropped = (triangles.size() - whole) ? 1 : 0;
    for (size_t i = 0; i < whole; i += 3) {
        const bool inside =
            std::all_of(triangles.begin() + static_cast<std::ptrdiff_t>(i),
                        triangles.begin() + static_cast<std::ptrdiff_t>(i + 3), [&](int index) {
                            return index >= 0 && static_cast<size_t>(index) < vertices.size();
                        });
        if (inside)
            kept.insert(kept.end(), triangles.begin() + static_cast<std::ptrdiff_t>(i),
                        triangles.begin() + static_cast<std::ptrdiff_t>(i + 3));
        else
            ++dropped;
    }
    if (dropped)
        io::LogError("MeshCollider on " + GetGameObject().GetName() + ": dropped " + std::to_string(dropped) +
                     " triangle(s) with indices outside the vertex list");
    m_vertices = std::move(vertices);
    m_triangles = std::move(kept);
    ShapeChanged();
}

void MeshCollider::SetConvex(bool convex) {
    if (m_convex == convex)
        return;
    m_convex = convex;
    ShapeChanged();
}

void MeshCollider::Bind(TypeBuilder<MeshCollider>& t) {
    // Scene fields arrive in any order, so they are stored as they come and checked when the
    // shape is built (triangles with indices outside the vertices are skipped there).
    t.Property<bool>("convex", [](MeshCollider& c, bool v) { c.SetConvex(v); })
        .Property<std::vector<math::Vector3>>("vertices",
                                              [](MeshCollider& c, const std::vector<math::Vector3>& v) {
                                                  c.m_vertices = v;
                                                  c.ShapeChanged();
                                              })
        .Property<std::vector<int>>("triangles", [](MeshCollider& c, const std::vector<int>& v) {
            c.m_triangles = v;
            c.ShapeChanged();
        });
}

// The sample at (ix, iz) is heights[iz * resolutionX + ix]. A mismatched grid empties the terrain
// instead of keeping the old one, and ShapeChanged runs either way so that the world follows.
void TerrainCollider::SetHeights(int resolutionX, int resolutionZ, std::vector<float> heights) {
    if (resolutionX < 2 || resolutionZ < 2 ||
        heights.size() != static_cast<size_t>(resolutionX) * static_cast<size_t>(resolutionZ)) {
        io::LogError("TerrainCollider on " + GetGameObject().GetName() + ": " +
                     std::to_string(heights.size()) + " heights do not fill a " +
                     std::to_string(resolutionX) + " x " + std::to_string(resolutionZ) +
                     " grid of at least 2 x 2; the terrain is empty");
        m_resolutionX = m_resolutionZ = 0;
        m_heights.clear();
    } else {
        m_resolutionX = resolutionX;
        m_resolutionZ = resolutionZ;
        m_heights = std::move(heights);
    }
    ShapeChanged();
}

void TerrainCollider::SetSize(const math::Vector3& size) {
    if (m_size == size)
        return;
    m_size = size;
    ShapeChanged();
}

// x and z are measured from the terrain's corner, and neither Center nor the object's scale is
// applied to them or to the result. Points outside the grid give 0.
float TerrainCollider::SampleHeight(float x, float z) const {
    if (m_resolutionX < 2 || m_resolutionZ < 2 ||
        m_heights.size() != static_cast<size_t>(m_resolutionX) * static_cast<size_t>(m_resolutionZ) ||
        m_size.x <= 0.0f || m_size.z <= 0.0f)
        return 0.0f;
    // Converts to grid coordinates: with size.x 100 and 11 samples, x = 25 gives gx = 2.5, so x0 =
    // 2 and fx = 0.5.
    const float gx = x / m_size.x * static_cast<float>(m_resolutionX - 1);
    const float gz = z / m_size.z * static_cast<float>(m_resolutionZ - 1);
    if (gx < 0.0f || gz < 0.0f || gx > static_cast<float>(m_resolutionX - 1) ||
        gz > static_cast<float>(m_resolutionZ - 1))
        return 0.0f;
    // On the far edge gx equals the last sample index; stepping back one cell keeps x0 + 1 inside
    // the grid (11 samples, gx = 10: x0 = 9, fx = 1).
    const int x0 = std::min(static_cast<int>(gx), m_resolutionX - 2);
    const int z0 = std::min(static_cast<int>(gz), m_resolutionZ - 2);
    const float fx = gx - static_cast<float>(x0);
    const float fz = gz - static_cast<float>(z0);
    auto at = [&](int ix, int iz) { return m_heights[static_cast<size_t>(iz * m_resolutionX + ix)]; };
    // Bilinear: matches the collision surface exactly on grid lines and closely between them.
    const float h0 = math::LerpUnclamped(at(x0, z0), at(x0 + 1, z0), fx);
    const float h1 = math::LerpUnclamped(at(x0, z0 + 1), at(x0 + 1, z0 + 1), fx);
    return math::LerpUnclamped(h0, h1, fz) * m_size.y;
}

void TerrainCollider::Bind(TypeBuilder<TerrainCollider>& t) {
    // As for meshes, the grid is checked when the shape is built: a mismatch leaves it empty.
    t.Property<math::Vector3>("size", [](TerrainCollider& c, const math::Vector3& v) { c.SetSize(v); })
        .Property<int>("resolutionX",
                       [](TerrainCollider& c, int v) {
                           c.m_resolutionX = v;
                           c.ShapeChanged();
                       })
        .Property<int>("resolutionZ",
                       [](TerrainCollider& c, int v) {
                           c.m_resolutionZ = v;
                           c.ShapeChanged();
                       })
        .Property<std::vector<float>>("heights", [](TerrainCollider& c, const std::vector<float>& v) {
            c.m_heights = v;
            c.ShapeChanged();
        });
}

// --- Bullet shapes --------------------------------------------------------------------------------

namespace physics {

// Tries the collider types in turn; an unknown one gives null. `scale` should be non-negative,
// since spheres and capsules use it without taking its absolute value. `keep` receives the
// unscaled offset and the mesh or height data that Bullet only points to, so it must outlive the
// returned shape.
std::unique_ptr<btCollisionShape> Internal::MakeShape(const Collider& c, const math::Vector3& scale,
                                                      bool forDynamicBody, ColliderProxy& keep) {
    keep.localOffset = c.Center();
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        const math::Vector3 half = glm::max(glm::abs(box->Size() * scale) * 0.5f, math::Vector3(k_MinExtent));
        auto shape = std::make_unique<btBoxShape>(ToBt(half));
        // The full 0.04 applies once the smallest half extent reaches 0.16; a half extent of 0.1
        // gets 0.025, so the margin does not use up the box.
        shape->setMargin(std::min(k_BoxMargin, 0.25f * std::min({half.x, half.y, half.z})));
        return shape;
    }
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        // A Bullet sphere cannot become an ellipsoid, so the largest axis scale wins: radius 0.5
        // at scale (1, 3, 2) gives 1.5.
        const float r = std::abs(sphere->Radius()) * std::max({scale.x, scale.y, scale.z});
        return std::make_unique<btSphereShape>(std::max(r, k_MinExtent));
    }
    if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        const int axis = capsule->Direction();
        const float across = axis == 0   ? std::max(scale.y, scale.z)
                             : axis == 1 ? std::max(scale.x, scale.z)
                                         : std::max(scale.x, scale.y);
        const float r = std::max(std::abs(capsule->Radius()) * across, k_MinExtent);
        const float length = std::abs(capsule->Height()) * scale[axis];
        // Bullet wants the distance between the cap centres, not the full height: radius 0.5 and
        // height 2 give 1. A height below the diameter gives 0, which leaves a sphere of radius r.
        const float cylinder = std::max(0.0f, length - 2.0f * r);
        if (axis == 0)
            return std::make_unique<btCapsuleShapeX>(r, cylinder);
        if (axis == 2)
            return std::make_unique<btCapsuleShapeZ>(r, cylinder);
        return std::make_unique<btCapsuleShape>(r, cylinder);
    }
    if (auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        const auto& vertices = mesh->Vertices();
        const auto& triangles = mesh->Triangles();
        // Repeats the index test of SetMesh, because lists set through Bind do not pass through
        // it.
        auto valid = [&](size_t i) {
            for (size_t k = i; k < i + 3; ++k)
                if (triangles[k] < 0 || static_cast<size_t>(triangles[k]) >= vertices.size())
                    return false;
            return true;
        };
        auto corner = [&](size_t k) { return ToBt(vertices[static_cast<size_t>(triangles[k])] * scale); };
        // Bullet's BVH triangle mesh is meant for geometry that is not dynamically simulated, so a
        // dynamic body gets a hull even with Convex off. The hull fills in dents and holes.
        if (mesh->Convex() || forDynamicBody) {
            auto hull = std::make_unique<btConvexHullShape>();
            int points = 0;
            // Passing false to addPoint puts off the bounds update, so recalcLocalAabb has to run
            // once after the loop. Corners shared by several triangles are added again.
            for (size_t i = 0; i + 2 < triangles.size(); i += 3)
                if (valid(i))
                    for (size_t k = i; k < i + 3; ++k, ++points)
                        hull->addPoint(corner(k), false);
            if (points == 0)
                return nullptr;
            hull->recalcLocalAabb();
            hull->setMargin(k_HullMargin);
            return hull;
        }
        keep.mesh = std::make_unique<btTriangleMesh>();
        for (size_t i = 0; i + 2 < triangles.size(); i += 3)
            if (valid(i))
                keep.mesh->addTriangle(corner(i), corner(i + 1), corner(i + 2));
        if (keep.mesh->getNumTriangles() == 0) {
            keep.mesh.reset();
            return nullptr;
        }
        // The shape refers to keep.mesh without owning it; `true` selects the quantized tree,
        // which takes less memory.
        return std::make_unique<btBvhTriangleMeshShape>(keep.mesh.get(), true);
    }
    if (auto* terrain = dynamic_cast<const TerrainCollider*>(&c)) {
        const int rx = terrain->ResolutionX();
        const int rz = terrain->ResolutionZ();
        if (rx < 2 || rz < 2 ||
            terrain->Heights().size() != static_cast<size_t>(rx) * static_cast<size_t>(rz))
            return nullptr;
        // Copied because Bullet reads the heights through a raw pointer: replacing the collider's
        // own list must not free memory the shape still uses.
        keep.heights = terrain->Heights();
        const auto [lo, hi] = std::minmax_element(keep.heights.begin(), keep.heights.end());
        const float minHeight = *lo;
        // A level terrain would have a box of no height, so its top is raised: heights of 0
        // throughout give a range of 0 to 0.0001.
        const float maxHeight = std::max(*hi, *lo + k_MinExtent);
        const math::Vector3 size = terrain->Size();
        auto shape = std::make_unique<btHeightfieldTerrainShape>(rx, rz, keep.heights.data(), minHeight,
                                                                 maxHeight, 1, false);
        // Bullet spaces samples one unit apart, so the cell size becomes the scaling: 11 samples
        // span 10 cells, and 100 metres give 10 per cell.
        const float dx = size.x / static_cast<float>(rx - 1);
        const float dz = size.z / static_cast<float>(rz - 1);
        // With size (100, 20, 100) and heights from 0 to 1, the offset added below is (50, 10,
        // 50); it leaves out `scale` because localOffset is unscaled.
        shape->setLocalScaling(btVector3(dx * scale.x, size.y * scale.y, dz * scale.z));
        // Bullet centres a height field on the middle of its box; ours starts at the object origin.
        keep.localOffset +=
            math::Vector3(size.x * 0.5f, (minHeight + maxHeight) * 0.5f * size.y, size.z * 0.5f);
        return shape;
    }
    return nullptr;
}

} // namespace physics

} // namespace engine
