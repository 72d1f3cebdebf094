#pragma once

#include "engine/core/Layers.h"
#include "engine/reflect/TypeBuilder.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine::physics {

/// Number of layers a GameObject can be on (GameObject::Layer() is 0..31).
inline constexpr int k_LayerCount = names::k_LayerCount;
/// Every layer.
inline constexpr uint32_t k_AllLayers = 0xffffffffu;
/// The layer that default queries skip.
inline constexpr int k_IgnoreRaycastLayer = names::k_IgnoreRaycastLayer;
/// What queries hit when the caller names no mask: everything but "Ignore Raycast".
inline constexpr uint32_t k_DefaultRaycastLayers = ~(1u << k_IgnoreRaycastLayer);

/// A set of layers, one bit per layer. Converts to its bits, so it can be passed wherever a
/// query takes a mask. Scene files write it as an integer or as a list of layer names.
struct LayerMask {
    uint32_t value = 0;

    constexpr LayerMask() = default;
    constexpr explicit LayerMask(uint32_t bits) : value(bits) {}
    constexpr operator uint32_t() const { return value; }
    constexpr bool Contains(int layer) const {
        return layer >= 0 && layer < k_LayerCount && (value >> layer) & 1u;
    }

    /// The layer called `name`, or -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    /// The name of `layer`, or "" for an unnamed or out-of-range layer.
    static const std::string& LayerToName(int layer);
    /// Names a layer (the game names its own: "Ground", "Player", ...). An empty name clears it.
    /// Built-in names: those of engine/core/Layers.h.
    static void SetLayerName(int layer, std::string name);
    /// Mask of the named layers; unknown names add nothing.
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
};

/// One layer. Scene files write it by name ("Ground").
struct Layer {
    int index = 0;
    constexpr Layer(int layer = 0) : index(layer) {}
    constexpr operator int() const { return index; }
};

} // namespace engine::physics

namespace engine {

/// Scene files: an integer (the bits; -1 for every layer), one layer name, or a list of names.
/// An unknown name is a load error; name the game's layers before loading scenes.
template <> struct FieldCodec<physics::LayerMask> {
    static bool Read(physics::LayerMask& out, const nlohmann::json& v, LoadContext&, std::string& error);
};

template <> struct FieldCodec<physics::Layer> {
    static bool Read(physics::Layer& out, const nlohmann::json& v, LoadContext&, std::string& error);
};

} // namespace engine
