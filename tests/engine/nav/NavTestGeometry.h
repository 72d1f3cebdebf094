#pragma once

#include "engine/nav/NavMeshBuilder.h"

#include <cstdint>
#include <glm/geometric.hpp>
#include <vector>

namespace navtest {

using engine::nav::Vector3;

/// A triangle soup built from quads and boxes, each face wound so that its front faces `normal`.
struct Soup {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> indices;
    std::vector<uint8_t> areas;

    void AddTriangle(Vector3 a, Vector3 b, Vector3 c, const Vector3& normal, uint8_t area) {
        if (glm::dot(glm::cross(b - a, c - a), normal) < 0.0f)
            std::swap(b, c);
        const auto base = static_cast<uint32_t>(vertices.size());
        vertices.insert(vertices.end(), {a, b, c});
        indices.insert(indices.end(), {base, base + 1, base + 2});
        areas.push_back(area);
    }
    void AddQuad(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                 const Vector3& normal, uint8_t area) {
        AddTriangle(p0, p1, p2, normal, area);
        AddTriangle(p0, p2, p3, normal, area);
    }
    /// Flat ground from (x0, y, z0) to (x1, y, z1), split into cells of `step` units.
    void AddGround(float x0, float z0, float x1, float z1, float y, float step, uint8_t area = 0) {
        for (float x = x0; x < x1 - 1e-3f; x += step)
            for (float z = z0; z < z1 - 1e-3f; z += step)
                AddQuad({x, y, z}, {x, y, z + step}, {x + step, y, z + step}, {x + step, y, z}, {0, 1, 0},
                        area);
    }
    /// A closed box between `min` and `max`.
    void AddBox(const Vector3& min, const Vector3& max, uint8_t area = engine::nav::k_NotWalkable) {
        const Vector3 c[8] = {{min.x, min.y, min.z}, {max.x, min.y, min.z}, {max.x, min.y, max.z},
                              {min.x, min.y, max.z}, {min.x, max.y, min.z}, {max.x, max.y, min.z},
                              {max.x, max.y, max.z}, {min.x, max.y, max.z}};
        AddQuad(c[4], c[5], c[6], c[7], {0, 1, 0}, area);
        AddQuad(c[0], c[1], c[2], c[3], {0, -1, 0}, area);
        AddQuad(c[0], c[1], c[5], c[4], {0, 0, -1}, area);
        AddQuad(c[3], c[2], c[6], c[7], {0, 0, 1}, area);
        AddQuad(c[0], c[3], c[7], c[4], {-1, 0, 0}, area);
        AddQuad(c[1], c[2], c[6], c[5], {1, 0, 0}, area);
    }

    engine::nav::NavBuildInput Input() const { return {vertices, indices, areas}; }
};

// The test level: a 100 x 100 plane centred on the origin, a 10 x 10 x 1.5 box in the middle and a
// walled-off square whose walls run along x = 20, x = 40, z = 20 and z = 40.
inline constexpr float k_BoxHalf = 5.0f;
inline constexpr float k_WallMin = 20.0f;
inline constexpr float k_WallMax = 40.0f;
inline constexpr float k_WallHalfThickness = 0.5f;

inline Soup TestLevel() {
    Soup soup;
    soup.AddGround(-50.0f, -50.0f, 50.0f, 50.0f, 0.0f, 10.0f);
    // Recast voxelises surfaces, not volumes: the ground inside a box taller than an agent
    // would be walkable (if unreachable). This one leaves less than an agent's height inside.
    soup.AddBox({-k_BoxHalf, 0.0f, -k_BoxHalf}, {k_BoxHalf, 1.5f, k_BoxHalf});
    const float t = k_WallHalfThickness;
    soup.AddBox({k_WallMin - t, 0.0f, k_WallMin - t}, {k_WallMax + t, 3.0f, k_WallMin + t});
    soup.AddBox({k_WallMin - t, 0.0f, k_WallMax - t}, {k_WallMax + t, 3.0f, k_WallMax + t});
    soup.AddBox({k_WallMin - t, 0.0f, k_WallMin - t}, {k_WallMin + t, 3.0f, k_WallMax + t});
    soup.AddBox({k_WallMax - t, 0.0f, k_WallMin - t}, {k_WallMax + t, 3.0f, k_WallMax + t});
    return soup;
}

/// Horizontal distance from `p` to the box of the level's centre (0 inside it).
inline float DistanceToCentreBox(const Vector3& p) {
    const float dx = std::max(0.0f, std::abs(p.x) - k_BoxHalf);
    const float dz = std::max(0.0f, std::abs(p.z) - k_BoxHalf);
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace navtest
