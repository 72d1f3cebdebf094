// The navigation mesh file, version 1. All values little-endian.
//
//   offset  size  field
//   0       4     magic "VNAV"
//   4       4     u32 version (1)
//   8       24    f32 agent radius, agent height, agent max climb, agent max slope, cell size, cell height
//   32      20    f32 tile grid origin x, y, z; f32 tile width, tile height
//   52      12    u32 max tiles, max polygons per tile, tile count
//   64      8     u64 payload bytes (everything after the header)
//   72      8     u64 payload checksum
//   80            payload: per tile, u32 byte count then Detour's tile data, padded to 4 bytes
//
// Detour's tile data is in the machine's byte order; every platform the game ships on is
// little-endian, which the build checks.

#include "NavFileChecksum.h"
#include "NavMeshImpl.h"

#include <DetourNavMeshBuilder.h>
#include <bit>
#include <cmath>
#include <cstring>

namespace engine::nav {

// Turns a NavMesh into one byte string and back. Writing gathers the tiles into a payload first,
// because the header in front of it carries the payload's tile count, size and checksum. Reading
// goes the other way: identity, length and checksum, then the header's value ranges, then each
// tile through CheckTileData, and only then are private copies of the tiles handed to
// AssembleNavMesh. Both directions copy values as raw memory, so the field order and widths in
// ToBytes and FromBytes must change together, along with k_Version.
static_assert(std::endian::native == std::endian::little, "navigation mesh files are little-endian");

namespace {

constexpr char k_Magic[4] = {'V', 'N', 'A', 'V'};
constexpr uint32_t k_Version = 1;
// ToBytes writes 4 + 4 + 11 * 4 + 3 * 4 + 2 * 8 = 80 bytes ahead of the payload. FromBytes starts
// the checksum at this offset, so the constant has to equal that sum.
constexpr size_t k_HeaderBytes = k_NavFileHeaderBytes;

uint64_t Checksum(std::string_view bytes) {
    return NavFileChecksum(bytes);
}

} // namespace

uint64_t NavFileChecksum(std::string_view bytes) {
    // Word-wise multiply-xor: quick enough to run on every load, and any flipped or lost byte
    // changes it.
    uint64_t h = 0xcbf29ce484222325ull ^ bytes.size();
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        // Multiplying by an odd constant and xoring with a right shift can both be undone, so two
        // inputs of equal length that differ in a single word cannot end with the same value.
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    // The last 0 to 7 bytes go in one at a time; a 19-byte input takes two words and then three
    // bytes.
    for (; i < bytes.size(); ++i)
        h = (h ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ull;
    return h ^ (h >> 32);
}

namespace {

class Writer {
public:
    // sizeof(T) is the width in the file, which is why callers cast to a fixed-width type first. T
    // must be trivially copyable.
    template <class T> void Put(T value) {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        m_bytes.append(raw, sizeof(T));
    }
    void PutBytes(const void* data, size_t size) { m_bytes.append(static_cast<const char*>(data), size); }
    // Pads relative to the start of this buffer. The payload has its own Writer and follows an
    // 80-byte header, so its alignment holds in the file too.
    void PadTo4() {
        while (m_bytes.size() % 4)
            m_bytes.push_back('\0');
    }
    std::string& Bytes() { return m_bytes; }

private:
    std::string m_bytes;
};

// Cursor over bytes it does not own; the viewed buffer must outlive it. m_at never passes the end,
// so the size checks can subtract without wrapping, where adding a large size from the file to
// m_at might overflow.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    // On failure both the value and the position stay as they were.
    template <class T> bool Get(T& value) {
        if (m_bytes.size() - m_at < sizeof(T))
            return false;
        std::memcpy(&value, m_bytes.data() + m_at, sizeof(T));
        m_at += sizeof(T);
        return true;
    }
    bool Skip(size_t size) {
        if (m_bytes.size() - m_at < size)
            return false;
        m_at += size;
        return true;
    }
    size_t At() const { return m_at; }
    size_t Left() const { return m_bytes.size() - m_at; }
    const char* Here() const { return m_bytes.data() + m_at; }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
};

// Rounds up to a multiple of 4: 5 gives (5 + 3) & ~3 = 8, and 8 stays 8.
size_t Align4(size_t x) {
    return (x + 3) & ~size_t{3};
}

bool Positive(float v) {
    return std::isfinite(v) && v > 0.0f;
}

} // namespace

// Returns an empty string when the tile passes, else the reason. Each stage relies on the ones
// before: bounded counts make the size sum meaningful, the matching size makes the array offsets
// valid, and valid indices let the geometry checks look up vertices and neighbours. Structures are
// copied out with memcpy because `data` may point anywhere in a file buffer, with no alignment
// promised.
std::string CheckTileData(const unsigned char* data, size_t size, int maxPolys) {
    if (size < sizeof(dtMeshHeader))
        return "a tile is shorter than its header";
    dtMeshHeader header;
    std::memcpy(&header, data, sizeof header);
    if (header.magic != DT_NAVMESH_MAGIC)
        return "a tile does not start with Detour's tile magic";
    if (header.version != DT_NAVMESH_VERSION)
        return "a tile has Detour data version " + std::to_string(header.version) + ", expected " +
               std::to_string(DT_NAVMESH_VERSION);
    // Counts far beyond any real tile would overflow the size sums below.
    constexpr int k_MaxCount = 1 << 24;
    for (int count :
         {header.polyCount, header.vertCount, header.maxLinkCount, header.detailMeshCount,
          header.detailVertCount, header.detailTriCount, header.bvNodeCount, header.offMeshConCount})
        if (count < 0 || count > k_MaxCount)
            return "a tile has an impossible element count";
    if (header.polyCount < 1 || header.polyCount > maxPolys)
        return "a tile has " + std::to_string(header.polyCount) + " polygons, more than the mesh allows";
    // Detour chains the links into a free list when a tile is added and ends it at index
    // maxLinkCount - 1, so there has to be at least one.
    if (header.maxLinkCount < 1)
        return "a tile has no room for polygon links";
    if (header.offMeshConCount != 0)
        return "a tile has off-mesh connections, which this engine does not bake";
    // Detour finds a polygon's detail mesh by the polygon's own index, and the detail loop below
    // pairs them the same way. A binary tree with one leaf per polygon needs 2 * n - 1 nodes, so 5
    // polygons need 9 and the limit of 10 holds them.
    if (header.detailMeshCount != header.polyCount || header.bvNodeCount > 2 * header.polyCount)
        return "a tile's detail or search tree does not match its polygons";

    const auto n = [](int count) { return static_cast<size_t>(count); };
    // The terms follow the order in which Detour lays out its arrays, each rounded up to 4 bytes.
    // The `at` pointer below steps through the same terms, so the two must stay in step.
    const size_t expected =
        Align4(sizeof(dtMeshHeader)) + Align4(sizeof(float) * 3 * n(header.vertCount)) +
        Align4(sizeof(dtPoly) * n(header.polyCount)) + Align4(sizeof(dtLink) * n(header.maxLinkCount)) +
        Align4(sizeof(dtPolyDetail) * n(header.detailMeshCount)) +
        Align4(sizeof(float) * 3 * n(header.detailVertCount)) + Align4(4 * n(header.detailTriCount)) +
        Align4(sizeof(dtBVNode) * n(header.bvNodeCount)) +
        Align4(sizeof(dtOffMeshConnection) * n(header.offMeshConCount));
    if (expected != size)
        return "a tile's size (" + std::to_string(size) + " bytes) does not match its contents (" +
               std::to_string(expected) + " bytes)";

    // Every index Detour follows without checking must land inside its array.
    const unsigned char* at =
        data + Align4(sizeof(dtMeshHeader)) + Align4(sizeof(float) * 3 * n(header.vertCount));
    std::vector<dtPoly> polys(n(header.polyCount));
    std::memcpy(polys.data(), at, sizeof(dtPoly) * polys.size());
    // Steps over the links without checking them: Detour rebuilds them when the tile is added.
    at += Align4(sizeof(dtPoly) * n(header.polyCount)) + Align4(sizeof(dtLink) * n(header.maxLinkCount));
    for (const dtPoly& poly : polys) {
        if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON ||
            poly.getType() != DT_POLYTYPE_GROUND)
            return "a tile has a malformed polygon";
        for (int v = 0; v < poly.vertCount; ++v) {
            if (poly.verts[v] >= header.vertCount)
                return "a tile's polygon uses a vertex it does not have";
            // 0 means no neighbour and other plain values are polygon index + 1, hence > and not
            // >=. With 5 polygons, 5 names the last one and 6 is refused. DT_EXT_LINK marks an
            // edge on the tile's border instead.
            const unsigned short nei = poly.neis[v];
            if (!(nei & DT_EXT_LINK) && nei > header.polyCount)
                return "a tile's polygon names a neighbour it does not have";
        }
    }
    // Geometry Detour walks without bounding its steps (its raycast follows polygon links until
    // the segment ends): vertices inside the tile, convex polygons, and neighbours that share
    // the edge they are linked through, so every step moves on along the segment.
    std::vector<float> verts(3 * n(header.vertCount));
    std::memcpy(verts.data(), data + Align4(sizeof(dtMeshHeader)), sizeof(float) * verts.size());
    constexpr float k_Slack = 1.0f;
    for (size_t v = 0; v < verts.size(); ++v) {
        const size_t axis = v % 3;
        if (!std::isfinite(verts[v]) || verts[v] < header.bmin[axis] - k_Slack ||
            verts[v] > header.bmax[axis] + k_Slack)
            return "a tile has a vertex outside its bounds";
    }
    for (size_t p = 0; p < polys.size(); ++p) {
        const dtPoly& poly = polys[p];
        // The last nonzero turn direction. It starts at 0 so that the first corner has nothing to
        // disagree with.
        float turn = 0.0f;
        for (int v = 0; v < poly.vertCount; ++v) {
            const float* a = &verts[poly.verts[v] * 3u];
            const float* b = &verts[poly.verts[(v + 1) % poly.vertCount] * 3u];
            const float* c = &verts[poly.verts[(v + 2) % poly.vertCount] * 3u];
            // Signed turn at corner b, seen in the xz plane; height plays no part. For (0,0),
            // (1,0), (1,1) it is 1 * 1 - 0 * 1 = 1. Every corner must give the same sign, while 0,
            // a corner on a straight line, is accepted.
            const float cross = (b[0] - a[0]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[0] - a[0]);
            if (cross * turn < 0.0f)
                return "a tile has a polygon that is not convex";
            if (cross != 0.0f)
                turn = cross;
            const unsigned short nei = poly.neis[v];
            if (nei == 0 || (nei & DT_EXT_LINK))
                continue;
            const dtPoly& other = polys[nei - 1u];
            bool shared = false;
            // Both polygons wind the same way, so the neighbour must hold the edge reversed and
            // name this polygon back. If polygon 0 links its edge 4 to 7 to polygon 1, polygon 1
            // needs an edge 7 to 4 whose neis entry is 1.
            for (int w = 0; w < other.vertCount && !shared; ++w)
                shared = other.neis[w] == p + 1 && other.verts[w] == poly.verts[(v + 1) % poly.vertCount] &&
                         other.verts[(w + 1) % other.vertCount] == poly.verts[v];
            if (!shared)
                return "a tile has polygons linked across an edge they do not share";
        }
    }

    std::vector<dtPolyDetail> details(n(header.detailMeshCount));
    std::memcpy(details.data(), at, sizeof(dtPolyDetail) * details.size());
    at += Align4(sizeof(dtPolyDetail) * n(header.detailMeshCount)) +
          Align4(sizeof(float) * 3 * n(header.detailVertCount));
    const unsigned char* tris = at;
    for (size_t i = 0; i < details.size(); ++i) {
        const dtPolyDetail& d = details[i];
        // Widened to size_t before adding: in 32 bits a base of 0xFFFFFFFF plus 2 would wrap to 1
        // and pass.
        if (size_t{d.vertBase} + d.vertCount > n(header.detailVertCount) ||
            size_t{d.triBase} + d.triCount > n(header.detailTriCount))
            return "a tile's detail mesh runs past its arrays";
        // Triangle indices count the polygon's own corners first, then its extra detail vertices.
        // With 5 corners and 2 extras, 0 to 6 are valid.
        const int corners = polys[i].vertCount + d.vertCount;
        // Detour's nearest-point search takes the nearest outline edge of the detail triangles
        // and has none to take unless some triangle has an edge marked as outline.
        bool outline = false;
        // A triangle is four bytes: three vertex indices, then the edge flags. A polygon without
        // triangles leaves `outline` false and is refused.
        for (size_t t = d.triBase; t < size_t{d.triBase} + d.triCount; ++t) {
            for (int k = 0; k < 3; ++k)
                if (tris[t * 4 + static_cast<size_t>(k)] >= corners)
                    return "a tile's detail triangle uses a vertex it does not have";
            for (int edge = 0; edge < 3; ++edge)
                outline =
                    outline || (dtGetDetailTriEdgeFlags(tris[t * 4 + 3], edge) & DT_DETAIL_EDGE_BOUNDARY);
        }
        if (!outline)
            return "a tile's detail mesh has no outline";
    }
    at += Align4(4 * n(header.detailTriCount));
    // Following a skip may land exactly one past the last node, which ends the walk: with 9 nodes,
    // node 3 may hold -6 but not -7. INT32_MIN is tested first because subtracting it would
    // overflow. 0 is a leaf naming polygon 0, so a skip always moves forward.
    for (int i = 0; i < header.bvNodeCount; ++i) {
        dtBVNode node;
        std::memcpy(&node, at + sizeof(dtBVNode) * n(i), sizeof node);
        // Leaves name a polygon; inner nodes hold how far to skip to the next sibling.
        if (node.i >= header.polyCount ||
            (node.i < 0 && (node.i == INT32_MIN || i - node.i > header.bvNodeCount)))
            return "a tile's search tree names a polygon or node it does not have";
    }
    return {};
}

std::string NavMesh::ToBytes() const {
    const dtNavMesh& nav = *m_impl->mesh;
    const dtNavMeshParams& params = *nav.getParams();
    const NavMeshInfo& info = m_impl->info;

    Writer payload;
    uint32_t tileCount = 0;
    for (int t = 0; t < nav.getMaxTiles(); ++t) {
        const dtMeshTile* tile = nav.getTile(t);
        // Unused tile slots are left out, so the file's tile count can be lower than maxTiles.
        if (!tile->header || !tile->data || tile->dataSize <= 0)
            continue;
        // The count excludes the padding; the reader works that out again with Align4.
        payload.Put(static_cast<uint32_t>(tile->dataSize));
        payload.PutBytes(tile->data, static_cast<size_t>(tile->dataSize));
        payload.PadTo4();
        ++tileCount;
    }

    Writer out;
    out.PutBytes(k_Magic, 4);
    out.Put(k_Version);
    // FromBytes lists its targets in this same order; a swap on one side alone would exchange
    // values without any error.
    for (float v : {info.agentRadius, info.agentHeight, info.agentMaxClimb, info.agentMaxSlope, info.cellSize,
                    info.cellHeight, params.orig[0], params.orig[1], params.orig[2], params.tileWidth,
                    params.tileHeight})
        out.Put(v);
    out.Put(static_cast<uint32_t>(params.maxTiles));
    out.Put(static_cast<uint32_t>(params.maxPolys));
    out.Put(tileCount);
    out.Put(static_cast<uint64_t>(payload.Bytes().size()));
    out.Put(Checksum(payload.Bytes()));
    out.Bytes() += payload.Bytes();
    // Bytes() returns a reference, so without the move the whole file would be copied.
    return std::move(out.Bytes());
}

// Returns null on any failure and stores the reason if `error` is given; on success `error` is
// left untouched.
std::unique_ptr<NavMesh> NavMesh::FromBytes(std::string_view bytes, std::string* error) {
    std::string why;
    const auto fail = [&](std::string reason) -> std::unique_ptr<NavMesh> {
        if (error)
            *error = std::move(reason);
        return nullptr;
    };
    if (bytes.size() < 4 || std::memcmp(bytes.data(), k_Magic, 4) != 0)
        return fail("not a navigation mesh file (wrong magic)");
    // Once this passes, the header reads below cannot run out of bytes, so their results are not
    // tested.
    if (bytes.size() < k_HeaderBytes)
        return fail("truncated: " + std::to_string(bytes.size()) + " bytes, shorter than the header");

    Reader in(bytes);
    in.Skip(4);
    uint32_t version = 0;
    in.Get(version);
    if (version != k_Version)
        return fail("file version " + std::to_string(version) + ", this build reads version " +
                    std::to_string(k_Version));

    NavMeshInfo info;
    dtNavMeshParams params{};
    for (float* v : {&info.agentRadius, &info.agentHeight, &info.agentMaxClimb, &info.agentMaxSlope,
                     &info.cellSize, &info.cellHeight, &params.orig[0], &params.orig[1], &params.orig[2],
                     &params.tileWidth, &params.tileHeight})
        in.Get(*v);
    uint32_t maxTiles = 0, maxPolys = 0, tileCount = 0;
    uint64_t payloadBytes = 0, checksum = 0;
    in.Get(maxTiles);
    in.Get(maxPolys);
    in.Get(tileCount);
    in.Get(payloadBytes);
    in.Get(checksum);

    // Compared in both directions before subtracting, so neither difference can wrap. Afterwards
    // the payload is exactly the rest of the input, which is what the checksum below covers.
    if (payloadBytes > in.Left())
        return fail("truncated: " + std::to_string(bytes.size()) + " bytes, the header announces " +
                    std::to_string(k_HeaderBytes + payloadBytes));
    if (payloadBytes < in.Left())
        return fail(std::to_string(in.Left() - payloadBytes) + " bytes after the end of the mesh");
    if (Checksum(bytes.substr(k_HeaderBytes)) != checksum)
        return fail("corrupt: checksum mismatch");

    // The checksum covers the payload alone, so header values need range checks of their own.
    if (!Positive(info.agentRadius) || !Positive(info.agentHeight) || !std::isfinite(info.agentMaxClimb) ||
        !std::isfinite(info.agentMaxSlope) || !Positive(info.cellSize) || !Positive(info.cellHeight) ||
        !Positive(params.tileWidth) || !Positive(params.tileHeight) || !std::isfinite(params.orig[0]) ||
        !std::isfinite(params.orig[1]) || !std::isfinite(params.orig[2]))
        return fail("the header holds impossible sizes");
    // Polygon references are 32 bits, of which at least 10 must be left for the salt.
    if (maxTiles == 0 || maxPolys == 0 || maxTiles > (1u << 22) || maxPolys > (1u << 22) ||
        std::bit_width(std::bit_ceil(maxTiles) - 1) + std::bit_width(std::bit_ceil(maxPolys) - 1) > 22)
        return fail("the header asks for more tiles or polygons than polygon references address");
    if (tileCount > maxTiles)
        return fail("the header announces more tiles than the mesh has room for");
    // Both counts are at most 2^22 here, so the casts keep their value. The bit sum above works
    // like this: 100 tiles round up to 128 and take 7 bits, 1000 polygons round up to 1024 and
    // take 10, and 17 is within 22.
    params.maxTiles = static_cast<int>(maxTiles);
    params.maxPolys = static_cast<int>(maxPolys);
    info.tileWidth = params.tileWidth;

    std::vector<TileData> tiles;
    // Bounded, since tileCount has already been held to maxTiles. With the room reserved,
    // emplace_back below does not reallocate while `copy` is still a bare pointer.
    tiles.reserve(tileCount);
    for (uint32_t i = 0; i < tileCount; ++i) {
        uint32_t size = 0;
        if (!in.Get(size) || size > in.Left())
            return fail("tile " + std::to_string(i) + " runs past the end of the file");
        const auto* raw = reinterpret_cast<const unsigned char*>(in.Here());
        std::string problem = CheckTileData(raw, size, params.maxPolys);
        if (!problem.empty())
            return fail("tile " + std::to_string(i) + ": " + problem);
        // Must come from dtAlloc because TileData releases it with dtFree. The copy also frees the
        // mesh from the caller's buffer. On a later failure the vector frees the tiles gathered so
        // far.
        auto* copy = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        if (!copy)
            return fail("out of memory");
        std::memcpy(copy, raw, size);
        tiles.emplace_back(copy, static_cast<int>(size));
        // Accepts a last tile stored without its padding.
        in.Skip(Align4(size) <= in.Left() ? Align4(size) : size);
    }
    // Catches a tile count lower than the number of tiles actually stored.
    if (in.Left() != 0)
        return fail("bytes after the last tile");

    auto mesh = AssembleNavMesh(info, params, std::move(tiles), why);
    if (!mesh)
        return fail(why);
    return mesh;
}

} // namespace engine::nav
