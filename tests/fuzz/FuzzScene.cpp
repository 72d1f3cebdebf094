// Scene and object files: any text that parses as JSON is built into a scratch scene with the
// engine's component types and unloaded again; shape errors become error lines, never a crash.
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/reflect/TypeInfo.h"
#include "engine/scene/SceneLoader.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        engine::RegisterEngineTypes();
        engine::audio::RegisterAudioTypes();
        return true;
    }();
    (void)registered;
    const nlohmann::json document = nlohmann::json::parse(data, data + size, nullptr, false);
    if (document.is_discarded())
        return 0;
    engine::World world;
    std::vector<std::string> errors;
    engine::Scene& scene = world.CreateScene("fuzz");
    engine::SceneLoader::BuildScene(world, scene, document, "fuzz.scene.json", errors);
    engine::Scene& single = world.CreateScene("fuzz object");
    engine::SceneLoader::BuildObject(world, single, document, "fuzz.json", errors);
    world.UnloadScene(single);
    world.UnloadScene(scene);
    return 0;
}
