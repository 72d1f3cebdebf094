// The baked island: a bake read back draws the very meshes building gives, and a bake that cannot
// be trusted is refused, the island then built as without it.
#include "GameRuntime.h"
#include "TempFolder.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneManager.h"
#include "game/island/IslandBake.h"
#include "game/island/IslandDecor.h"
#include "game/island/IslandTerrain.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>

namespace {

// FNV-1a over raw bytes. Passing an earlier result as h carries the hash on, so several buffers
// can share one value.
uint64_t Hash(const void* data, std::size_t size, uint64_t h = 0xcbf29ce484222325ull) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * 0x100000001b3ull;
    return h;
}

// The vertex hash seeds the index hash, so a change in either buffer shows. Bits are compared, not
// values within a tolerance. No mesh gives 0, while an empty one gives the bare seed.
uint64_t MeshHash(const engine::render::MeshPtr& mesh) {
    if (!mesh)
        return 0;
    const uint64_t h =
        Hash(mesh->Vertices().data(), mesh->Vertices().size() * sizeof(engine::render::Vertex));
    return Hash(mesh->Indices().data(), mesh->Indices().size() * sizeof(uint32_t), h);
}

// Recurses to the root, so names read from the top down, as in "Lake/Surface". Siblings of the
// same name share a path.
std::string PathOf(const engine::Transform& t) {
    return t.Parent() ? PathOf(*t.Parent()) + "/" + t.GetGameObject().GetName() : t.GetGameObject().GetName();
}

/// What the loaded island draws and stands on: every renderer's meshes at each level (by path),
/// the trees, the rocks and their colliders, the ground's heights.
struct Island {
    // Under each path: the mesh's hash, then a distance and a hash for each level of detail.
    // Renderers sharing a path append to one list, so their order counts too.
    std::map<std::string, std::vector<uint64_t>> meshes;
    std::vector<float> trees, rocks, heights;
    size_t colliders = 0, treeTriangles = 0, rockTriangles = 0, groundTriangles = 0;
    bool takenIn = false;
    // Compares takenIn as well, which tells how the island was made rather than how it looks.
    friend bool operator==(const Island&, const Island&) = default;
};

// Returns hashes and copied numbers, not pointers, because the runtime and its world end with this
// function. If the scene or a part is missing, the lists not yet filled stay empty.
Island LoadIsland() {
    engine::RuntimeConfig config;
    config.settings = {{"island.bake", "false"}};
    test::GameRuntime rt{VELMORA_CONTENT, config};
    Island out;
    if (!rt->GetSceneManager().LoadSceneNow("Environment"))
        return out;
    for (auto* r : engine::FindObjectsOfType<engine::render::MeshRenderer>()) {
        std::vector<uint64_t>& m = out.meshes[PathOf(r->GetTransform())];
        m.push_back(MeshHash(r->GetMesh()));
        for (const auto& lod : r->Lods()) {
            m.push_back(static_cast<uint64_t>(lod.distance));
            m.push_back(MeshHash(lod.mesh));
        }
    }
    auto* forest = engine::FindObjectOfType<game::IslandForest>();
    auto* rocks = engine::FindObjectOfType<game::IslandRocks>();
    auto* terrain = engine::FindObjectOfType<game::IslandTerrain>();
    if (!forest || !rocks || !terrain)
        return out;
    for (const auto& p : forest->TreePositions())
        out.trees.insert(out.trees.end(), {p.x, p.y, p.z});
    for (const auto& r : rocks->Rocks())
        out.rocks.insert(out.rocks.end(), {r.position.x, r.position.z, r.size.y, r.yaw});
    // Thirteen samples, x from -900 to 900, along a slanted line: x = 900 gives z = 333.
    for (float x = -900.0f; x <= 900.0f; x += 150.0f)
        out.heights.push_back(terrain->SampleHeight(x, x * 0.37f));
    out.colliders = engine::FindObjectsOfType<engine::BoxCollider>().size();
    out.treeTriangles = forest->TriangleCount();
    out.rockTriangles = rocks->TriangleCount();
    out.groundTriangles = terrain->RenderedTriangleCount();
    out.takenIn = terrain->TookIn(*forest) && terrain->TookIn(*rocks);
    return out;
}

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before
// anyone reads it.
void Put(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(IslandBake, ReadBackDrawsWhatBuildingDrawsAndAnUntrustedBakeIsRefusedAndBuilt) {
    test::TempFolder folder;
    const auto good = folder.Path() / "good.bake";
    game::island::ForgetBuiltIsland();
    const Island built = LoadIsland();
    ASSERT_FALSE(built.meshes.empty());
    ASSERT_FALSE(built.trees.empty());
    ASSERT_FALSE(built.rocks.empty());
    EXPECT_FALSE(built.takenIn) << "a first build merges trees and rocks in turn";
    std::string error;
    // The writer is handed no island, so this comes after the load and before anything is
    // forgotten.
    ASSERT_TRUE(game::island::WriteIslandBake(good, &error)) << error;
    const std::string bytes = Bytes(good);
    ASSERT_GT(bytes.size(), 1000u);

    // For a refused bake, problem is a piece of text that the reported reason must contain.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* problem; // empty: read
    };
    const Case cases[] = {
        {"fresh", [&](const auto& f) { Put(f, bytes); }, ""},
        {"stale key",
         [&](const auto& f) { ASSERT_TRUE(game::island::WriteIslandBake(f, &error, "another build")); },
         "other code"},
        {"truncated", [&](const auto& f) { Put(f, bytes.substr(0, bytes.size() - 1)); }, "bytes, not the"},
        {"one byte longer", [&](const auto& f) { Put(f, bytes + '\0'); }, "bytes, not the"},
        {"flipped byte in a mesh",
         [&](const auto& f) {
             std::string b = bytes;
             // XOR with a set bit changes the byte whatever it held, and the length stays right,
             // so the length cannot be what gives it away.
             b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x10);
             Put(f, b);
         },
         "damaged"},
        {"flipped byte in the last index",
         [&](const auto& f) {
             std::string b = bytes;
             // In a little-endian 32-bit index ending the file, this is the third byte, so the
             // index moves by 65536.
             b[b.size() - 2] = static_cast<char>(b[b.size() - 2] ^ 0x01);
             Put(f, b);
         },
         "damaged"},
        {"first mesh's vertex count far beyond the file",
         [&](const auto& f) {
             // Header: magic, format, key length, key, payload size, checksum. Payload: the asked
             // settings, the field (settings, columns, rows, cell, origin, heights, 73 bytes of
             // places), the ground's settings and chunk count, then the first mesh's vertex count.
             uint32_t keySize = 0;
             uint64_t heights = 0;
             std::memcpy(&keySize, bytes.data() + 12, 4);
             const std::size_t payload = 16 + keySize + 16;
             std::memcpy(&heights, bytes.data() + payload + 72, 8);
             // With a 20-byte key the payload starts at 52 and the number of heights at 124; 1000
             // heights would put the vertex count at 52 + 80 + 4000 + 73 + 28 = 4233. Any change
             // to the bake's layout before the first mesh must be followed here.
             const std::size_t count = payload + 80 + heights * 4 + 73 + 28;
             std::string b = bytes;
             // The top byte of a little-endian 64-bit count: 0x40 there adds 2^62 vertices.
             b[count + 7] = 0x40;
             Put(f, b);
         },
         "damaged"},
        {"missing", [&](const auto& f) { std::filesystem::remove(f); }, "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder.Path() / "island.bake";
        // Runs before the island is forgotten, since the stale key case writes a bake anew. Every
        // case uses the same path, so each replaces the file of the one before.
        c.make(file);
        game::island::ForgetBuiltIsland();
        std::string problem;
        const bool read = game::island::ReadIslandBake(file, &problem);
        EXPECT_EQ(read, std::strlen(c.problem) == 0) << problem;
        if (!read) {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
        const Island loaded = LoadIsland();
        // Read, the trees and rocks go into the ground in one merge per chunk; refused, built.
        EXPECT_EQ(loaded.takenIn, read);
        Island same = loaded;
        // Levelled before comparing: the first build merged in turn, so a bake that was read
        // differs from it here by design.
        same.takenIn = built.takenIn;
        EXPECT_TRUE(same == built);
        // Already part of the comparison above, but on a failure this one can print the paths and
        // hashes.
        EXPECT_EQ(loaded.meshes, built.meshes);
    }
    game::island::ForgetBuiltIsland();
}

// ctest runs each test in a process of its own: this one is the process's first island load.
TEST(IslandBake, AMissingBakeIsLookedForAndSaidOncePerProcessHoweverManyLoads) {
    engine::io::LogCapture log;
    test::TempFolder empty;
    // Forgotten once ahead of both loads, not between them, as the message is counted over the
    // pair.
    game::island::ForgetBuiltIsland();
    for (int load = 0; load < 2; ++load) {
        engine::RuntimeConfig config;
        config.bakedDir = empty.Path();
        test::GameRuntime rt{VELMORA_CONTENT, config};
        ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Environment"));
    }
    size_t said = 0;
    // Each matching line adds 1; rfind from position 0 matches only at the start of the line.
    for (const std::string& line : log.Texts())
        said += line.rfind("The baked island ", 0) == 0 && line.find("cannot be read") != std::string::npos;
    EXPECT_EQ(said, 1u);
    game::island::ForgetBuiltIsland();
}

} // namespace
