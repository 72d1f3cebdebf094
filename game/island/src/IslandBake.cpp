/*
 * Saves the last built island, with the plantings kept on it, to one binary file and loads it back
 * so that the island need not be generated again. Four process-wide stores hold the field, the
 * ground, the trees and the rocks; WriteIslandBake takes their contents through a Writer, and
 * ReadIslandBake refills them through a Reader. Both sides must name the same values in the same
 * order, since the payload carries no tags. TakeBakedIslandOnce is the guarded entry that tries
 * the file a single time per process, and its outcome stands from then on.
 */
#include "game/island/IslandBake.h"

#include "IslandBuilt.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/runtime/Runtime.h"
#include "game/core/GameSettings.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <type_traits>

namespace game::island {

namespace {

// File layout: "VELISLND", u32 format, u32 key length, key, u64 payload size, u64 payload checksum,
// then the payload. Numbers and structures are the host's own bytes; the key names the compiler,
// its settings and the byte order, so a file from another build is stale, not misread.
// Payload: the field (the settings asked for, then its values), the ground (settings, u32 chunks,
// k_GroundLevels meshes each), then the plantings of trees and those of rocks, each a u32 count
// followed by each planting's key, its placements and its cells. Mesh: u64 vertices, u64 indices, the
// vertices, the indices. Cell: centre, u64 triangles, full mesh, u32 levels, per level its distance, a u8
// (present) and its mesh.
constexpr char k_Magic[8] = {'V', 'E', 'L', 'I', 'S', 'L', 'N', 'D'};
// ReadIslandBake refuses any other number, so raise it whenever the order or the kind of the
// stored values changes.
constexpr uint32_t k_Format = 2;
// Bounds the key length read from the file before a string of that length is made. The three
// characters FullKey adds count toward it, which leaves 253 for the caller's key.
constexpr std::size_t k_MaxKey = 256;

// What goes in as its own bytes is plain numbers, four bytes each, with no padding between them.
static_assert(std::is_standard_layout_v<IslandSettings> && sizeof(IslandSettings) == 6 * 4);
// A member added to one of these structures breaks the build here, which is the moment to check
// its layout and raise k_Format. Padding would put undefined bytes into the file and into the
// checksum.
static_assert(sizeof(Vector2) == 2 * 4 && sizeof(bool) == 1);
static_assert(std::is_standard_layout_v<PlantingKey> && sizeof(PlantingKey) == 27 * 4);
static_assert(std::is_standard_layout_v<engine::render::Vertex> && sizeof(engine::render::Vertex) == 12 * 4);
static_assert(std::is_standard_layout_v<IslandFootprint> && sizeof(IslandFootprint) == 7 * 4);
static_assert(std::is_standard_layout_v<PlantedRocks::Blocker> && sizeof(PlantedRocks::Blocker) == 7 * 4);

/// Four interleaved FNV-1a lanes over 64-bit words: any changed byte changes it, and it keeps up
/// with reading tens of megabytes. Its value depends on how the bytes were split into pieces, so
/// the writer and the reader add the same pieces.
class Checksum {
public:
    // Whole blocks of 32 bytes feed one word to each lane; the remainder goes byte by byte into
    // lane 0. A piece of 40 bytes is one round of four words and then eight single bytes, whereas
    // the same bytes added as 8 and 32 would mix differently.
    void Add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 32 <= size; i += 32)
            for (int lane = 0; lane < 4; ++lane)
                Mix(lane, Word(bytes + i + 8 * static_cast<std::size_t>(lane)));
        for (; i < size; ++i)
            Mix(0, bytes[i]);
    }
    // Folds the lanes in order into a fresh value and leaves them untouched, so more pieces may be
    // added afterwards.
    uint64_t Value() const {
        uint64_t h = k_Basis;
        for (uint64_t lane : m_lanes)
            h = (h ^ lane) * k_Prime;
        return h;
    }

private:
    // Copied rather than read through a cast pointer, because a piece may start at an address that
    // is not aligned for 64-bit words.
    static uint64_t Word(const unsigned char* p) {
        uint64_t w = 0;
        std::memcpy(&w, p, 8);
        return w;
    }
    // Exclusive-or and multiplication by an odd number can both be undone modulo 2^64, so two
    // different lane states stay different when the same words follow.
    void Mix(int lane, uint64_t w) {
        m_lanes[static_cast<std::size_t>(lane)] = (m_lanes[static_cast<std::size_t>(lane)] ^ w) * k_Prime;
    }
    static constexpr uint64_t k_Prime = 0x100000001b3ull;
    static constexpr uint64_t k_Basis = 0xcbf29ce484222325ull;
    uint64_t m_lanes[4] = {k_Basis, k_Basis ^ 1u, k_Basis ^ 2u, k_Basis ^ 3u};
};

// The byte order is part of the key because numbers are stored as they lie in memory. A key "abc"
// becomes "abc/le" on a little-endian host.
std::string FullKey(std::string_view key) {
    return std::string(key) + (std::endian::native == std::endian::little ? "/le" : "/be");
}

// --- Writing -----------------------------------------------------------------------------------

/// Appends to the payload; each piece goes into the checksum as the reader will take it.
class Writer {
public:
    // Keeps the text and the checksum in step; bytes put into the string by way of Out() are not
    // summed.
    void Bytes(const void* data, std::size_t size) {
        m_out.append(static_cast<const char*>(data), size);
        m_sum.Add(data, size);
    }
    // Cannot report failure; the result exists so that IslandFieldBytes::Each can chain the same
    // calls with && for a Writer and a Reader.
    template <class T> bool Value(const T& value) {
        Bytes(&value, sizeof value);
        return true;
    }
    // The count and the elements are two separate pieces for the checksum, as in Reader::Array. An
    // empty vector is just a count of zero.
    template <class T> bool Array(const std::vector<T>& values) {
        Value<uint64_t>(values.size());
        Bytes(values.data(), values.size() * sizeof(T));
        return true;
    }
    // Both counts come before either array, so the reader can check them against the remaining
    // bytes before it allocates.
    void Mesh(const engine::render::Mesh& mesh) {
        Value<uint64_t>(mesh.Vertices().size());
        Value<uint64_t>(mesh.Indices().size());
        Bytes(mesh.Vertices().data(), mesh.Vertices().size() * sizeof(engine::render::Vertex));
        Bytes(mesh.Indices().data(), mesh.Indices().size() * sizeof(uint32_t));
    }
    void Cells(const std::vector<BakedCell>& cells) {
        Value<uint32_t>(static_cast<uint32_t>(cells.size()));
        for (const BakedCell& cell : cells) {
            Value(cell.centre);
            Value<uint64_t>(cell.triangles);
            // The full-detail mesh has no presence flag and must not be null; only the levels
            // below may lack one.
            Mesh(*cell.full);
            Value<uint32_t>(static_cast<uint32_t>(cell.levels.size()));
            for (const auto& [distance, mesh] : cell.levels) {
                Value(distance);
                Value<uint8_t>(mesh ? 1 : 0);
                if (mesh)
                    Mesh(*mesh);
            }
        }
    }
    std::string& Out() { return m_out; }
    uint64_t Sum() const { return m_sum.Value(); }

private:
    std::string m_out;
    Checksum m_sum;
};

// --- Reading -----------------------------------------------------------------------------------

/// Reads the payload forward from the file, straight into the arrays it fills; every count is
/// checked against the bytes left before anything is allocated for it, and every byte read goes
/// into the checksum.
class Reader {
public:
    Reader(std::FILE* file, uint64_t size) : m_file(file), m_left(size) {}
    // A failure sticks: after one short read or one request beyond the payload, later calls read
    // nothing and return false. Callers can therefore run on and ask Ok() once at the end. A size
    // of zero skips the read, as an empty vector may have no storage to point to.
    bool Bytes(void* data, std::size_t size) {
        if (!m_ok || size > m_left || (size && std::fread(data, 1, size, m_file) != size))
            return m_ok = false;
        m_left -= size;
        m_sum.Add(data, size);
        return true;
    }
    template <class T> bool Value(T& value) { return Bytes(&value, sizeof value); }
    template <class T> bool Array(std::vector<T>& values) {
        uint64_t count = 0;
        if (!Value(count) || !Fits(count, sizeof(T)))
            return false;
        values.resize(static_cast<std::size_t>(count));
        return Bytes(values.data(), values.size() * sizeof(T));
    }
    // Gives null when the counts or the data do not hold up. A mesh with zero vertices and zero
    // indices is still a valid result and not null.
    MeshPtr Mesh() {
        uint64_t vertexCount = 0, indexCount = 0;
        if (!Value(vertexCount) || !Value(indexCount) || !Fits(vertexCount, sizeof(engine::render::Vertex)) ||
            !Fits(indexCount, sizeof(uint32_t)) || indexCount % 3 != 0)
            return nullptr;
        std::vector<engine::render::Vertex> vertices(static_cast<std::size_t>(vertexCount));
        std::vector<uint32_t> indices(static_cast<std::size_t>(indexCount));
        if (!Bytes(vertices.data(), vertices.size() * sizeof(engine::render::Vertex)) ||
            !Bytes(indices.data(), indices.size() * sizeof(uint32_t)))
            return nullptr;
        // The checksum is compared only after the whole payload has been read, so indices are
        // checked here, before a Mesh is made from them.
        for (const uint32_t index : indices)
            if (index >= vertexCount) {
                m_ok = false;
                return nullptr;
            }
        return std::make_shared<const engine::render::Mesh>(std::move(vertices), std::move(indices));
    }
    bool Cells(std::vector<BakedCell>& cells) {
        // Each cell holds at least its centre, so this is a loose upper bound on the count; it
        // keeps a damaged number from causing a huge allocation. The levels are bounded in the
        // same way by their distance.
        uint32_t count = 0;
        if (!Value(count) || !Fits(count, sizeof(Vector3)))
            return false;
        cells.resize(count);
        for (BakedCell& cell : cells) {
            uint64_t triangles = 0;
            uint32_t levels = 0;
            if (!Value(cell.centre) || !Value(triangles) || !(cell.full = Mesh()) || !Value(levels) ||
                !Fits(levels, sizeof(float)))
                return false;
            cell.triangles = static_cast<std::size_t>(triangles);
            cell.levels.resize(levels);
            for (auto& [distance, mesh] : cell.levels) {
                uint8_t present = 0;
                // An absent mesh leaves the pointer null, which marks a level that leaves the cell
                // out; a mesh marked present that fails to load ends the read.
                if (!Value(distance) || !Value(present) || (present && !(mesh = Mesh())))
                    return false;
            }
        }
        return true;
    }
    bool Ok() const { return m_ok; }
    uint64_t Left() const { return m_left; }
    uint64_t Sum() const { return m_sum.Value(); }

private:
    // Divides instead of multiplying, since count times size could overflow for a damaged count.
    // With 100 bytes left and elements of 48, the limit is 2 and a count of 3 marks the reader as
    // failed.
    bool Fits(uint64_t count, std::size_t size) {
        if (count > m_left / size)
            m_ok = false;
        return m_ok;
    }
    std::FILE* m_file;
    // Payload bytes not yet read; it has to reach exactly zero for the file to be accepted.
    uint64_t m_left;
    Checksum m_sum;
    bool m_ok = true;
};

// Lets a unique_ptr own the file, so each early return of ReadIslandBake closes it.
struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

} // namespace game::island

namespace game {

/// The field's own values, in the order they are declared.
struct IslandFieldBytes {
    // One list serves both directions: `io` is a Writer with a const field or a Reader with one to
    // fill. The order here is the order in the file, so moving or adding a value needs a new
    // k_Format. The chain stops at the first value that fails.
    template <class Stream, class Field> static bool Each(Stream& io, Field& f) {
        return io.Value(f.m_settings) && io.Value(f.m_columns) && io.Value(f.m_rows) && io.Value(f.m_cell) &&
               io.Value(f.m_origin) && io.Array(f.m_heights) && io.Value(f.m_hasLake) &&
               io.Value(f.m_lakeCenter) && io.Value(f.m_lakeRadius) && io.Value(f.m_lakeLevel) &&
               io.Value(f.m_villageCenter) && io.Value(f.m_harbourDir) && io.Value(f.m_villageRadius) &&
               io.Value(f.m_villageHeight) && io.Value(f.m_quayDistance) && io.Value(f.m_peak) &&
               io.Value(f.m_maxHeight) && io.Value(f.m_dryMin) && io.Value(f.m_dryMax);
    }
    template <class Stream> static std::shared_ptr<const IslandField> Read(Stream& in) {
        std::shared_ptr<IslandField> f(new IslandField());
        // Heights are found by column and row, so their number must match the grid: 257 by 257
        // needs 66049. Testing for less than 2 first also rules out negative sizes before the
        // casts to an unsigned type.
        if (!Each(in, *f) || f->m_columns < 2 || f->m_rows < 2 ||
            f->m_heights.size() !=
                static_cast<std::size_t>(f->m_columns) * static_cast<std::size_t>(f->m_rows))
            return nullptr;
        return f;
    }
};

} // namespace game

namespace game::island {

// A static inside a function is made on first use, which is thread-safe and does not depend on the
// order in which other globals are initialised. The three stores below work alike.
LastBuilt<IslandSettings, std::shared_ptr<const IslandField>>& BuiltField() {
    static LastBuilt<IslandSettings, std::shared_ptr<const IslandField>> built;
    return built;
}

LastBuilt<IslandSettings, GroundChunks>& BuiltGround() {
    static LastBuilt<IslandSettings, GroundChunks> built;
    return built;
}

LastBuilt<PlantingKey, PlantedTrees>& BuiltTrees() {
    static LastBuilt<PlantingKey, PlantedTrees> built;
    return built;
}

LastBuilt<PlantingKey, PlantedRocks>& BuiltRocks() {
    static LastBuilt<PlantingKey, PlantedRocks> built;
    return built;
}

// Needs a field and a ground to have been built first; plantings may be absent and are then
// written as counts of zero. `error` may be null. The file is read back only if `key` equals what
// IslandBakeKey() gives in the reading process.
bool WriteIslandBake(const std::filesystem::path& file, std::string* error, std::string_view key) {
    const auto fields = BuiltField().Kept();
    const auto grounds = BuiltGround().Kept();
    if (fields.empty() || grounds.empty()) {
        if (error)
            *error = "no island has been built";
        return false;
    }
    // One island (the last built); every planting kept on it.
    const auto& field = fields.back();
    const auto& ground = grounds.back();
    Writer payload;
    // These are the settings the field is stored under; the field's own settings follow as the
    // first value of Each. The reader takes both.
    payload.Value(field.first);
    IslandFieldBytes::Each(payload, *field.second);
    payload.Value(ground.first);
    // Only the number of chunks is stored, not the number of levels in each. A change to that
    // fixed number therefore needs a new k_Format, or old files would be read out of step. Each
    // mesh here must be non-null.
    payload.Value<uint32_t>(static_cast<uint32_t>(ground.second.size()));
    for (const auto& levels : ground.second)
        for (const MeshPtr& mesh : levels)
            payload.Mesh(*mesh);
    const auto trees = BuiltTrees().Kept();
    payload.Value<uint32_t>(static_cast<uint32_t>(trees.size()));
    for (const auto& [plantingKey, planted] : trees) {
        payload.Value(plantingKey);
        payload.Array(planted.trees);
        payload.Cells(planted.cells);
    }
    const auto rocks = BuiltRocks().Kept();
    payload.Value<uint32_t>(static_cast<uint32_t>(rocks.size()));
    for (const auto& [plantingKey, planted] : rocks) {
        payload.Value(plantingKey);
        payload.Array(planted.rocks);
        payload.Array(planted.blockers);
        payload.Cells(planted.cells);
    }
    const std::string fullKey = FullKey(key);
    // The header goes into a second Writer because the payload's size and checksum are known only
    // once the payload is complete.
    Writer out;
    out.Bytes(k_Magic, sizeof k_Magic);
    out.Value(k_Format);
    out.Value<uint32_t>(static_cast<uint32_t>(fullKey.size()));
    out.Bytes(fullKey.data(), fullKey.size());
    out.Value<uint64_t>(payload.Out().size());
    out.Value<uint64_t>(payload.Sum());
    // Appended directly, since the payload was already summed piece by piece while it was written.
    out.Out() += payload.Out();
    return engine::io::WriteFileAtomic(file, std::string_view(out.Out()), error);
}

// Checks the header, then the payload, and touches the stores only when everything has passed, so
// a refused file leaves them as they were. On failure `problem`, if given, receives the end of a
// sentence that starts with the file's name.
bool ReadIslandBake(const std::filesystem::path& file, std::string* problem) {
    auto fail = [&](const std::string& why) {
        if (problem)
            *problem = why;
        return false;
    };
    std::error_code ec;
    const uint64_t fileSize = std::filesystem::file_size(file, ec);
    if (ec)
        return fail("cannot be read");
    std::unique_ptr<std::FILE, CloseFile> f(std::fopen(file.string().c_str(), "rb"));
    if (!f)
        return fail("cannot be read");
    char magic[sizeof k_Magic];
    uint32_t format = 0, keySize = 0;
    // Each value is tested before the next is read, so the key length is trusted only in a file
    // with the right mark and format.
    if (std::fread(magic, 1, sizeof magic, f.get()) != sizeof magic ||
        std::memcmp(magic, k_Magic, sizeof magic) != 0 ||
        std::fread(&format, sizeof format, 1, f.get()) != 1 || format != k_Format ||
        std::fread(&keySize, sizeof keySize, 1, f.get()) != 1 || keySize > k_MaxKey)
        return fail("is not a baked island of this format");
    std::string key(keySize, '\0');
    uint64_t payloadSize = 0, checksum = 0;
    if (std::fread(key.data(), 1, keySize, f.get()) != keySize ||
        std::fread(&payloadSize, sizeof payloadSize, 1, f.get()) != 1 ||
        std::fread(&checksum, sizeof checksum, 1, f.get()) != 1)
        return fail("is cut short");
    // Compared before any of the payload is interpreted, because its raw structures mean something
    // only to a build that lays them out alike.
    if (key != FullKey(IslandBakeKey()))
        return fail("was baked by other code or build settings");
    // The last 16 bytes are the payload size and checksum, which makes 32 plus the key: a key of
    // 20 characters gives 52. Once the size matches, the count of bytes left in the Reader is
    // backed by real bytes, so its limits on allocation hold.
    const uint64_t header = sizeof k_Magic + sizeof format + sizeof keySize + keySize + 16;
    if (fileSize != header + payloadSize)
        return fail("is " + std::to_string(fileSize) + " bytes, not the " +
                    std::to_string(header + payloadSize) + " it says");

    // The sections below must be read in the order they were written. They do not return on
    // failure; the single test after them decides.
    Reader in(f.get(), payloadSize);
    IslandSettings fieldSettings;
    std::shared_ptr<const IslandField> field;
    if (in.Value(fieldSettings))
        field = IslandFieldBytes::Read(in);
    IslandSettings settings;
    uint32_t chunkCount = 0;
    GroundChunks ground;
    // Even an empty mesh takes bytes, so there cannot be more chunks than bytes left.
    if (in.Value(settings) && in.Value(chunkCount) && chunkCount <= in.Left()) {
        ground.resize(chunkCount);
        for (auto& levels : ground)
            for (MeshPtr& mesh : levels)
                if (in.Ok())
                    mesh = in.Mesh();
    }
    std::vector<std::pair<PlantingKey, PlantedTrees>> trees;
    std::vector<std::pair<PlantingKey, PlantedRocks>> rocks;
    uint32_t count = 0;
    // Every planting begins with its key of 108 bytes, so 1080 bytes left allow at most 10 of
    // them.
    if (in.Value(count) && count <= in.Left() / sizeof(PlantingKey)) {
        trees.resize(count);
        // The result is dropped on purpose: a failed read is remembered by the reader and caught
        // by the test below.
        for (auto& [plantingKey, planted] : trees)
            (void)(in.Value(plantingKey) && in.Array(planted.trees) && in.Cells(planted.cells));
    }
    if (in.Value(count) && count <= in.Left() / sizeof(PlantingKey)) {
        rocks.resize(count);
        for (auto& [plantingKey, planted] : rocks)
            (void)(in.Value(plantingKey) && in.Array(planted.rocks) && in.Array(planted.blockers) &&
                   in.Cells(planted.cells));
    }
    // Leftover bytes are refused as well as failed reads, since they mean that the counts did not
    // describe the payload. The checksum can be compared only here, after the last byte has gone
    // into it.
    if (!field || !in.Ok() || in.Left() != 0 || in.Sum() != checksum)
        return fail("is damaged (its contents do not match its checksum)");
    // All four stores are filled from the same file, so the ground and the plantings belong to the
    // field they were built on.
    BuiltField().KeepBaked({{fieldSettings, std::move(field)}});
    BuiltGround().KeepBaked({{settings, std::move(ground)}});
    BuiltTrees().KeepBaked(std::move(trees));
    BuiltRocks().KeepBaked(std::move(rocks));
    return true;
}

void HoldBuiltIsland() {
    BuiltField().Hold();
    BuiltGround().Hold();
    BuiltTrees().Hold();
    BuiltRocks().Hold();
}

// Leaves the flags of TakeBakedIslandOnce alone: a later call there repeats its first answer and
// does not read the file again.
void ForgetBuiltIsland() {
    BuiltField().Forget();
    BuiltGround().Forget();
    BuiltTrees().Forget();
    BuiltRocks().Forget();
}

namespace {
// Guards the three variables below. It is not recursive, so nothing that runs while
// TakeBakedIslandOnce holds it may call NoteNotBaked.
std::mutex g_bakeGuard;
bool g_bakeTried = false;
bool g_bakeTaken = false;
// The kinds already reported, so that each is logged once per process however many scenes ask.
std::set<std::string> g_notBaked;
} // namespace

// The lock is held while the file is read, so a second caller waits and then finds the stores
// filled instead of starting to build.
bool TakeBakedIslandOnce() {
    const std::lock_guard<std::mutex> lock(g_bakeGuard);
    if (g_bakeTried)
        return g_bakeTaken;
    // Set before the early returns, so being switched off or having no runtime yet also counts as
    // the one try. The first call should therefore come once the runtime and its baked-content
    // folder are set up.
    g_bakeTried = true;
    // The bake tool makes the file from what it builds; it has none to read yet.
    if (!GameSettings::Bool("island.bake", true))
        return false;
    const engine::Runtime* runtime = engine::Runtime::CurrentOrNull();
    if (!runtime || runtime->Config().bakedDir.empty())
        return false;
    const std::filesystem::path file = runtime->Config().bakedDir / k_IslandBakeFile;
    std::string problem;
    g_bakeTaken = ReadIslandBake(file, &problem);
    if (!g_bakeTaken)
        engine::io::LogInfo("The baked island " + file.string() + " " + problem +
                            "; building the island instead");
    return g_bakeTaken;
}

void NoteNotBaked(const char* what) {
    const std::lock_guard<std::mutex> lock(g_bakeGuard);
    // The order of the test matters: without a loaded bake nothing is inserted, so a kind is not
    // used up before there is something to report.
    if (g_bakeTaken && g_notBaked.insert(what).second)
        engine::io::LogInfo(std::string("The baked island holds other ") + what +
                            " than this scene's; building them");
}

} // namespace game::island
