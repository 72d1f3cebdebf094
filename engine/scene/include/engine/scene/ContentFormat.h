#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace engine {

/// The one canonical text of a content file (scenes, prefabs, resources, animator controllers,
/// timelines): two-space indents; keys in a fixed order (name, type, tag, layer, active, enabled,
/// prefab, transform, position, rotation, scale, overrides, fields, components, children,
/// objects), the rest alphabetical; a value on one line when that line fits in 100 columns,
/// except lists of two or more objects and objects with children, which always take one line per
/// element; numbers in their shortest form that reads back the same; a final newline.
std::string CanonicalJson(const nlohmann::json& value);

/// The content files the formatter owns, sorted: scenes/*.scene.json, prefabs/*.prefab.json,
/// resources/*.json, animators/*.controller.json and timelines/*.timeline.json.
std::vector<std::filesystem::path> FormattedContentFiles(const std::filesystem::path& contentDir);

/// Rewrites every content file of `contentDir` that is not in its canonical text, through a
/// temporary file, and lists it in `changed`; with `checkOnly` it rewrites nothing and returns one
/// error line per such file. Files that cannot be read or written are error lines too.
std::vector<std::string> FormatContent(const std::filesystem::path& contentDir, bool checkOnly,
                                       std::vector<std::string>* changed = nullptr);

} // namespace engine
