#pragma once

#include <string>
#include <string_view>

namespace engine {

/// The names of layers and tags: the one table that scene files and code refer to by name.
/// Built-in layers: 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI".
/// Built-in tags: "Untagged", "MainCamera". The game names its own at start-up,
/// before the first scene loads.
namespace names {

inline constexpr int k_LayerCount = 32;
/// The tag of the camera the game looks through.
inline constexpr const char* k_MainCameraTag = "MainCamera";

/// The layer called `name`, or -1 when no layer has that name.
int NameToLayer(std::string_view name);
/// The name of `layer`, or "" for an unnamed or out-of-range layer.
const std::string& LayerToName(int layer);
/// Names a layer; an empty name clears it. Out-of-range layers are ignored.
void SetLayerName(int layer, std::string name);

/// True when `tag` is a built-in tag or one the game has added.
bool IsTag(std::string_view tag);
/// Adds a tag scene files may use; adding it again changes nothing.
void AddTag(std::string tag);

} // namespace names

} // namespace engine
