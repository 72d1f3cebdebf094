#pragma once

#include "engine/nav/NavMesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <memory>
#include <string>
#include <vector>

namespace engine::nav {

/// Longest polygon corridor a route may have; routes across the whole island fit.
inline constexpr int k_MaxPathPolys = 4096;
/// Search nodes of one query object (Detour's limit is 65535).
inline constexpr int k_MaxSearchNodes = 16384;

struct DetourMeshDeleter {
    void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
};
struct DetourQueryDeleter {
    void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
};

/// One tile's Detour data, owned until it is handed to a dtNavMesh.
struct TileData {
    unsigned char* data = nullptr; ///< from dtAlloc
    int size = 0;

    TileData() = default;
    TileData(unsigned char* d, int s) : data(d), size(s) {}
    TileData(TileData&& other) noexcept : data(other.data), size(other.size) { other.data = nullptr; }
    TileData& operator=(TileData&& other) noexcept {
        std::swap(data, other.data);
        std::swap(size, other.size);
        return *this;
    }
    ~TileData() { dtFree(data); }
    unsigned char* Release() {
        unsigned char* d = data;
        data = nullptr;
        return d;
    }
};

/// A filter admitting the polygons whose area bit is in `areaMask` (polygon flags = 1 << area).
dtQueryFilter MakeFilter(uint32_t areaMask);

struct NavMesh::Impl {
    NavMeshInfo info;
    uint64_t serial = 0;
    std::unique_ptr<dtNavMesh, DetourMeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, DetourQueryDeleter> query;
    /// Connected part of the mesh of each polygon, [tile index][polygon index].
    std::vector<std::vector<uint32_t>> components;
    /// Half size of the box in which a point is snapped onto the mesh.
    float placeExtents[3] = {1.0f, 2.0f, 1.0f};

    /// The polygon nearest `point` (true 3D distance) within the box of half size `extents`,
    /// restricted to one connected part unless `component` is k_AnyComponent; 0 when none.
    static constexpr uint32_t k_AnyComponent = 0xFFFFFFFFu;
    dtPolyRef Nearest(const float* point, const float* extents, const dtQueryFilter& filter, float* nearest,
                      uint32_t component = k_AnyComponent) const;
    /// The point of connected part `component` nearest `point`, however far; 0 when the part
    /// has no polygon the filter admits.
    dtPolyRef NearestInComponent(const float* point, uint32_t component, const dtQueryFilter& filter,
                                 float* nearest) const;
    uint32_t ComponentOf(dtPolyRef ref) const;

    /// Plans the polygon corridor from `from` to `to`: fills `polys` and the snapped start and
    /// end points. Invalid leaves `polys` empty.
    PathStatus PlanRoute(const float* from, const float* to, const dtQueryFilter& filter,
                         std::vector<dtPolyRef>& polys, float* start, float* end) const;

    /// Labels the connected parts and fills in the counts and bounds of `info`.
    void Index();
};

/// Assembles a mesh from tiles; null with `error` set when Detour refuses the parameters or a tile.
std::unique_ptr<NavMesh> AssembleNavMesh(const NavMeshInfo& info, const dtNavMeshParams& params,
                                         std::vector<TileData> tiles, std::string& error);

/// Checks that a tile's Detour data is self-consistent, so that Detour (which trusts it) can
/// never read outside it. Empty when it is; otherwise what is wrong.
std::string CheckTileData(const unsigned char* data, size_t size, int maxPolys);

inline const float* Ptr(const Vector3& v) {
    return &v.x;
}
inline Vector3 ToVector(const float* p) {
    return Vector3(p[0], p[1], p[2]);
}

} // namespace engine::nav
