#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/reflect/TypeBuilder.h"

#include <cstdint>
#include <vector>

namespace engine {

class Rigidbody;

namespace physics {
class PhysicsWorld;
struct ColliderProxy;
struct Internal;

/// An axis-aligned box in world space.
struct Bounds {
    math::Vector3 center{0.0f};
    math::Vector3 extents{0.0f}; ///< half the size on each axis

    math::Vector3 Min() const { return center - extents; }
    math::Vector3 Max() const { return center + extents; }
    math::Vector3 Size() const { return extents * 2.0f; }
    bool Contains(const math::Vector3& p) const;
    bool Intersects(const Bounds& other) const;
};
} // namespace physics

/// A shape on a GameObject. Without a Rigidbody on its object or an ancestor it is static; with
/// one it is part of that body. Shapes follow their object's world pose and scale (scale taken
/// once per physics step; sizes below are before scale).
///
/// A trigger collider blocks nothing; instead the components of both objects hear
/// OnTriggerEnter / OnTriggerStay / OnTriggerExit when it overlaps another collider, as long as at
/// least one of the two belongs to a Rigidbody (kinematic ones count). See PhysicsWorld.
///
/// It joins the physics world when it becomes active and enabled and leaves when it is disabled,
/// deactivated or destroyed. Layer, parent and scale changes are picked up at the next step.
class Collider : public Behaviour {
public:
    ~Collider() override;

    bool IsTrigger() const { return m_isTrigger; }
    void SetIsTrigger(bool trigger);
    /// Offset of the shape from the object's origin, in the object's local (scaled) space.
    math::Vector3 Center() const { return m_center; }
    void SetCenter(const math::Vector3& center);

    /// The body this collider is part of, or null for a static collider.
    Rigidbody* AttachedRigidbody() const;
    /// World-space box around the shape as it is now.
    physics::Bounds GetBounds() const;

    static void Bind(TypeBuilder<Collider>& t);

protected:
    Collider() = default;
    void OnEnabled() override;
    void OnDisabled() override;
    /// Shape parameters changed: rebuilds the shape at once if it is in a world.
    void ShapeChanged();

private:
    friend class physics::PhysicsWorld;
    friend struct physics::Internal;

    bool m_isTrigger = false;
    math::Vector3 m_center{0.0f};
    physics::ColliderProxy* m_proxy = nullptr;
};

/// A box of `size` (full edge lengths) around Center().
class BoxCollider : public Collider {
public:
    math::Vector3 Size() const { return m_size; }
    void SetSize(const math::Vector3& size);

    static void Bind(TypeBuilder<BoxCollider>& t);

private:
    math::Vector3 m_size{1.0f};
};

/// A sphere; under non-uniform scale the largest axis scale applies.
class SphereCollider : public Collider {
public:
    float Radius() const { return m_radius; }
    void SetRadius(float radius);

    static void Bind(TypeBuilder<SphereCollider>& t);

private:
    float m_radius = 0.5f;
};

/// A capsule along one local axis (`Direction`: 0 = X, 1 = Y, 2 = Z). `Height` is the full length
/// tip to tip; below 2 * radius the capsule is a sphere.
class CapsuleCollider : public Collider {
public:
    float Radius() const { return m_radius; }
    void SetRadius(float radius);
    float Height() const { return m_height; }
    void SetHeight(float height);
    int Direction() const { return m_direction; }
    void SetDirection(int axis);

    static void Bind(TypeBuilder<CapsuleCollider>& t);

private:
    float m_radius = 0.5f;
    float m_height = 2.0f;
    int m_direction = 1;
};

/// A triangle mesh set by code (local-space vertices, three indices per triangle). A non-convex
/// mesh collides only as a static or kinematic shape: on a dynamic body it is treated as convex.
/// Without triangles it is not in the world.
class MeshCollider : public Collider {
public:
    const std::vector<math::Vector3>& Vertices() const { return m_vertices; }
    const std::vector<int>& Triangles() const { return m_triangles; }
    /// Indices outside `vertices` drop their triangle (with one log line).
    void SetMesh(std::vector<math::Vector3> vertices, std::vector<int> triangles);
    bool Convex() const { return m_convex; }
    void SetConvex(bool convex);

    static void Bind(TypeBuilder<MeshCollider>& t);

private:
    std::vector<math::Vector3> m_vertices;
    std::vector<int> m_triangles;
    bool m_convex = false;
};

/// A height field: `resolutionX` by `resolutionZ` samples, row by row along +X (sample (x, z) is
/// heights[z * resolutionX + x]), spanning `size.x` by `size.z` metres from the object's origin
/// toward +X and +Z; a sample of 1 stands `size.y` metres above the origin.
class TerrainCollider : public Collider {
public:
    int ResolutionX() const { return m_resolutionX; }
    int ResolutionZ() const { return m_resolutionZ; }
    const std::vector<float>& Heights() const { return m_heights; }
    /// Needs at least 2 x 2 samples and exactly resolutionX * resolutionZ heights; anything else
    /// logs one line and leaves the terrain empty.
    void SetHeights(int resolutionX, int resolutionZ, std::vector<float> heights);
    math::Vector3 Size() const { return m_size; }
    void SetSize(const math::Vector3& size);
    /// Height of the surface above the object's origin at local (x, z), or 0 outside.
    float SampleHeight(float x, float z) const;

    static void Bind(TypeBuilder<TerrainCollider>& t);

private:
    int m_resolutionX = 0;
    int m_resolutionZ = 0;
    std::vector<float> m_heights;
    math::Vector3 m_size{1.0f};
};

} // namespace engine
