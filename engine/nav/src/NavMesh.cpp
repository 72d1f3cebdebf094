/*
 * Answers route, nearest-point and straight-move queries over a Detour tile mesh, and assembles
 * that mesh from its baked tiles. Assembly adds the tiles first, then labels each polygon with the
 * connected part it belongs to, because planning compares these labels to tell whether a target
 * can be reached. Queries turn the area mask into a Detour filter, snap their points onto the
 * mesh, then run on the polygon references found. A route goes through PlanRoute for its polygons
 * and then findStraightPath for its corners. The current mesh is one process-wide pointer that
 * does not own what it points to.
 */
#include "engine/nav/NavMesh.h"

#include "NavMeshImpl.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"

#include <DetourCommon.h>
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>

namespace engine::nav {

namespace {

// Not an owner: whoever holds the mesh keeps it alive, and the destructor clears this pointer so
// that it never dangles.
NavMesh* g_current = nullptr;
// Starts at 1, so a serial of 0 can stand for no mesh.
std::atomic<uint64_t> g_nextSerial{1};

// Gathers, among the polygons a box query touches, the one nearest a point by true distance
// (Detour's own nearest-polygon search prefers polygons the point stands over, which is not
// the nearest point a partial route should end at).
class NearestPolyQuery final : public dtPolyQuery {
public:
    // Keeps the pointer, not a copy: the three floats at `point` must outlive the query.
    NearestPolyQuery(const NavMesh::Impl& impl, const float* point, uint32_t component)
        : m_impl(impl), m_point(point), m_component(component) {}

    // Detour hands over the touched polygons in batches and may call this several times per query,
    // so the best result lives in members and carries over. On equal distances the polygon seen
    // first stays.
    void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            if (m_component != NavMesh::Impl::k_AnyComponent && m_impl.ComponentOf(refs[i]) != m_component)
                continue;
            float closest[3];
            bool over = false;
            if (dtStatusFailed(m_impl.query->closestPointOnPoly(refs[i], m_point, closest, &over)))
                continue;
            // Squared distances order the same way as true ones and save a root per polygon;
            // readers of bestDistanceSqr take the root themselves.
            const float d = dtVdistSqr(closest, m_point);
            if (d < bestDistanceSqr) {
                bestDistanceSqr = d;
                best = refs[i];
                dtVcopy(bestPoint, closest);
            }
        }
    }

    // 0 is Detour's null reference: it means nothing was found, and the two members below then
    // hold no result.
    dtPolyRef best = 0;
    float bestDistanceSqr = FLT_MAX;
    float bestPoint[3] = {0.0f, 0.0f, 0.0f};

private:
    const NavMesh::Impl& m_impl;
    const float* m_point;
    uint32_t m_component;
};

} // namespace

float NavPath::Length() const {
    float length = 0.0f;
    // Starting at 1 also covers an empty list, where size() - 1 would wrap around. Corners
    // (0,0,0), (3,0,0), (3,0,4) give 3 + 4 = 7.
    for (size_t i = 1; i < corners.size(); ++i)
        length += math::Distance(corners[i - 1], corners[i]);
    return length;
}

// Detour matches these bits against a polygon's flags, not its area number, so the mask works only
// on polygons whose flags carry their area's bit. Bits above the low 16 are cut off, for example
// 0x10005 becomes 0x0005, and a mask of 0 admits nothing.
dtQueryFilter MakeFilter(uint32_t areaMask) {
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(areaMask & k_AllAreas));
    filter.setExcludeFlags(0);
    return filter;
}

// --- Impl ------------------------------------------------------------------------------------

uint32_t NavMesh::Impl::ComponentOf(dtPolyRef ref) const {
    unsigned int salt = 0, tile = 0, poly = 0;
    mesh->decodePolyId(ref, salt, tile, poly);
    // A reference outside the table reads as belonging to no part instead of indexing past the
    // end. The salt is not compared.
    if (tile >= components.size() || poly >= components[tile].size())
        return k_AnyComponent;
    return components[tile][poly];
}

// `extents` are half sizes of a box, and a polygon that touches the box can have its nearest point
// outside it, so callers with a distance limit must check it themselves. When 0 is returned,
// `nearest` is left unwritten.
dtPolyRef NavMesh::Impl::Nearest(const float* point, const float* extents, const dtQueryFilter& filter,
                                 float* nearest, uint32_t component) const {
    NearestPolyQuery search(*this, point, component);
    query->queryPolygons(point, extents, &filter, &search);
    if (search.best)
        dtVcopy(nearest, search.bestPoint);
    return search.best;
}

dtPolyRef NavMesh::Impl::NearestInComponent(const float* point, uint32_t component,
                                            const dtQueryFilter& filter, float* nearest) const {
    // Grow a box around the point until it touches the part. Any polygon nearer than the best
    // one found lies within a box whose half size is that distance, so one more query with that
    // box settles it.
    const Vector3 p = ToVector(point);
    // Distance to the farther bound on each axis; a box of the largest one covers the whole mesh.
    // With bounds 0..100 and p at 30, an axis gives max(30, 70) = 70.
    const Vector3 far = glm::max(glm::abs(p - info.boundsMin), glm::abs(p - info.boundsMax));
    const float reach = std::max({far.x, far.y, far.z}) + 1.0f;
    // At least 2 units; a place extent of 1.5 starts at 3, then tries 6, 12 and so on up to
    // `reach`.
    float half = std::max(placeExtents[0], 1.0f) * 2.0f;
    for (;;) {
        half = std::min(half, reach);
        const float box[3] = {half, half, half};
        NearestPolyQuery search(*this, point, component);
        query->queryPolygons(point, box, &filter, &search);
        if (search.best) {
            const float distance = std::sqrt(search.bestDistanceSqr);
            // Polygons are gathered by their bounds, so the best point may lie outside the box.
            // With half = 2 and a best distance of 3, an untouched polygon could still be 2.5
            // away; the second query, with half size 3, would find it.
            if (distance > half) {
                const float wider[3] = {distance, distance, distance};
                NearestPolyQuery settle(*this, point, component);
                query->queryPolygons(point, wider, &filter, &settle);
                if (settle.best) {
                    dtVcopy(nearest, settle.bestPoint);
                    return settle.best;
                }
            }
            dtVcopy(nearest, search.bestPoint);
            return search.best;
        }
        // The box already covered the whole mesh, so no polygon of this part passes the filter.
        // This also ends the loop.
        if (half >= reach)
            return 0;
        half *= 2.0f;
    }
}

// Returns the polygons to cross plus both end points snapped onto them. On Invalid, `polys` is
// empty and `end` is not written; otherwise `polys` holds at least one polygon, which
// findStraightPath needs.
PathStatus NavMesh::Impl::PlanRoute(const float* from, const float* to, const dtQueryFilter& filter,
                                    std::vector<dtPolyRef>& polys, float* start, float* end) const {
    polys.clear();
    const dtPolyRef startRef = Nearest(from, placeExtents, filter, start);
    if (!startRef)
        return PathStatus::Invalid;
    // Parts are labelled without regard to the area mask, so sharing a part does not prove that a
    // route exists under this filter; the check after findPath catches that case.
    const uint32_t part = ComponentOf(startRef);

    // A target over a part of the mesh that cannot be reached must not be snapped to some
    // reachable polygon that merely happens to be near it: take the nearest polygon of any
    // part, and only if it is in the start's part is the target reachable.
    bool partial = false;
    dtPolyRef endRef = Nearest(to, placeExtents, filter, end);
    if (!endRef || ComponentOf(endRef) != part) {
        partial = true;
        endRef = NearestInComponent(to, part, filter, end);
        if (!endRef) {
            endRef = startRef;
            dtVcopy(end, start);
        }
    }

    // findPath writes into a plain array, so the vector is sized to the limit first and cut to the
    // real count afterwards.
    polys.resize(k_MaxPathPolys);
    int count = 0;
    const dtStatus status =
        query->findPath(startRef, endRef, start, end, &filter, polys.data(), &count, k_MaxPathPolys);
    // Without a usable search result the route shrinks to standing still on the start polygon.
    if (dtStatusFailed(status) || count == 0) {
        polys.assign(1, startRef);
        dtVcopy(end, start);
        return PathStatus::Partial;
    }
    polys.resize(static_cast<size_t>(count));
    if (polys.back() != endRef) {
        // The filter or the search limits stopped short: end at the point of the last polygon
        // reached that is nearest the target.
        partial = true;
        float closest[3];
        if (dtStatusSucceed(query->closestPointOnPoly(polys.back(), end, closest, nullptr)))
            dtVcopy(end, closest);
    }
    return partial ? PathStatus::Partial : PathStatus::Complete;
}

// Must run after the last tile is added, since adding a tile also links it to its neighbours, and
// a part can span many tiles.
void NavMesh::Impl::Index() {
    const dtNavMesh& nav = *mesh;
    const int maxTiles = nav.getMaxTiles();
    components.assign(static_cast<size_t>(maxTiles), {});
    info.tileCount = 0;
    info.polygonCount = 0;
    bool anyBounds = false;
    for (int t = 0; t < maxTiles; ++t) {
        // The table is indexed by tile slot, as decoded references are. A slot without a header is
        // unused and keeps an empty row.
        const dtMeshTile* tile = nav.getTile(t);
        if (!tile->header)
            continue;
        components[static_cast<size_t>(t)].assign(static_cast<size_t>(tile->header->polyCount),
                                                  k_AnyComponent);
        ++info.tileCount;
        info.polygonCount += tile->header->polyCount;
        for (int v = 0; v < tile->header->vertCount; ++v) {
            const Vector3 p = ToVector(&tile->verts[v * 3]);
            // The first vertex replaces the bounds handed in; merging with them could stretch the
            // box, for instance to the origin when they are zero.
            info.boundsMin = anyBounds ? glm::min(info.boundsMin, p) : p;
            info.boundsMax = anyBounds ? glm::max(info.boundsMax, p) : p;
            anyBounds = true;
        }
    }

    // Flood fill over the polygon links; links are made in both directions, so a part is the
    // same whichever polygon it is reached from.
    uint32_t next = 0;
    // An explicit stack, as recursion could go as deep as a part has polygons.
    std::vector<dtPolyRef> stack;
    for (int t = 0; t < maxTiles; ++t) {
        const dtMeshTile* tile = nav.getTile(t);
        if (!tile->header)
            continue;
        const dtPolyRef base = nav.getPolyRefBase(tile);
        for (int p = 0; p < tile->header->polyCount; ++p) {
            if (components[static_cast<size_t>(t)][static_cast<size_t>(p)] != k_AnyComponent)
                continue;
            const uint32_t label = next++;
            // Labelled before it is pushed, here and below, so no polygon enters the stack twice
            // and the fill ends. Two separate islands get labels 0 and 1.
            components[static_cast<size_t>(t)][static_cast<size_t>(p)] = label;
            // A reference keeps the polygon index in its lowest bits, so or-ing it onto the tile's
            // base names that polygon.
            stack.assign(1, base | static_cast<dtPolyRef>(p));
            while (!stack.empty()) {
                const dtPolyRef ref = stack.back();
                stack.pop_back();
                const dtMeshTile* at = nullptr;
                const dtPoly* poly = nullptr;
                if (dtStatusFailed(nav.getTileAndPolyByRef(ref, &at, &poly)))
                    continue;
                // Links form a chain of indices within the tile's own array, though their targets
                // may lie in other tiles.
                for (unsigned int l = poly->firstLink; l != DT_NULL_LINK; l = at->links[l].next) {
                    const dtPolyRef other = at->links[l].ref;
                    unsigned int salt = 0, ot = 0, op = 0;
                    nav.decodePolyId(other, salt, ot, op);
                    if (ot >= components.size() || op >= components[ot].size() ||
                        components[ot][op] != k_AnyComponent)
                        continue;
                    components[ot][op] = label;
                    stack.push_back(other);
                }
            }
        }
    }
}

// Returns null with `error` set at the first step that fails. The order is fixed: the mesh is
// initialised before it takes tiles, and labelling needs the tiles in place.
std::unique_ptr<NavMesh> AssembleNavMesh(const NavMeshInfo& info, const dtNavMeshParams& params,
                                         std::vector<TileData> tiles, std::string& error) {
    auto impl = std::make_unique<NavMesh::Impl>();
    impl->info = info;
    impl->mesh.reset(dtAllocNavMesh());
    impl->query.reset(dtAllocNavMeshQuery());
    if (!impl->mesh || !impl->query) {
        error = "out of memory";
        return nullptr;
    }
    if (dtStatusFailed(impl->mesh->init(&params))) {
        error = "Detour refused the mesh parameters (" + std::to_string(params.maxTiles) +
                " tiles of up to " + std::to_string(params.maxPolys) + " polygons)";
        return nullptr;
    }
    for (TileData& tile : tiles) {
        // DT_TILE_FREE_DATA makes the mesh free the tile's memory. Ownership passes only on
        // success, so Release must follow the check: earlier it would leak a refused tile, and
        // without it the memory would have two owners.
        if (dtStatusFailed(impl->mesh->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            error = "Detour refused a tile (duplicate grid position or unknown data version)";
            return nullptr;
        }
        tile.Release();
    }
    // The query keeps a pointer to the mesh, so the mesh must outlive it. The node limit bounds
    // how far findPath can search before it settles for a partial route.
    if (dtStatusFailed(impl->query->init(impl->mesh.get(), k_MaxSearchNodes))) {
        error = "cannot set up mesh queries";
        return nullptr;
    }
    // Snap points onto the mesh from where an agent plausibly stands: its radius can push it
    // off the eroded mesh edge, its pivot may sit up to its height above the ground.
    impl->placeExtents[0] = impl->placeExtents[2] = std::max(2.0f * info.agentRadius, 2.0f * info.cellSize);
    // Radius 0.5, height 2, cell size 0.3 and cell height 0.2 give half sizes of max(1.0, 0.6) =
    // 1.0 across and max(2.0, 0.4) = 2.0 vertically.
    impl->placeExtents[1] = std::max(info.agentHeight, 2.0f * info.cellHeight);
    impl->Index();
    impl->serial = g_nextSerial++;
    return std::make_unique<NavMesh>(std::move(impl));
}

// --- NavMesh ---------------------------------------------------------------------------------

NavMesh::NavMesh(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

NavMesh::~NavMesh() {
    // The comparison matters when meshes are swapped: destroying the old one after the new one
    // became current must leave the new one in place.
    if (g_current == this)
        g_current = nullptr;
}

NavMesh* NavMesh::Current() {
    return g_current;
}
void NavMesh::SetCurrent(NavMesh* mesh) {
    g_current = mesh;
}

const NavMeshInfo& NavMesh::Info() const {
    return m_impl->info;
}
uint64_t NavMesh::Serial() const {
    return m_impl->serial;
}

// Does not make the mesh current; that is left to the caller through SetCurrent.
std::unique_ptr<NavMesh> NavMesh::Load(const std::filesystem::path& file) {
    // Far above any island mesh; a larger file is not one of ours.
    constexpr size_t k_MaxFileBytes = size_t{512} << 20;
    std::string error;
    auto bytes = io::ReadFile(file, k_MaxFileBytes, &error);
    if (!bytes) {
        io::LogError("Navigation mesh " + file.string() + " cannot be read: " + error);
        return nullptr;
    }
    auto mesh = FromBytes(*bytes, &error);
    if (!mesh)
        io::LogError("Navigation mesh " + file.string() + " is not usable: " + error);
    return mesh;
}

bool NavMesh::Save(const std::filesystem::path& file, std::string* error) const {
    return io::WriteFileAtomic(file, ToBytes(), error);
}

NavPath NavMesh::CalculatePath(const Vector3& from, const Vector3& to, uint32_t areaMask) const {
    NavPath path;
    CalculatePath(from, to, areaMask, path);
    return path;
}

void NavMesh::CalculatePath(const Vector3& from, const Vector3& to, uint32_t areaMask, NavPath& path) const {
    constexpr int k_MaxCorners = 1024;
    // Planning scratch kept for its storage, one per thread so that queries never share it.
    thread_local std::vector<dtPolyRef> t_polys;
    thread_local std::vector<float> t_corners;
    path.corners.clear();
    const dtQueryFilter filter = MakeFilter(areaMask);
    float start[3], end[3];
    path.status = m_impl->PlanRoute(Ptr(from), Ptr(to), filter, t_polys, start, end);
    if (path.status == PathStatus::Invalid)
        return;

    // Three floats per corner. The buffer grows once per thread and is then reused.
    t_corners.resize(k_MaxCorners * 3);
    int count = 0;
    m_impl->query->findStraightPath(start, end, t_polys.data(), static_cast<int>(t_polys.size()),
                                    t_corners.data(), nullptr, nullptr, &count, k_MaxCorners, 0);
    // Keeps the promise that only an Invalid route has no corners: without a corner list, the
    // route is the straight line between its end points.
    if (count == 0) {
        path.corners.push_back(ToVector(start));
        path.corners.push_back(ToVector(end));
        return;
    }
    for (int i = 0; i < count; ++i)
        path.corners.push_back(ToVector(&t_corners[static_cast<size_t>(i) * 3]));
}

std::optional<NavHit> NavMesh::SamplePosition(const Vector3& point, float maxDistance,
                                              uint32_t areaMask) const {
    // Written as a negation so that NaN is refused along with negative values. Infinity would pass
    // that test and is refused on its own.
    if (!(maxDistance >= 0.0f) || !std::isfinite(maxDistance))
        return std::nullopt;
    const dtQueryFilter filter = MakeFilter(areaMask);
    const float extents[3] = {maxDistance, maxDistance, maxDistance};
    float nearest[3];
    const dtPolyRef ref = m_impl->Nearest(Ptr(point), extents, filter, nearest);
    if (!ref)
        return std::nullopt;
    const float distance = math::Distance(point, ToVector(nearest));
    // The box reaches farther than the sphere at its corners: with a limit of 1, a point offset by
    // (0.9, 0, 0.9) is about 1.27 away. As this is the nearest polygon by true distance, no other
    // one can be within the limit either.
    if (distance > maxDistance)
        return std::nullopt;
    NavHit hit;
    hit.position = ToVector(nearest);
    hit.distance = distance;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusSucceed(m_impl->mesh->getTileAndPolyByRef(ref, &tile, &poly)))
        hit.area = poly->getArea();
    return hit;
}

NavRaycastHit NavMesh::Raycast(const Vector3& from, const Vector3& to, uint32_t areaMask) const {
    NavRaycastHit result;
    const dtQueryFilter filter = MakeFilter(areaMask);
    float start[3];
    const dtPolyRef startRef = m_impl->Nearest(Ptr(from), m_impl->placeExtents, filter, start);
    if (!startRef) {
        result.hit = true;
        result.position = from;
        return result;
    }
    // Unlike the start, the end is not snapped: it only gives the direction and the length of the
    // move.
    float end[3] = {to.x, to.y, to.z};
    constexpr int k_MaxVisited = 256;
    dtPolyRef visited[k_MaxVisited];
    dtRaycastHit hit{};
    hit.path = visited;
    hit.maxPath = k_MaxVisited;
    if (dtStatusFailed(m_impl->query->raycast(startRef, start, end, &filter, 0, &hit, 0))) {
        result.hit = true;
        result.position = ToVector(start);
        return result;
    }
    float stop[3];
    // Detour leaves t at FLT_MAX when the ray meets no edge; otherwise t is the fraction covered.
    // From x = 0 to x = 10 with t = 0.4, the move stops at x = 4.
    if (hit.t == FLT_MAX) {
        dtVcopy(stop, end);
    } else {
        dtVlerp(stop, start, end, hit.t);
        result.hit = true;
        result.normal = ToVector(hit.hitNormal);
    }
    // The ray runs in the horizontal plane: put the stop point back on the surface it reached.
    if (hit.pathCount > 0) {
        // The interpolated height stays in use if the polygon cannot give one at this point.
        float h = stop[1];
        if (dtStatusSucceed(m_impl->query->getPolyHeight(visited[hit.pathCount - 1], stop, &h)))
            stop[1] = h;
    }
    result.position = ToVector(stop);
    // Measured from the snapped start, not from `from`, and after the height is corrected: a start
    // snapped to (0,0,0) and a stop at (4,0,3) give 5.
    result.distance = math::Distance(ToVector(start), result.position);
    return result;
}

} // namespace engine::nav
