/*
 * Holds the layer names in a fixed array and the tags in a growing list, each a function-local
 * static built on first use, whatever the order of static initialisation elsewhere.
 */
#include "engine/core/Layers.h"

#include <algorithm>
#include <array>
#include <vector>

namespace engine::names {

namespace {
std::array<std::string, k_LayerCount>& Layers() {
    static std::array<std::string, k_LayerCount> names = [] {
        std::array<std::string, k_LayerCount> n;
        n[k_DefaultLayer] = "Default";
        n[k_TransparentFXLayer] = "TransparentFX";
        n[k_IgnoreRaycastLayer] = "Ignore Raycast";
        n[k_WaterLayer] = "Water";
        n[k_UILayer] = "UI";
        return n;
    }();
    return names;
}

std::vector<std::string>& Tags() {
    static std::vector<std::string> tags{"Untagged", k_MainCameraTag};
    return tags;
}
} // namespace

int NameToLayer(std::string_view name) {
    if (name.empty())
        return -1;
    // A linear scan from index 0, so if two layers share a name the lower index is returned.
    const auto& names = Layers();
    for (int i = 0; i < k_LayerCount; ++i)
        if (names[static_cast<size_t>(i)] == name)
            return i;
    return -1;
}

const std::string& LayerToName(int layer) {
    // The function returns a reference, so the answer for an out-of-range layer needs storage that
    // outlives the call.
    static const std::string none;
    if (layer < 0 || layer >= k_LayerCount)
        return none;
    return Layers()[static_cast<size_t>(layer)];
}

void SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= k_LayerCount)
        return;
    Layers()[static_cast<size_t>(layer)] = std::move(name);
}

bool IsTag(std::string_view tag) {
    const auto& tags = Tags();
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

void AddTag(std::string tag) {
    // Empty and already known tags are dropped, which keeps the list free of duplicates.
    if (!tag.empty() && !IsTag(tag))
        Tags().push_back(std::move(tag));
}

} // namespace engine::names
