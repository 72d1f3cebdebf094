/*
 * Bakes a triangle soup into a tiled Detour navigation mesh. Build checks the settings, converts
 * the input, sorts triangles into tile buckets, bakes the tiles on several threads with Recast and
 * joins the results. Workers only read the soup and the config, and each writes just the slots of
 * the tile index it drew from an atomic counter. Errors travel as strings, where empty means
 * success; a tile without data and without an error simply has nothing walkable. A failure makes
 * Build return null with the reason.
 */
#include "engine/nav/NavMeshBuilder.h"

#include "NavMeshImpl.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace engine::nav {

namespace {

// Recast's own tuning for outdoor levels: long edges are split every 12 units, contours may
// stray 1.3 cells from the voxel outline, small regions merge up to 20 x 20 cells.
constexpr float k_MaxEdgeLength = 12.0f;
constexpr float k_MaxSimplificationError = 1.3f;
// An area in cells: at a cell size of 0.3 these 400 cells cover 36 square units.
constexpr int k_MergeRegionCells = 20 * 20;
// Six is the most vertices a Detour polygon can hold.
constexpr int k_VertsPerPoly = 6;
// Both detail values are factors that BaseConfig scales: with cells 0.3 wide and 0.2 high, heights
// are sampled every 1.8 units and may be off by 0.2.
constexpr float k_DetailSampleCells = 6.0f;
constexpr float k_DetailMaxErrorCells = 1.0f;

/// Recast's build context with its timers off; error lines are kept for the bake's error.
class BuildContext final : public rcContext {
public:
    // Passing true keeps logging on, without which Recast would not call doLog.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string lastError;

protected:
    // Copies the text, since Recast formats it in a buffer that ends with the log call. A later
    // error replaces an earlier one.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR)
            lastError.assign(msg, static_cast<size_t>(std::max(len, 0)));
    }
};

// With the matching Recast free function as a template argument, each early return in BuildTile
// releases what was allocated so far.
template <class T, void (*Free)(T*)> struct RecastDeleter {
    void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, RecastDeleter<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield =
    std::unique_ptr<rcCompactHeightfield, RecastDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, RecastDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, RecastDeleter<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail =
    std::unique_ptr<rcPolyMeshDetail, RecastDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

/// The input as Recast takes it: flat floats, int indices, Recast area ids (0 = not walkable,
/// 1 + navigation area otherwise).
struct Soup {
    std::vector<float> verts;
    std::vector<int> tris;
    // One entry per triangle, in the order of tris; Build takes its triangle count from here.
    std::vector<unsigned char> areas;
    float bmin[3] = {0.0f, 0.0f, 0.0f};
    float bmax[3] = {0.0f, 0.0f, 0.0f};
};

bool Finite(float v) {
    return std::isfinite(v);
}

// Returns an empty string when all is well. Finiteness is tested first because comparisons with
// NaN are false and would let it through. The lower limits on cell size and height keep the
// divisions in BaseConfig away from zero, and a slope below 90 degrees keeps its cosine positive.
std::string CheckSettings(const NavBuildSettings& s) {
    if (!Finite(s.agentRadius) || s.agentRadius < 0.0f)
        return "agent radius must be 0 or more";
    if (!Finite(s.agentHeight) || s.agentHeight <= 0.0f)
        return "agent height must be more than 0";
    if (!Finite(s.agentMaxClimb) || s.agentMaxClimb < 0.0f)
        return "agent max climb must be 0 or more";
    if (!Finite(s.agentMaxSlope) || s.agentMaxSlope < 0.0f || s.agentMaxSlope >= 90.0f)
        return "agent max slope must be in [0, 90) degrees";
    if (!Finite(s.cellSize) || s.cellSize < 0.01f || s.cellSize > 10.0f)
        return "cell size must be in [0.01, 10]";
    if (!Finite(s.cellHeight) || s.cellHeight < 0.01f || s.cellHeight > 10.0f)
        return "cell height must be in [0.01, 10]";
    if (s.tileSize < 16 || s.tileSize > 1024)
        return "tile size must be in [16, 1024] cells";
    if (!Finite(s.minRegionArea) || s.minRegionArea < 0.0f)
        return "min region area must be 0 or more";
    if (s.threads < 0)
        return "threads must be 0 (all) or more";
    return {};
}

// Checks and converts in one pass, returning the first problem found or an empty string. On
// failure the soup is only partly filled and must not be used.
std::string Prepare(const NavBuildInput& input, const NavBuildSettings& s, Soup& soup,
                    NavBuildReport& report) {
    if (input.indices.size() % 3 != 0)
        return "the index count " + std::to_string(input.indices.size()) + " is not a multiple of 3";
    const size_t triangles = input.indices.size() / 3;
    if (triangles == 0 || input.vertices.empty())
        return "the input has no triangles";
    if (!input.areas.empty() && input.areas.size() != triangles)
        return "there are " + std::to_string(input.areas.size()) + " areas for " + std::to_string(triangles) +
               " triangles";
    // Recast counts in int, and there are three floats per vertex and three indices per triangle:
    // up to 715,827,882 of either, the tripled count still fits.
    if (input.vertices.size() > static_cast<size_t>(INT32_MAX / 3) ||
        triangles > static_cast<size_t>(INT32_MAX / 3))
        return "the input is too large";

    soup.verts.resize(input.vertices.size() * 3);
    for (size_t i = 0; i < input.vertices.size(); ++i) {
        const Vector3& v = input.vertices[i];
        if (!Finite(v.x) || !Finite(v.y) || !Finite(v.z))
            return "vertex " + std::to_string(i) + " is not a finite point";
        soup.verts[i * 3 + 0] = v.x;
        soup.verts[i * 3 + 1] = v.y;
        soup.verts[i * 3 + 2] = v.z;
    }
    // Covers every vertex, even one no triangle uses, so a stray point enlarges the tile grid.
    rcCalcBounds(soup.verts.data(), static_cast<int>(input.vertices.size()), soup.bmin, soup.bmax);

    // Comparing normals with a cosine avoids an angle per triangle. For 45 degrees the limit is
    // about 0.707: an upward normal part of 0.8 passes, 0.6 is too steep.
    const float walkableY = std::cos(s.agentMaxSlope * math::k_Deg2Rad);
    soup.tris.resize(input.indices.size());
    soup.areas.resize(triangles);
    report.triangles = static_cast<int>(triangles);
    for (size_t t = 0; t < triangles; ++t) {
        for (size_t k = 0; k < 3; ++k) {
            const uint32_t index = input.indices[t * 3 + k];
            // Must come before the normal is computed, which reads the vertices through these
            // indices.
            if (index >= input.vertices.size())
                return "triangle " + std::to_string(t) + " uses vertex " + std::to_string(index) + " of " +
                       std::to_string(input.vertices.size());
            soup.tris[t * 3 + k] = static_cast<int>(index);
        }
        const uint8_t area = input.areas.empty() ? k_WalkableArea : input.areas[t];
        // The area later becomes a bit position in the polygon flags, so a number outside the
        // range is refused here.
        if (area >= k_AreaCount && area != k_NotWalkable)
            return "triangle " + std::to_string(t) + " has area " + std::to_string(area) + " (0.." +
                   std::to_string(k_AreaCount - 1) + " or not walkable)";
        const Vector3& a = input.vertices[input.indices[t * 3]];
        // Winding decides which side is up: (0,0,0), (0,0,1), (1,0,0) gives (0,1,0), and swapping
        // the last two points gives (0,-1,0).
        const Vector3 normal = glm::cross(input.vertices[input.indices[t * 3 + 1]] - a,
                                          input.vertices[input.indices[t * 3 + 2]] - a);
        const float length = math::Magnitude(normal);
        // Steep, flipped and excluded triangles stay in the soup with the null area: they are
        // still voxelised and can block the way. The length test also keeps zero-area triangles
        // out of the division.
        unsigned char id = RC_NULL_AREA;
        if (area != k_NotWalkable && length > 0.0f) {
            if (normal.y / length > walkableY) {
                id = static_cast<unsigned char>(area + 1);
                ++report.walkableTriangles;
            } else if (-normal.y / length > walkableY) {
                // Lets Build suggest flipped winding when no triangle turns out walkable.
                ++report.downFacingTriangles;
            }
        }
        soup.areas[t] = id;
    }
    return {};
}

rcConfig BaseConfig(const NavBuildSettings& s) {
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(k_MaxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = k_MaxSimplificationError;
    // An area, so it is divided by the cell area: 2 square units at cell size 0.5 are 8 cells.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = k_MergeRegionCells;
    cfg.maxVertsPerPoly = k_VertsPerPoly;
    cfg.tileSize = s.tileSize;
    // Each tile is voxelised with a border of its neighbours' geometry so that walls just
    // across a tile edge still erode this tile's walkable area.
    cfg.borderSize = cfg.walkableRadius + 3;
    // A tile of 64 cells and a radius of 2 cells give a border of 5 and a grid 74 cells wide.
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = k_DetailSampleCells * cfg.cs;
    cfg.detailSampleMaxError = k_DetailMaxErrorCells * cfg.ch;
    return cfg;
}

/// Bakes one tile; an empty result when the tile has no walkable polygon, or on failure with
/// `error` set.
TileData BuildTile(BuildContext& ctx, const rcConfig& base, const NavBuildSettings& s, const Soup& soup,
                   int tx, int tz, const std::vector<int>& triangleIds, std::string& error) {
    if (triangleIds.empty())
        return {};
    rcConfig cfg = base;
    const float tileWidth = static_cast<float>(cfg.tileSize) * cfg.cs;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // With 64 cells of 0.5 a tile is 32 units wide, and with a border of 2.5 tile 1 spans 29.5 to
    // 66.5 from the origin. The height range is that of the whole input for every tile, so
    // neighbours quantise heights from the same base and their edges line up.
    cfg.bmin[0] = soup.bmin[0] + static_cast<float>(tx) * tileWidth - border;
    cfg.bmin[1] = soup.bmin[1];
    cfg.bmin[2] = soup.bmin[2] + static_cast<float>(tz) * tileWidth - border;
    cfg.bmax[0] = soup.bmin[0] + static_cast<float>(tx + 1) * tileWidth + border;
    cfg.bmax[1] = soup.bmax[1];
    cfg.bmax[2] = soup.bmin[2] + static_cast<float>(tz + 1) * tileWidth + border;

    std::vector<int> tris;
    std::vector<unsigned char> areas;
    tris.reserve(triangleIds.size() * 3);
    areas.reserve(triangleIds.size());
    // Only the index triples are gathered; they still point into the shared vertex array, which is
    // passed whole to the rasteriser.
    for (int t : triangleIds) {
        const size_t at = static_cast<size_t>(t) * 3;
        tris.insert(tris.end(), soup.tris.begin() + static_cast<std::ptrdiff_t>(at),
                    soup.tris.begin() + static_cast<std::ptrdiff_t>(at + 3));
        areas.push_back(soup.areas[static_cast<size_t>(t)]);
    }

    const auto failed = [&](const char* step) {
        error = std::string(step) + " failed for tile " + std::to_string(tx) + "," + std::to_string(tz) +
                (ctx.lastError.empty() ? std::string() : ": " + ctx.lastError);
        return TileData{};
    };

    Heightfield solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return failed("creating the height field");
    if (!rcRasterizeTriangles(&ctx, soup.verts.data(), static_cast<int>(soup.verts.size() / 3), tris.data(),
                              areas.data(), static_cast<int>(areas.size()), *solid, cfg.walkableClimb))
        return failed("rasterising");
    // First, low steps beside walkable ground become walkable, then ledges with too deep a drop
    // are removed, then spans without headroom. All this must precede compacting, which keeps only
    // walkable spans.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    CompactHeightfield compact(rcAllocCompactHeightfield());
    if (!compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *compact))
        return failed("compacting the height field");
    // The compact field has its own copy of what is needed, so the larger one is released early to
    // lower peak memory per worker.
    solid.reset();
    // Erosion comes before the distance field and the regions, so that both see the area the
    // agent's centre can actually use.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *compact))
        return failed("eroding by the agent radius");
    if (!rcBuildDistanceField(&ctx, *compact))
        return failed("building the distance field");
    // Watershed regions need the distance field just built. The border size keeps the margin out
    // of the regions, so the polygons end at the tile's own edge.
    if (!rcBuildRegions(&ctx, *compact, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return failed("building regions");

    ContourSet contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return failed("tracing contours");
    // An ordinary outcome for a tile of walls or scraps: error stays empty and Build skips it.
    if (contours->nconts == 0)
        return {};
    PolyMesh polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *polys))
        return failed("building polygons");
    PolyMeshDetail detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&ctx, *polys, *compact, cfg.detailSampleDist,
                                          cfg.detailSampleMaxError, *detail))
        return failed("building the detail mesh");
    // Detour refuses to pack zero polygons, which would otherwise be reported as a failure below.
    if (polys->npolys == 0)
        return {};

    // Detour's default filter ignores polygons whose flags are 0: every polygon carries its
    // area's bit, which is also what area masks select.
    for (int i = 0; i < polys->npolys; ++i) {
        // Undoes the shift made in Prepare: Recast area 4 becomes navigation area 3 with flag 8.
        // The max keeps an area of 0 from going negative.
        const int area = std::max(1, static_cast<int>(polys->areas[i])) - 1;
        polys->areas[i] = static_cast<unsigned char>(area);
        polys->flags[i] = static_cast<unsigned short>(1u << area);
    }

    // These are borrowed pointers, so polys and detail must outlive the packing call, which copies
    // everything into one block.
    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    params.tileX = tx;
    params.tileY = tz;
    params.tileLayer = 0;
    // Taken from the polygon mesh and not from cfg, whose box still includes the border.
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
    // The agent's sizes go in as world units here, unlike the voxel counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The tree lets box and nearest-polygon queries skip most of a tile instead of testing each
    // polygon.
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        error = "Detour could not pack tile " + std::to_string(tx) + "," + std::to_string(tz) + " (" +
                std::to_string(polys->nverts) + " vertices, " + std::to_string(polys->npolys) + " polygons)";
        return {};
    }
    return TileData(data, size);
}

} // namespace

// Both error and reportOut may be null. On failure the report holds what was counted up to that
// point, while tiles, polygons and seconds are set only on success.
std::unique_ptr<NavMesh> NavMeshBuilder::Build(const NavBuildInput& input, const NavBuildSettings& settings,
                                               std::string* error, NavBuildReport* reportOut) {
    const auto began = std::chrono::steady_clock::now();
    NavBuildReport report;
    const auto fail = [&](std::string why) -> std::unique_ptr<NavMesh> {
        if (error)
            *error = std::move(why);
        if (reportOut)
            *reportOut = report;
        return nullptr;
    };

    if (std::string bad = CheckSettings(settings); !bad.empty())
        return fail(bad);
    Soup soup;
    if (std::string bad = Prepare(input, settings, soup, report); !bad.empty())
        return fail(bad);
    if (report.walkableTriangles == 0)
        return fail("nothing is walkable: no triangle of a walkable area faces up within the max slope" +
                    (report.downFacingTriangles > 0 ? " (" + std::to_string(report.downFacingTriangles) +
                                                          " face down: is the winding flipped?)"
                                                    : std::string()));

    const rcConfig base = BaseConfig(settings);
    int gridW = 0, gridH = 0;
    rcCalcGridSize(soup.bmin, soup.bmax, base.cs, &gridW, &gridH);
    // Rounds up: 130 cells with tiles of 64 need (130 + 63) / 64 = 3 tiles. At least one is kept
    // for very thin input.
    const int tilesX = std::max(1, (gridW + base.tileSize - 1) / base.tileSize);
    const int tilesZ = std::max(1, (gridH + base.tileSize - 1) / base.tileSize);
    report.tilesX = tilesX;
    report.tilesZ = tilesZ;
    // Multiplied in 64 bits because the product could overflow an int. Past this check it is at
    // most 4,194,304, so the int product for total fits.
    if (static_cast<int64_t>(tilesX) * tilesZ > (int64_t{1} << 22))
        return fail("the input spans " + std::to_string(tilesX) + " x " + std::to_string(tilesZ) +
                    " tiles: raise the cell size or the tile size");

    // Each triangle goes to every tile whose bordered box it may touch.
    const float tileWidth = static_cast<float>(base.tileSize) * base.cs;
    const float border = static_cast<float>(base.borderSize) * base.cs;
    std::vector<std::vector<int>> buckets(static_cast<size_t>(tilesX) * static_cast<size_t>(tilesZ));
    const size_t triangles = soup.areas.size();
    for (size_t t = 0; t < triangles; ++t) {
        float minX = FLT_MAX, maxX = -FLT_MAX, minZ = FLT_MAX, maxZ = -FLT_MAX;
        for (size_t k = 0; k < 3; ++k) {
            const float* v = &soup.verts[static_cast<size_t>(soup.tris[t * 3 + k]) * 3];
            minX = std::min(minX, v[0]);
            maxX = std::max(maxX, v[0]);
            minZ = std::min(minZ, v[2]);
            maxZ = std::max(maxZ, v[2]);
        }
        // The clamp is needed because the added border reaches outside the grid for triangles at
        // the rim. With tiles 32 wide and a border of 2.5, a triangle from x 30 to 31 covers 27.5
        // to 33.5 and goes to tiles 0 and 1.
        const auto cell = [&](float at, float origin, int count) {
            return std::clamp(static_cast<int>(std::floor((at - origin) / tileWidth)), 0, count - 1);
        };
        const int x0 = cell(minX - border, soup.bmin[0], tilesX),
                  x1 = cell(maxX + border, soup.bmin[0], tilesX);
        const int z0 = cell(minZ - border, soup.bmin[2], tilesZ),
                  z1 = cell(maxZ + border, soup.bmin[2], tilesZ);
        // A long diagonal triangle may land in tiles it does not cross; rasterising clips it
        // there, at the cost of some work.
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                buckets[static_cast<size_t>(z) * static_cast<size_t>(tilesX) + static_cast<size_t>(x)]
                    .push_back(static_cast<int>(t));
    }

    // Tiles are independent: bake them on all workers, store them by grid index so that the
    // result is the same whatever the thread count.
    const int total = tilesX * tilesZ;
    // Sized before the workers start, so no slot moves while threads write to theirs.
    std::vector<TileData> baked(static_cast<size_t>(total));
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::mutex errorMutex;
    std::string firstError;
    const auto work = [&] {
        // One context per worker, since lastError is written without a lock.
        BuildContext ctx;
        for (;;) {
            // Each index is handed out once. After a failure the other workers finish their
            // current tile and then leave.
            const int i = next++;
            if (i >= total || stop)
                return;
            std::string why;
            baked[static_cast<size_t>(i)] = BuildTile(ctx, base, settings, soup, i % tilesX, i / tilesX,
                                                      buckets[static_cast<size_t>(i)], why);
            // Frees the triangle list as soon as its tile is done, so memory shrinks during the
            // bake.
            buckets[static_cast<size_t>(i)] = {};
            if (!why.empty()) {
                // The first worker to get the lock sets the message and later failures leave it
                // alone.
                std::lock_guard lock(errorMutex);
                if (firstError.empty())
                    firstError = why;
                stop = true;
            }
        }
    };
    // hardware_concurrency may return 0 when the number is not known.
    const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // No more workers than tiles: 0 threads requested on 8 cores with 3 tiles gives 3.
    const int workers =
        std::clamp(settings.threads == 0 ? hardware : settings.threads, 1, std::max(1, total));
    {
        // The closing brace joins the threads, so baked and firstError can be read without a lock
        // afterwards. Counting starts at 1 because the calling thread works too.
        std::vector<std::jthread> pool;
        for (int i = 1; i < workers; ++i)
            pool.emplace_back(work);
        work();
    }
    if (!firstError.empty())
        return fail(firstError);

    std::vector<TileData> tiles;
    int maxPolys = 0;
    for (TileData& tile : baked)
        if (tile.data) {
            // Packed tile data begins with its header, which gives the polygon count without
            // loading the tile.
            maxPolys = std::max(maxPolys, reinterpret_cast<const dtMeshHeader*>(tile.data)->polyCount);
            tiles.push_back(std::move(tile));
        }
    if (tiles.empty())
        return fail(
            "nothing is walkable: every walkable surface is too small, too low or too close to walls");

    dtNavMeshParams params{};
    // Must be the origin BuildTile measured from, or tile coordinates and tile geometry would
    // disagree.
    rcVcopy(params.orig, soup.bmin);
    params.tileWidth = tileWidth;
    params.tileHeight = tileWidth;
    // Detour splits a polygon reference into bit fields sized from these limits, hence powers of
    // two: 5 tiles become 8 (3 bits) and 300 polygons become 512 (9 bits), 12 bits together.
    params.maxTiles = static_cast<int>(std::bit_ceil(static_cast<unsigned>(tiles.size())));
    params.maxPolys = static_cast<int>(std::bit_ceil(static_cast<unsigned>(maxPolys)));
    const int bits = std::bit_width(static_cast<unsigned>(params.maxTiles) - 1) +
                     std::bit_width(static_cast<unsigned>(params.maxPolys) - 1);
    // Detour wants at least 10 of the 32 bits for the salt that exposes stale references, which
    // leaves 22 for tile and polygon.
    if (bits > 22)
        return fail(std::to_string(tiles.size()) + " tiles of up to " + std::to_string(maxPolys) +
                    " polygons are more than 32-bit polygon references address: raise the cell size or "
                    "change the tile size");

    NavMeshInfo info;
    info.agentRadius = settings.agentRadius;
    info.agentHeight = settings.agentHeight;
    info.agentMaxClimb = settings.agentMaxClimb;
    info.agentMaxSlope = settings.agentMaxSlope;
    info.cellSize = settings.cellSize;
    info.cellHeight = settings.cellHeight;
    info.tileWidth = tileWidth;
    std::string why;
    auto mesh = AssembleNavMesh(info, params, std::move(tiles), why);
    if (!mesh)
        return fail(why);
    // Counted from the finished mesh, so the report matches what the caller receives.
    report.tiles = mesh->Info().tileCount;
    report.polygons = mesh->Info().polygonCount;
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (reportOut)
        *reportOut = report;
    return mesh;
}

} // namespace engine::nav
