// Bakes the island's navigation mesh from the environment scene, at build time.
//
//   velmora-islandbake CONTENT_DIR OUTPUT.nav
//
// The scene is the one source of truth: the tool loads it headless, takes the walkable surface
// of its IslandTerrain and writes the baked mesh where the game looks for baked content. Exit 0
// on success, 1 with one error line otherwise.
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/runtime/Runtime.h"
#include "game/GameTypes.h"
#include "game/gameplay/IslandTerrain.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmora-islandbake CONTENT_DIR OUTPUT.nav\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    game::RegisterGameTypes();
    engine::RuntimeConfig config;
    config.contentDir = argv[1];
    config.dataDir = std::filesystem::temp_directory_path() / "velmora-islandbake";
    config.settings = {{"nav.load", "false"}};
    engine::Runtime runtime(config);
    if (!runtime.Init() || !runtime.GetSceneManager().LoadSceneNow("Environment"))
        return 1;
    auto* island = engine::FindObjectOfType<game::IslandTerrain>();
    if (!island) {
        engine::io::LogError("The Environment scene has no IslandTerrain to bake");
        return 1;
    }
    const game::IslandSurface surface = island->Triangles();
    std::vector<uint32_t> indices(surface.indices.begin(), surface.indices.end());
    engine::nav::NavBuildInput input;
    input.vertices = surface.vertices;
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
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    engine::io::LogInfo("Island navigation mesh: " + std::to_string(surface.indices.size() / 3) + " triangles, " +
                        std::to_string(report.tiles) + " tiles, " + std::to_string(seconds) + " s -> " + out.string());
    return 0;
}
