/*
 * Translates between layer names, layer numbers and bit masks, and reads masks and single layers
 * from JSON. The name table itself lives behind the names functions; a negative number from it
 * means that no layer has that name.
 */
#include "engine/physics/LayerMask.h"

#include "engine/core/Layers.h"

namespace engine::physics {

int LayerMask::NameToLayer(std::string_view name) {
    return names::NameToLayer(name);
}

const std::string& LayerMask::LayerToName(int layer) {
    return names::LayerToName(layer);
}

void LayerMask::SetLayerName(int layer, std::string name) {
    names::SetLayerName(layer, std::move(name));
}

// Layer n sets bit n, so layers 3 and 5 give 8 + 32 = 40. Unknown names are skipped without an
// error, unlike in the JSON reader below.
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
        // Accepts both signed and unsigned spellings of 32 bits: -1 and 4294967295 both set every
        // bit.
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
    // Names gather in a local mask, so one bad name fails the whole read and leaves `out`
    // untouched. An empty list gives mask 0.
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

bool FieldCodec<physics::Layer>::Read(physics::Layer& out, const nlohmann::json& v, LoadContext&,
                                      std::string& error) {
    if (v.is_string()) {
        const int layer = names::NameToLayer(v.get<std::string>());
        if (layer < 0) {
            error = "no layer is called '" + v.get<std::string>() + "'";
            return false;
        }
        out = physics::Layer(layer);
        return true;
    }
    // The type test must come first, because get<int64_t> throws on values such as objects. The
    // range test then lets the number fit an int.
    if (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() < physics::k_LayerCount) {
        out = physics::Layer(v.get<int>());
        return true;
    }
    error = "expected a layer name, got " + JsonTypeName(v);
    return false;
}

} // namespace engine
