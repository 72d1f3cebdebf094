// Scene, prefab and object files: any text that parses as JSON has its prefab instances expanded
// (against the game's own prefabs) and is built into a scratch scene with the engine's component
// types, then unloaded again; shape errors become error lines, never a crash.
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/reflect/TypeInfo.h"
#include "engine/scene/Prefabs.h"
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
    static const engine::Prefabs prefabs(VELMORA_CONTENT_DIR);
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The game refuses deeper files before parsing them.
    if (engine::SceneLoader::NestingDepth(text) > engine::SceneLoader::k_MaxNesting)
        return 0;
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded())
        return 0;
    nlohmann::json object = document;
    std::vector<std::string> errors;
    if (document.is_object() && document.contains("objects") && document["objects"].is_array())
        prefabs.ExpandScene(document, "fuzz.scene.json", text, errors);
    prefabs.ExpandObject(object, "fuzz.prefab.json", text, errors);
    engine::World world;
    engine::Scene& scene = world.CreateScene("fuzz");
    engine::SceneLoader::BuildScene(world, scene, document, "fuzz.scene.json", errors);
    engine::Scene& single = world.CreateScene("fuzz object");
    engine::SceneLoader::BuildObject(world, single, object, "fuzz.json", errors);
    world.UnloadScene(single);
    world.UnloadScene(scene);
    return 0;
}
