#pragma once

#include <string>
#include <string_view>

namespace engine {

/// The names of layers and tags: the one table that scene files and code refer to by name.
/// Built-in layers: "Default", "TransparentFX", "Ignore Raycast", "Water", "UI" (below).
/// Built-in tags: "Untagged", "MainCamera". The game names its own at start-up,
/// before the first scene loads.
namespace names {

inline constexpr int k_LayerCount = 32;
inline constexpr int k_DefaultLayer = 0;       ///< "Default"
inline constexpr int k_TransparentFXLayer = 1; ///< "TransparentFX"
inline constexpr int k_IgnoreRaycastLayer = 2; ///< "Ignore Raycast": default queries skip it
inline constexpr int k_WaterLayer = 4;         ///< "Water"
inline constexpr int k_UILayer = 5;            ///< "UI"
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
