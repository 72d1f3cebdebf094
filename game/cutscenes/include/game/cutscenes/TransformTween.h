#pragma once

#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/timeline/TrackKind.h"

#include <memory>

namespace game {

enum class TweenType { Linear = 0, Deceleration = 1, Harmonic = 2, Custom = 3 };

/// A two-key easing curve over normalised time 0..1, from 0 to 1, with a slope at each key;
/// between the keys the cubic Hermite of the keys and slopes. Outside 0..1 it holds the end values.
struct EasingCurve {
    float startSlope = 1.0f;
    float endSlope = 1.0f;
    float Evaluate(float u) const;
};

/// One transform tween clip's settings: moves and turns the bound transform from a start pose to
/// `endLocation` along the chosen easing curve.
struct TransformTweenBehaviour {
    engine::Ref<engine::Transform> startLocation; ///< optional; absent: captured from the bound transform
    engine::Ref<engine::Transform> endLocation;   ///< a clip without it is ignored
    bool tweenPosition = true;
    bool tweenRotation = true;
    TweenType tweenType = TweenType::Linear;
    float customStartingSpeed = 0.0f;
    float customEndingSpeed = 0.0f;
    float inverseDuration = 0.0f; ///< 1 / clip duration in seconds, set when the graph starts
    engine::math::Vector3 startingPosition{0.0f};
    engine::math::Quaternion startingRotation{1.0f, 0.0f, 0.0f, 0.0f};
    EasingCurve currentCurve;
    EasingCurve m_LinearCurve{1.0f, 1.0f};
    EasingCurve m_DecelerationCurve{k_RightAngleInRads, 0.0f};
    EasingCurve m_HarmonicCurve{0.0f, 0.0f};
    EasingCurve m_CustomCurve;
    static constexpr float k_RightAngleInRads = 1.5707963267948966f;

    /// When the graph starts: curves and the captured start pose. False (with the error logged)
    /// for a clip of zero duration.
    bool OnGraphStart(double duration);

    static void Bind(engine::FieldsBuilder<TransformTweenBehaviour>& b);
};

/// The clip stored in a timeline: {"template": {settings}, "startLocation": path, "endLocation":
/// path}. Creating its behaviour copies the template and resolves the two locations in the scene.
struct TransformTweenClip {
    TransformTweenBehaviour templateBehaviour;
    static std::shared_ptr<TransformTweenBehaviour>
    CreatePlayable(const engine::timeline::TimelineAsset& asset, const engine::timeline::ClipAsset& clip,
                   engine::timeline::BindContext& context, std::vector<std::string>& errors);
};

/// Blends the clips' poses by weight onto the bound transform, from its own pose where the
/// weights do not reach 1.
class TransformTweenMixerBehaviour : public engine::timeline::TrackMixer {
public:
    bool m_FirstFrameHappened = false;

    void ProcessFrame(const engine::timeline::FrameInfo& frame, engine::Object* binding,
                      std::span<engine::timeline::ClipInput> inputs) override;
};

/// Track kind "TransformTweenTrack", bound to a transform.
class TransformTweenTrack : public engine::timeline::TrackKind {
public:
    const char* Name() const override { return "TransformTweenTrack"; }
    const char* BindingTypeName() const override { return "Transform"; }
    engine::Object* BindingFrom(engine::GameObject& go) const override { return &go.GetTransform(); }
    void CheckClip(const engine::timeline::ClipAsset& clip,
                   const std::function<void(int, const std::string&)>& problem) const override;
    std::shared_ptr<void> CreateBehaviour(const engine::timeline::TimelineAsset& asset,
                                          const engine::timeline::ClipAsset& clip,
                                          engine::timeline::BindContext& context,
                                          std::vector<std::string>& errors) const override;
    std::unique_ptr<engine::timeline::TrackMixer>
    CreateMixer(const engine::timeline::TrackAsset&) const override {
        return std::make_unique<TransformTweenMixerBehaviour>();
    }
};

/// Component-wise quaternion normalisation; a zero quaternion logs "Cannot normalize a
/// quaternion with zero magnitude." and gives the identity.
engine::math::Quaternion NormalizeTweenRotation(const engine::math::Quaternion& q);

} // namespace game
