#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/island/IslandGenerator.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace engine::render {
class MeshRenderer;
}

namespace game {

/// Triangles in world space: three indices per triangle, clockwise seen from above.
struct IslandSurface {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
};

/// The island's ground, generated from its seed when it is created: a flat-shaded low-poly mesh
/// coloured by height and slope (sand, grass, forest, rock, snow on the peak) in chunks drawn as
/// children "Surface0".."Surface63", each coarser with distance (the trees and rocks standing on a
/// chunk draw with it, see ChunkAt), and a TerrainCollider on this
/// object. The object is
/// put on layer Ground. It may be moved but not turned or scaled; the island is centred on it.
///
/// Everything below reads the same deterministic island whether or not the scene parts exist yet:
/// other components may ask for heights during their own creation, before this one's.
class IslandTerrain : public engine::Behaviour {
public:
    int seed = 20240611;            ///< same seed, same island
    Vector2 size{2000.0f, 2000.0f}; ///< metres along X and Z
    int resolution = 257;           ///< height samples along each side
    float heightScale = 260.0f;     ///< metres from sea level to a full-height peak
    float seaLevel = 0.0f;          ///< metres above this object's origin

    /// The generated island (made on first use from the fields as they are then).
    const IslandField& Field() const;
    IslandSettings Settings() const;

    /// Ground height at world (x, z): exactly what a ray down onto the collider finds.
    float SampleHeight(float x, float z) const;
    /// Upward unit normal of the ground triangle at world (x, z).
    Vector3 Normal(float x, float z) const;
    /// World height of the water surface over world (x, z): the lake's or the sea's.
    float WaterLevel(float x, float z) const;
    /// The ground at world (x, z) is above the water.
    bool IsDry(float x, float z) const { return SampleHeight(x, z) > WaterLevel(x, z); }
    /// The island's local position (as IslandField uses) in the world.
    Vector3 ToWorld(const Vector3& local) const;
    Vector3 ToWorld(const Vector2& localXZ, float localY) const {
        return ToWorld(Vector3(localXZ.x, localY, localXZ.y));
    }
    /// World position of the village's player start.
    Vector3 PlayerStart() const { return ToWorld(Field().PlayerStart()); }

    /// The walkable ground for the navigation-mesh bake: every terrain triangle with a corner
    /// above the water, in world space, sharing vertices.
    IslandSurface Triangles() const;
    /// Triangles of the surface chunks at full detail; 0 before creation.
    size_t RenderedTriangleCount() const { return m_renderedTriangles; }
    /// The renderer of the surface chunk under world (x, z), so that what stands on the ground
    /// there can draw in the same call; null before creation and off the island.
    engine::render::MeshRenderer* ChunkAt(float x, float z) const;

    /// Whether the planting `planter` (an IslandForest or IslandRocks on this island) keeps, whose
    /// cells start with the mesh of id `firstMesh`, was merged into the chunks as this island was
    /// created, so that the planter merges nothing itself.
    bool TookIn(const engine::Component& planter, uint64_t firstMesh) const;
    /// Whether some planting of `planter` was merged into the chunks as this island was created.
    bool TookIn(const engine::Component& planter) const {
        for (const auto& [taken, mesh] : m_takenIn)
            if (taken == &planter)
                return true;
        return false;
    }
    void NoteTakenIn(const engine::Component& planter, uint64_t firstMesh) {
        m_takenIn.emplace_back(&planter, firstMesh);
    }

    static void Bind(engine::TypeBuilder<IslandTerrain>& t);

protected:
    void OnCreated() override;

private:
    mutable std::shared_ptr<const IslandField> m_field;
    size_t m_renderedTriangles = 0;
    struct Chunk {
        float x0, z0, x1, z1; ///< local bounds
        engine::render::MeshRenderer* renderer;
    };
    std::vector<Chunk> m_chunks;
    std::vector<std::pair<const engine::Component*, uint64_t>> m_takenIn;
};

} // namespace game
