// Bakes the island's navigation mesh and its meshes from the environment scene, at build time.
//
//   velmora-islandbake CONTENT_DIR OUTPUT.nav OUTPUT.bake
//
// The scene is the one source of truth: the tool loads it (after the title screen, which plants
// a forest of its own on the same island) headless, building the island as a run
// without a bake does, takes the walkable surface of its IslandTerrain and writes the baked mesh
// and what the load built of the ground, trees and rocks where the game looks for baked content.
// Exit 0 on success, 1 with one error line otherwise.
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/physics/Collider.h"
#include "engine/runtime/Runtime.h"
#include "game/GameTypes.h"
#include "game/core/Layers.h"
#include "game/island/IslandBake.h"
#include "game/island/IslandTerrain.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

/// Appends the top and the four sides of every box collider on the props layer; returns how many.
size_t AddPropBoxes(std::vector<engine::math::Vector3>& vertices, std::vector<uint32_t>& indices) {
    size_t count = 0;
    for (engine::BoxCollider* box : engine::World::Current().FindObjectsOfType<engine::BoxCollider>()) {
        if (box->GetGameObject().Layer() != game::layers::k_Props || box->IsTrigger())
            continue;
        const engine::Transform& t = box->GetTransform();
        const engine::math::Vector3 h = box->Size() * 0.5f;
        const engine::math::Vector3 c = box->Center();
        const auto base = static_cast<uint32_t>(vertices.size());
        for (int i = 0; i < 8; ++i)
            vertices.push_back(t.TransformPoint(
                c + engine::math::Vector3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z)));
        // Corners: bit 0 = +x, bit 1 = +y, bit 2 = +z. Each face is wound clockwise seen from
        // outside (the engine's front face); the bottom is left out, it stands on the ground.
        static constexpr uint32_t k_Faces[5][4] = {
            {2, 6, 7, 3}, // top
            {0, 2, 3, 1}, // -z
            {5, 7, 6, 4}, // +z
            {4, 6, 2, 0}, // -x
            {1, 3, 7, 5}, // +x
        };
        for (const auto& f : k_Faces)
            for (const uint32_t i : {f[0], f[1], f[2], f[0], f[2], f[3]})
                indices.push_back(base + i);
        ++count;
    }
    return count;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: velmora-islandbake CONTENT_DIR OUTPUT.nav OUTPUT.bake\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    engine::RuntimeConfig config;
    config.contentDir = argv[1];
    config.dataDir = std::filesystem::temp_directory_path() / "velmora-islandbake";
    config.settings = {{"nav.load", "false"}, {"island.bake", "false"}};
    game::InstallGameServices(config);
    engine::Runtime runtime(config);
    game::RegisterGameTypes();
    // The title screen plants its own forest on the same island: the bake keeps both plantings,
    // so a run that goes from the menu to a level and back reads each of them.
    if (!runtime.Init() || !runtime.GetSceneManager().LoadSceneNow("MainMenu"))
        return 1;
    game::island::HoldBuiltIsland();
    if (!runtime.GetSceneManager().LoadSceneNow("Environment"))
        return 1;
    auto* island = engine::FindObjectOfType<game::IslandTerrain>();
    if (!island) {
        engine::io::LogError("The Environment scene has no IslandTerrain to bake");
        return 1;
    }
    const game::IslandSurface surface = island->Triangles();
    std::vector<engine::math::Vector3> vertices = surface.vertices;
    std::vector<uint32_t> indices(surface.indices.begin(), surface.indices.end());
    // Houses, the well and big rocks stand in the way: their boxes go into the bake as solids,
    // so routes lead round them.
    const size_t props = AddPropBoxes(vertices, indices);
    engine::nav::NavBuildInput input;
    input.vertices = vertices;
    input.indices = indices;
    // A dragon-sized agent; half-metre cells keep the bake to seconds on small machines while
    // routes stay well within the ground probe's tolerance.
    engine::nav::NavBuildSettings settings;
    settings.agentRadius = 0.6f;
    settings.agentHeight = 1.6f;
    settings.agentMaxClimb = 0.5f;
    settings.agentMaxSlope = 40.0f;
    settings.cellSize = 0.5f;
    settings.cellHeight = 0.25f;
    std::string error;
    engine::nav::NavBuildReport report;
    auto mesh = engine::nav::NavMeshBuilder::Build(input, settings, &error, &report);
    if (!mesh) {
        engine::io::LogError("Baking the island's navigation mesh failed: " + error);
        return 1;
    }
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out.parent_path());
    if (!mesh->Save(out, &error)) {
        engine::io::LogError("Writing " + out.string() + " failed: " + error);
        return 1;
    }
    const std::filesystem::path bake = argv[3];
    if (!game::island::WriteIslandBake(bake, &error)) {
        engine::io::LogError("Writing " + bake.string() + " failed: " + error);
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    engine::io::LogInfo("Island navigation mesh: " + std::to_string(surface.indices.size() / 3) +
                        " triangles, " + std::to_string(report.tiles) + " tiles, " + std::to_string(props) +
                        " props, " + std::to_string(seconds) + " s -> " + out.string() + ", " +
                        bake.string());
    return 0;
}
