#pragma once

#include "engine/math/Math.h"

#include <cstdint>
#include <vector>

namespace game {

using engine::math::Vector2;
using engine::math::Vector3;

/// What an island is generated from. Equal settings give bit-identical islands on every run.
struct IslandSettings {
    uint32_t seed = 20240611u;
    Vector2 size{2000.0f, 2000.0f}; ///< metres along X and Z, centred on the island's origin
    int resolution = 257;           ///< height samples along each side (at least 9)
    float heightScale = 260.0f;     ///< metres from sea level to the top of a full-height peak
    float seaLevel = 0.0f;          ///< height of the sea surface above the island's origin

    friend bool operator==(const IslandSettings&, const IslandSettings&) = default;
};

/// The island's terrain as a grid of heights plus the places the generator carved into it: an
/// inland lake, a flat village by a harbour on the coast, and the peak. Everything is in the
/// island's own space: x and z in metres from its centre, y in metres above its origin.
///
/// The surface between samples is made of two triangles per cell split along the diagonal from
/// (x + 1, z) to (x, z + 1), the way the physics height field splits them, so Height() is exactly
/// the height a ray finds on the terrain collider.
class IslandField {
public:
    /// Generates the island for `settings` (the resolution is clamped to 9..2049).
    explicit IslandField(const IslandSettings& settings);

    const IslandSettings& Settings() const { return m_settings; }
    int Columns() const { return m_columns; } ///< samples along X
    int Rows() const { return m_rows; }       ///< samples along Z
    Vector2 CellSize() const { return m_cell; }
    /// Local position of sample (0, 0): the island's corner at -X, -Z.
    Vector2 Origin() const { return m_origin; }
    /// heights[z * Columns() + x], metres above the origin.
    const std::vector<float>& Heights() const { return m_heights; }
    float HeightAt(int x, int z) const { return m_heights[static_cast<size_t>(z * m_columns + x)]; }
    Vector3 SamplePosition(int x, int z) const;

    /// Surface height at local (x, z); outside the grid the nearest border height.
    float Height(float x, float z) const;
    /// Upward unit normal of the triangle under local (x, z).
    Vector3 Normal(float x, float z) const;
    /// The water surface over local (x, z): the lake level inside the lake's shore circle,
    /// else sea level.
    float WaterLevel(float x, float z) const;
    /// How wooded the ground at local (x, z) is, 0 (open) to 1 (forest): patches of a noise field
    /// that thin out toward the beach and the bare mountain. Water and the village are not taken
    /// out here.
    float Woodland(float x, float z) const;
    /// The ground at (x, z) is above the water there.
    bool IsDry(float x, float z) const { return Height(x, z) > WaterLevel(x, z); }

    // --- Places ------------------------------------------------------------------------------
    bool HasLake() const { return m_hasLake; }
    Vector2 LakeCenter() const { return m_lakeCenter; }
    /// Radius of the basin; the water's edge lies inside it, the rim just outside.
    float LakeRadius() const { return m_lakeRadius; }
    float LakeLevel() const { return m_lakeLevel; }

    Vector2 VillageCenter() const { return m_villageCenter; }
    /// Radius of the flat ground around the centre (the sea side ends at the quay).
    float VillageRadius() const { return m_villageRadius; }
    /// Height of the flat village ground.
    float VillageHeight() const { return m_villageHeight; }
    /// Unit direction from the village centre out to sea through the harbour.
    Vector2 HarbourDirection() const { return m_harbourDir; }
    /// Distance from the village centre, along HarbourDirection(), to where the flat ground ends;
    /// by 4 m further out the ground is under the sea, several metres deep.
    float QuayDistance() const { return m_quayDistance; }
    /// The end of the flat ground toward the harbour, at the village's height.
    Vector3 QuayPoint() const;
    /// Inside the village's flat disc, on the land side of the quay.
    bool InVillage(float x, float z, float margin = 0.0f) const;

    Vector2 PeakCenter() const { return m_peak; }
    float MaxHeight() const { return m_maxHeight; }
    /// Box around every dry sample (x, z of min and max), in local metres.
    Vector2 DryMin() const { return m_dryMin; }
    Vector2 DryMax() const { return m_dryMax; }

    /// A good place to start on foot: on the village street between the square and the quay.
    Vector3 PlayerStart() const;

private:
    /// The bake writes and reads fields as they are (IslandBake.cpp).
    friend struct IslandFieldBytes;
    IslandField() = default;
    void Triangle(float x, float z, int& cx, int& cz, float& fx, float& fz) const;

    IslandSettings m_settings;
    int m_columns = 0, m_rows = 0;
    Vector2 m_cell{1.0f}, m_origin{0.0f};
    std::vector<float> m_heights;
    bool m_hasLake = false;
    Vector2 m_lakeCenter{0.0f};
    float m_lakeRadius = 0.0f, m_lakeLevel = 0.0f;
    Vector2 m_villageCenter{0.0f}, m_harbourDir{0.0f, 1.0f};
    float m_villageRadius = 0.0f, m_villageHeight = 0.0f, m_quayDistance = 0.0f;
    Vector2 m_peak{0.0f};
    float m_maxHeight = 0.0f;
    Vector2 m_dryMin{0.0f}, m_dryMax{0.0f};
};

} // namespace game
