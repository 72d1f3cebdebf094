#pragma once

#include "engine/math/Color.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Material.h"

namespace game {

/// A material as scene files write it: lit colour, unlit emission, blending. Equal specs share
/// one engine material.
struct MaterialSpec {
    engine::math::Color color = engine::math::Color::k_White;
    engine::math::Color emission = engine::math::Color::k_Black;
    bool transparent = false;

    engine::render::MaterialPtr Get() const {
        return engine::render::SharedMaterialFor(color, emission, transparent);
    }
    static void Bind(engine::FieldsBuilder<MaterialSpec>& b) {
        b.Field("color", &MaterialSpec::color)
            .Field("emission", &MaterialSpec::emission)
            .Field("transparent", &MaterialSpec::transparent);
    }
};

} // namespace game
