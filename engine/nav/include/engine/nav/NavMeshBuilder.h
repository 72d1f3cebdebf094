#pragma once

#include "engine/nav/NavMesh.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace engine::nav {

/// How a mesh is baked. Lengths in units, angles in degrees.
struct NavBuildSettings {
    float agentRadius = 0.5f;    ///< walkable ground keeps this far from walls and drops
    float agentHeight = 2.0f;    ///< free height needed above walkable ground
    float agentMaxClimb = 0.4f;  ///< highest step walked up or down
    float agentMaxSlope = 45.0f; ///< steepest walkable ground, degrees (0..90)
    float cellSize = 0.3f;       ///< horizontal voxel size; smaller is finer and slower
    float cellHeight = 0.2f;     ///< vertical voxel size
    /// Side of a tile in cells. The mesh is always a grid of tiles: a small area fits in one,
    /// an island of a few square kilometres becomes a few thousand, each baked on its own
    /// (in parallel) and each within Detour's per-tile vertex limits.
    int tileSize = 128;
    float minRegionArea = 2.0f; ///< walkable islands smaller than this (square units) are dropped
    /// Worker threads for the tiles; 0 uses every hardware thread. The result does not depend on it.
    int threads = 0;
};

/// A triangle soup in the engine's frame. A triangle's top is the side from which its corners
/// (a, b, c) run clockwise, the engine's front face: Cross(b - a, c - a) points up out of
/// walkable ground. Ground wound the other way faces down and is not walkable (the bake report
/// counts it, so a mesh with flipped winding shows up at once).
struct NavBuildInput {
    std::span<const Vector3> vertices;
    std::span<const uint32_t> indices; ///< three per triangle
    /// One per triangle: a navigation area (0..k_AreaCount-1) or k_NotWalkable. Empty means
    /// every triangle is k_WalkableArea.
    std::span<const uint8_t> areas;
};

/// What a bake produced.
struct NavBuildReport {
    int tilesX = 0; ///< tile grid columns (along X)
    int tilesZ = 0; ///< tile grid rows (along Z)
    int tiles = 0;  ///< tiles holding polygons
    int polygons = 0;
    int triangles = 0;           ///< input triangles
    int walkableTriangles = 0;   ///< of them, flat enough and of a walkable area
    int downFacingTriangles = 0; ///< of them, walkable but for facing down
    double seconds = 0.0;        ///< wall time of the bake
};

/// Bakes navigation meshes with Recast. Bounds come from the input.
class NavMeshBuilder {
public:
    /// The baked mesh, or null with `error` (if given) set: bad settings, bad indices or areas,
    /// nothing walkable, or more tiles and polygons than polygon references can address.
    static std::unique_ptr<NavMesh> Build(const NavBuildInput& input, const NavBuildSettings& settings,
                                          std::string* error = nullptr, NavBuildReport* report = nullptr);
};

} // namespace engine::nav
