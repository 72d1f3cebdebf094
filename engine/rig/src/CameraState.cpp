/*
 * Mixes two camera states and turns the progress of a blend into a weight. Position and lens
 * values are mixed linearly, while rotation goes through Slerp to follow the arc between the two.
 * The weight shapes a time fraction according to the chosen style.
 */
#include "engine/rig/CameraState.h"

namespace engine::rig {

LensSettings LensSettings::Lerp(const LensSettings& a, const LensSettings& b, float t) {
    LensSettings out;
    out.fieldOfView = math::Lerp(a.fieldOfView, b.fieldOfView, t);
    out.nearClipPlane = math::Lerp(a.nearClipPlane, b.nearClipPlane, t);
    out.farClipPlane = math::Lerp(a.farClipPlane, b.farClipPlane, t);
    return out;
}

void LensSettings::Bind(FieldsBuilder<LensSettings>& b) {
    b.Field("fieldOfView", &LensSettings::fieldOfView)
        .Field("nearClipPlane", &LensSettings::nearClipPlane)
        .Field("farClipPlane", &LensSettings::farClipPlane);
}

CameraState CameraState::Lerp(const CameraState& a, const CameraState& b, float t) {
    CameraState out;
    out.position = math::Lerp(a.position, b.position, t);
    out.rotation = math::Slerp(a.rotation, b.rotation, t);
    out.lens = LensSettings::Lerp(a.lens, b.lens, t);
    return out;
}

// Takes t as a fraction of the blend, not seconds, and clamps it first. At t = 0.25 EaseInOut
// gives 0.0625 * 2.5 = 0.156.
float BlendDefinition::Weight(float t) const {
    t = math::Clamp01(t);
    switch (style) {
    case BlendStyle::Cut:
        return 1.0f;
    case BlendStyle::EaseInOut:
        return t * t * (3.0f - 2.0f * t);
    case BlendStyle::EaseIn:
        // Cubic with slope 0 at the start and 1 at the end.
        return t * t * (2.0f - t);
    case BlendStyle::EaseOut: {
        // EaseIn mirrored: at t = 0.5 EaseIn gives 0.375 and this gives 0.625.
        const float u = 1.0f - t;
        return 1.0f - u * u * (2.0f - u);
    }
    case BlendStyle::Linear:
        return t;
    case BlendStyle::Custom:
        // A curve without keys falls back to linear; overshoot is cut to keep the weight within 0
        // to 1.
        return customCurve.keys.empty() ? t : math::Clamp01(customCurve.Evaluate(t));
    }
    return t;
}

void BlendDefinition::Bind(FieldsBuilder<BlendDefinition>& b) {
    b.Field("style", &BlendDefinition::style)
        .Field("duration", &BlendDefinition::duration)
        .Field("customCurve", &BlendDefinition::customCurve);
}

} // namespace engine::rig
