#pragma once

#include "engine/math/Color.h"
#include "engine/reflect/TypeBuilder.h"

#include <vector>

namespace engine::render {

using math::Color;

/// One key of a Curve: a value at a time (usually 0..1 along a line or a lifetime).
struct CurveKey {
    float time = 0.0f;
    float value = 1.0f;

    static void Bind(FieldsBuilder<CurveKey>& b) {
        b.Field("time", &CurveKey::time).Field("value", &CurveKey::value);
    }
};

/// Piecewise-linear curve over its keys (scene files: "keys": [{"time", "value"}]). Before the
/// first key it holds the first value, after the last the last; with no keys it is 1.
struct Curve {
    std::vector<CurveKey> keys; ///< in time order

    float Evaluate(float time) const;
    static void Bind(FieldsBuilder<Curve>& b) { b.Field("keys", &Curve::keys); }
};

struct GradientKey {
    float time = 0.0f;
    Color color = Color::k_White;

    static void Bind(FieldsBuilder<GradientKey>& b) {
        b.Field("time", &GradientKey::time).Field("color", &GradientKey::color);
    }
};

/// Piecewise-linear colour ramp, alpha included; held flat outside its keys; white with none.
struct Gradient {
    std::vector<GradientKey> keys; ///< in time order

    Color Evaluate(float time) const;
    static void Bind(FieldsBuilder<Gradient>& b) { b.Field("keys", &Gradient::keys); }
};

} // namespace engine::render
