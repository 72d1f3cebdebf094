#pragma once

#include "engine/math/Vector.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Navigation works in the engine's frame (left-handed, +Y up, +Z forward) without any
// conversion: Recast and Detour only ever treat Y as up and measure in the XZ plane, and
// nothing they compute depends on handedness. The one place it shows is which side of an input
// triangle counts as its top (see NavBuildInput).

namespace engine::nav {

using math::Vector3;

/// Navigation areas are numbered 0..k_AreaCount-1; area masks have one bit per area.
inline constexpr int k_AreaCount = 16;
/// The mask that admits every area.
inline constexpr uint32_t k_AllAreas = 0xFFFFu;
/// The area of ordinary walkable ground.
inline constexpr uint8_t k_WalkableArea = 0;
/// Triangles of this area block agents but are never walked on (water, props, walls).
inline constexpr uint8_t k_NotWalkable = 0xFF;

enum class PathStatus {
    Complete, ///< the route ends at the target (snapped onto the mesh)
    Partial,  ///< the target cannot be reached: the route ends at the nearest reachable point
    Invalid,  ///< the start is not on the mesh: there is no route
};

/// A route over the mesh: its corner points from start to end, on the mesh surface.
struct NavPath {
    std::vector<Vector3> corners; ///< empty when Invalid; otherwise starts at the start point
    PathStatus status = PathStatus::Invalid;

    /// Length in units along the corners (0 for fewer than two).
    float Length() const;
};

/// A point on the mesh found by SamplePosition.
struct NavHit {
    Vector3 position;      ///< on the mesh surface
    float distance = 0.0f; ///< from the sampled point, units
    int area = 0;          ///< navigation area of the polygon it lies on
};

/// Outcome of a straight move along the mesh surface.
struct NavRaycastHit {
    bool hit = false;      ///< true when an edge of the mesh (a wall, a drop) stopped the move
    Vector3 position;      ///< where the move stopped (the end point when nothing was hit)
    Vector3 normal;        ///< horizontal normal of the edge that was hit; zero without a hit
    float distance = 0.0f; ///< from the start point to `position`, units
};

/// What a mesh was baked for and how large it came out.
struct NavMeshInfo {
    float agentRadius = 0.0f;   ///< units
    float agentHeight = 0.0f;   ///< units
    float agentMaxClimb = 0.0f; ///< highest step walked up or down, units
    float agentMaxSlope = 0.0f; ///< steepest walkable ground, degrees
    float cellSize = 0.0f;      ///< horizontal voxel size, units
    float cellHeight = 0.0f;    ///< vertical voxel size, units
    float tileWidth = 0.0f;     ///< side of one square tile, units
    int tileCount = 0;          ///< tiles holding at least one polygon
    int polygonCount = 0;
    Vector3 boundsMin{0.0f}; ///< of the walkable polygons
    Vector3 boundsMax{0.0f};
};

/// A baked navigation mesh (a grid of Detour tiles) and the queries over it. Built by
/// NavMeshBuilder or loaded from a file; queries run on the main thread only.
class NavMesh {
public:
    struct Impl;

    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    /// The mesh agents and game code use, or null when none is loaded. Set by whoever loads the
    /// mesh (the environment scene's loader); a mesh that is destroyed stops being current.
    static NavMesh* Current();
    static void SetCurrent(NavMesh* mesh);

    /// Reads a mesh file. A missing, truncated, corrupt or foreign file gives one error line
    /// naming the file and null.
    static std::unique_ptr<NavMesh> Load(const std::filesystem::path& file);
    /// Parses the bytes of a mesh file; null with `error` (if given) set when they are not one.
    static std::unique_ptr<NavMesh> FromBytes(std::string_view bytes, std::string* error = nullptr);
    /// The mesh in the file format Load reads. The same mesh always gives the same bytes.
    std::string ToBytes() const;
    /// Writes the file atomically (temporary file, then rename). False with `error` set on failure.
    bool Save(const std::filesystem::path& file, std::string* error = nullptr) const;

    /// A route from `from` to `to` over the areas in `areaMask`. Both points are first snapped
    /// onto the mesh: the start must lie within twice the agent radius horizontally and one
    /// agent height vertically of it, or the route is Invalid. A target that is off the mesh or
    /// on a part that cannot be reached gives a Partial route to the reachable point nearest it.
    NavPath CalculatePath(const Vector3& from, const Vector3& to, uint32_t areaMask = k_AllAreas) const;
    /// The same route written into `path`, reusing its storage: a route planned every frame
    /// allocates nothing once `path` has grown.
    void CalculatePath(const Vector3& from, const Vector3& to, uint32_t areaMask, NavPath& path) const;
    /// The point of the mesh nearest `point` within `maxDistance` units (a sphere), if any.
    std::optional<NavHit> SamplePosition(const Vector3& point, float maxDistance,
                                         uint32_t areaMask = k_AllAreas) const;
    /// Moves in a straight line over the mesh surface from `from` (snapped onto the mesh)
    /// towards `to` and reports the first edge in the way. Without a mesh under `from` it
    /// reports a hit at `from`.
    NavRaycastHit Raycast(const Vector3& from, const Vector3& to, uint32_t areaMask = k_AllAreas) const;

    const NavMeshInfo& Info() const;
    /// Unique for the life of the process: agents tell a reloaded mesh from the one they planned on.
    uint64_t Serial() const;

    /// Engine-internal access to the Detour objects (the agents' steering).
    Impl& GetImpl() const { return *m_impl; }
    explicit NavMesh(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine::nav
