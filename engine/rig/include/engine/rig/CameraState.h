#pragma once

#include "engine/math/Math.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Curves.h"

namespace engine::rig {

using math::Quaternion;
using math::Vector3;

/// The lens a virtual camera wants; the brain copies it onto the real camera.
struct LensSettings {
    float fieldOfView = 60.0f;    ///< vertical, degrees
    float nearClipPlane = 0.3f;   ///< world units
    float farClipPlane = 1000.0f; ///< world units

    /// Each value interpolated on its own; t is clamped to [0, 1].
    static LensSettings Lerp(const LensSettings& a, const LensSettings& b, float t);
    static void Bind(FieldsBuilder<LensSettings>& b);
};

/// What a virtual camera, or a blend of several, wants the real camera to show: a world pose
/// and a lens.
struct CameraState {
    Vector3 position{0.0f};
    Quaternion rotation = math::k_Identity;
    LensSettings lens;

    /// Position and lens along straight lines, rotation along the shorter arc; t clamped to [0, 1].
    static CameraState Lerp(const CameraState& a, const CameraState& b, float t);
};

/// The shape of a blend's weight over its duration.
enum class BlendStyle {
    Cut,       ///< no blend: the new camera shows at once
    EaseInOut, ///< slow start, slow end
    EaseIn,    ///< slow start, full speed at the end
    EaseOut,   ///< full speed at the start, slow end
    Linear,    ///< constant speed
    Custom     ///< `customCurve` gives the weight over normalised time
};

/// How the brain moves from one live camera to the next. Scene files: {"style", "duration",
/// "customCurve": {"keys": [{"time", "value"}]}}.
struct BlendDefinition {
    BlendStyle style = BlendStyle::EaseInOut;
    float duration = 2.0f; ///< seconds; 0 or less cuts like BlendStyle::Cut
    /// Custom only: weight (0 = the old camera, 1 = the new one) over time normalised to 0..1.
    /// A curve without keys blends linearly.
    render::Curve customCurve;

    /// True when switching with this definition shows the new camera at once.
    bool IsCut() const { return style == BlendStyle::Cut || !(duration > 0.0f); }
    /// Weight of the new camera at normalised time t (clamped to [0, 1]); 0 at t = 0 and 1 at t = 1
    /// for every built-in style (a custom curve says its own ends).
    float Weight(float t) const;

    static void Bind(FieldsBuilder<BlendDefinition>& b);
};

/// Where the camera's up comes from, and the rig's when there is no brain: world +Y.
inline constexpr Vector3 k_DefaultWorldUp = math::k_Up;

} // namespace engine::rig
