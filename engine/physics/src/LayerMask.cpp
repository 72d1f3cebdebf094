#include "engine/physics/LayerMask.h"

#include <array>

namespace engine::physics {

namespace {
std::array<std::string, k_LayerCount>& Names() {
    static std::array<std::string, k_LayerCount> names = [] {
        std::array<std::string, k_LayerCount> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
} // namespace

int LayerMask::NameToLayer(std::string_view name) {
    if (name.empty())
        return -1;
    const auto& names = Names();
    for (int i = 0; i < k_LayerCount; ++i)
        if (names[static_cast<size_t>(i)] == name)
            return i;
    return -1;
}

const std::string& LayerMask::LayerToName(int layer) {
    static const std::string none;
    if (layer < 0 || layer >= k_LayerCount)
        return none;
    return Names()[static_cast<size_t>(layer)];
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= k_LayerCount)
        return;
    Names()[static_cast<size_t>(layer)] = std::move(name);
}

uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view name : names)
        if (const int layer = NameToLayer(name); layer >= 0)
            mask |= 1u << layer;
    return mask;
}

} // namespace engine::physics

namespace engine {

bool FieldCodec<physics::LayerMask>::Read(physics::LayerMask& out, const nlohmann::json& v, LoadContext&,
                                          std::string& error) {
    using physics::LayerMask;
    if (v.is_number_integer()) {
        const int64_t bits = v.get<int64_t>();
        if (bits < INT32_MIN || bits > static_cast<int64_t>(UINT32_MAX)) {
            error = "layer mask out of range";
            return false;
        }
        out = LayerMask(static_cast<uint32_t>(bits));
        return true;
    }
    auto add = [&](const nlohmann::json& name, uint32_t& mask) {
        if (!name.is_string()) {
            error = "expected a layer name, got " + JsonTypeName(name);
            return false;
        }
        const int layer = LayerMask::NameToLayer(name.get<std::string>());
        if (layer < 0) {
            error = "no layer is called '" + name.get<std::string>() + "'";
            return false;
        }
        mask |= 1u << layer;
        return true;
    };
    uint32_t mask = 0;
    if (v.is_string()) {
        if (!add(v, mask))
            return false;
    } else if (v.is_array()) {
        for (const auto& name : v)
            if (!add(name, mask))
                return false;
    } else {
        error = "expected a layer mask (integer, layer name or list of names), got " + JsonTypeName(v);
        return false;
    }
    out = LayerMask(mask);
    return true;
}

} // namespace engine
