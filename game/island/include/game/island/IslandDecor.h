#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/island/IslandTerrain.h"

#include <cstddef>
#include <vector>

// The things standing on the island, each placed from the island's seed on its ground when the
// component is created and baked into a few meshes (vertex-coloured, one shared material), so
// the whole island draws in a few dozen calls. Every placement is deterministic for a seed.

namespace game {

/// A box standing on the ground: its base centre, full size and turn about Y.
struct IslandFootprint {
    Vector3 position{0.0f}; ///< world, centre of the base
    Vector3 size{1.0f};     ///< metres; y is the height
    float yaw = 0.0f;       ///< degrees
};

/// The village on its flat ground by the harbour: houses (walls, gable or pyramid roofs, doors,
/// windows, chimneys) in rings around a square with a well and market stalls, a street down to
/// a stone quay, a pier with moored boats. Children: "Mesh" (everything drawn), "House<n>"
/// (BoxCollider on layer Props per house), "Quay" and "Pier" (BoxColliders on layer Ground, to
/// walk on).
class IslandVillage : public engine::Behaviour {
public:
    engine::Ref<IslandTerrain> island;
    int houseCount = 28;
    int boatCount = 4;

    /// Houses as placed (body and roof); valid once created.
    const std::vector<IslandFootprint>& Houses() const { return m_houses; }
    size_t TriangleCount() const { return m_triangles; }

    static void Bind(engine::TypeBuilder<IslandVillage>& t);

protected:
    void OnCreated() override;

private:
    std::vector<IslandFootprint> m_houses;
    size_t m_triangles = 0;
};

/// Groves on the island's woodland patches (IslandField::Woodland) plus a share of trees standing
/// alone in the open; conifers higher up, broadleaf trees lower; never in water, on the beach, in
/// the village or on steep ground. Baked per 250 m square into the ground's chunk there (one draw
/// call for both; children "Trees<n>" where the island has no chunk yet or none there), simpler
/// from 200 m away and thinned to every other tree from 1 km.
class IslandForest : public engine::Behaviour {
public:
    engine::Ref<IslandTerrain> island;
    int treeCount = 2400;
    float openGroundShare = 0.08f; ///< of treeCount, standing outside the groves

    /// Where each trunk meets the ground (world); valid once created.
    const std::vector<Vector3>& TreePositions() const { return m_trees; }
    size_t TriangleCount() const { return m_triangles; }

    static void Bind(engine::TypeBuilder<IslandForest>& t);

protected:
    void OnCreated() override;

private:
    std::vector<Vector3> m_trees;
    size_t m_triangles = 0;
};

/// Faceted boulders, most on steep and high ground, some on the shore, none in the village. The
/// big ones ("Rock<n>" children) carry BoxColliders on layer Props. Drawn like the trees: in the
/// ground's chunks (else by "Mesh<n>" children), simpler from 120 m, only the big ones from 500 m.
class IslandRocks : public engine::Behaviour {
public:
    engine::Ref<IslandTerrain> island;
    int rockCount = 260;
    float colliderSize = 2.5f; ///< rocks at least this tall (metres) block the way

    const std::vector<IslandFootprint>& Rocks() const { return m_rocks; }
    size_t TriangleCount() const { return m_triangles; }

    static void Bind(engine::TypeBuilder<IslandRocks>& t);

protected:
    void OnCreated() override;

private:
    std::vector<IslandFootprint> m_rocks;
    size_t m_triangles = 0;
};

} // namespace game
