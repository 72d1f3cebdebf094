#pragma once

#include "engine/reflect/TypeBuilder.h"

/// A float range. Scene files write it as {"min": a, "max": b}.
class MinMax {
public:
    MinMax() = default;
    MinMax(float min, float max) : m_min(min), m_max(max) {}

    float Min() const { return m_min; }
    void SetMin(float v) { m_min = v; }
    float Max() const { return m_max; }
    void SetMax(float v) { m_max = v; }

    /// Uniform between min and max, both ends included, from the engine's random stream.
    float RandomValue() const;
    /// `value` limited to [min, max].
    float Clamp(float value) const;

    static void Bind(engine::FieldsBuilder<MinMax>& t) {
        t.Field("min", &MinMax::m_min).Field("max", &MinMax::m_max);
    }

private:
    float m_min = 0.0f;
    float m_max = 0.0f;
};

/// Bounds of the editor slider offered for a MinMax field; it does not limit the value itself.
struct MinMaxSliderAttribute {
    MinMaxSliderAttribute(float min, float max) : Min(min), Max(max) {}
    float Min;
    float Max;
};
