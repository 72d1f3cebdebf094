#pragma once

#include "engine/core/World.h"

#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Builds objects from their JSON description (scene files and resources).
///
/// An object is {"name", "tag", "layer", "active", "transform": {"position", "rotation",
/// "scale"}, "components": [{"type", "enabled", "fields": {...}}], "children": [...]}.
/// Field values go through the type registry; references are paths from the root
/// ("Canvas/Panel/Next"). Every problem (unknown type, field or operation, broken path, wrongly
/// typed value) is one error line "FILE: OBJECT/PATH: what is wrong"; the rest still loads.
/// Layers and tags are written by name. Prefab instances are not objects of this form: Prefabs
/// replaces them before the document reaches the loader.
class SceneLoader {
public:
    /// Builds the roots of a scene file's "objects" into `scene`, dormant. Errors are appended.
    static void BuildScene(World& world, Scene& scene, const nlohmann::json& document,
                           const std::string& file, std::vector<std::string>& errors);
    /// Builds one object tree (a resource) into `scene`, dormant, and returns its root.
    static GameObject* BuildObject(World& world, Scene& scene, const nlohmann::json& spec,
                                   const std::string& file, std::vector<std::string>& errors,
                                   Transform* parent = nullptr);

    /// Lists and objects inside one another that ReadJson accepts; the game's own files use a dozen.
    static constexpr std::size_t k_MaxNesting = 100;
    /// Deepest nesting of lists and objects in JSON `text` (strings skipped), in one pass.
    static std::size_t NestingDepth(std::string_view text);

    /// Reads a JSON file strictly with a size cap; null with `error` set on failure. `text`, when
    /// given, receives the file's text (for line numbers in error lines).
    static std::shared_ptr<nlohmann::json> ReadJson(const std::filesystem::path& file, std::string& error,
                                                    std::string* text = nullptr);
};

} // namespace engine
