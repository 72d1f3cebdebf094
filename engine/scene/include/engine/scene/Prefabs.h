#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace engine {

/// Prefab instances in scene files. A prefab is an object tree in
/// `content/prefabs/NAME.prefab.json`; an object written as
/// {"prefab": "NAME", "name", "tag", "layer", "active", "transform",
///  "overrides": {"Child/Path": {"Component.field": value, "active": false}}}
/// stands for a copy of that tree: the instance's name, tag, layer and active flag replace the
/// root's, its transform keys replace the root's, and each override sets one field of the first
/// component of that type on the object at the path below the root ("" is the root itself).
/// Prefabs may instance other prefabs. A prefab that instances itself (directly or through
/// others), an unknown prefab and an override that names no object, component or field are
/// error lines "FILE:LINE: OBJECT/PATH: what is wrong"; the instance then stays an empty
/// object of its name so the rest still loads. So do instances nested deeper than
/// k_MaxInstanceDepth and, with one error line for the file, every instance once its expansion
/// holds more than k_MaxExpandedObjects objects.
class Prefabs {
public:
    /// Prefab instances inside one another that are expanded; the game's own use a few.
    static constexpr std::size_t k_MaxInstanceDepth = 32;
    /// Objects one file may expand to, counting every object of every instance.
    static constexpr std::size_t k_MaxExpandedObjects = 100000;

    explicit Prefabs(std::filesystem::path contentDir);

    /// Replaces the instances among a scene file's "objects" and their children. `text` is the
    /// file's text, for line numbers.
    void ExpandScene(nlohmann::json& document, const std::string& file, const std::string& text,
                     std::vector<std::string>& errors) const;
    /// Replaces the instances in one object tree (a resource or a prefab file).
    void ExpandObject(nlohmann::json& spec, const std::string& file, const std::string& text,
                      std::vector<std::string>& errors) const;

    /// The prefab file of `name`.
    std::filesystem::path PrefabPath(const std::string& name) const;

private:
    struct Source;
    struct Expansion;
    void Expand(nlohmann::json& spec, const Source& source, std::vector<std::string>& pointer,
                const std::string& parentPath, Expansion& expansion, std::vector<std::string>& errors) const;
    void Instance(nlohmann::json& spec, const Source& source, std::vector<std::string>& pointer,
                  const std::string& path, Expansion& expansion, std::vector<std::string>& errors) const;

    std::filesystem::path m_contentDir;
};

/// The line (from 1) where the value at `pointer` (object keys and array indices, unescaped)
/// starts in the JSON `text`; 0 when the text has no such value.
int LineOf(const std::string& text, const std::vector<std::string>& pointer);

} // namespace engine
