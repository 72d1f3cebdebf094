/*
 * Moves and turns a bound transform towards end locations along an easing curve, blending clips by
 * weight. CreatePlayable reads a clip's data and then runs OnGraphStart, which prepares the
 * inverse duration and the curve that the mixer needs. On each frame ProcessFrame sums the clips'
 * weighted poses and gives the weight left over to the pose the transform already had. CheckClip
 * tests the same data without a scene.
 */
#include "game/cutscenes/TransformTween.h"

#include "engine/io/Log.h"
#include "engine/math/Math.h"

#include <cmath>

namespace game {

namespace {
using engine::math::Quaternion;
using engine::math::Vector3;

// Paths are not looked at while a clip is checked without a scene.
class NoScene : public engine::LoadContext {
public:
    engine::GameObject* ResolvePath(std::string_view, std::string& error) override {
        error = "no scene";
        return nullptr;
    }
};

// The tolerance is absolute, so a duration of 0.0000005 counts as zero.
bool Approximately(double a, double b) {
    return std::abs(a - b) < 1e-6;
}
} // namespace

// Slopes of 1 and 1 give a straight line (0.25 stays 0.25); slopes of 0 and 0 ease in and out,
// with 0.5 at the middle.
float EasingCurve::Evaluate(float u) const {
    u = engine::math::Clamp01(u);
    const float u2 = u * u, u3 = u2 * u;
    // Hermite from (0, 0) with slope startSlope to (1, 1) with slope endSlope.
    return (u3 - 2.0f * u2 + u) * startSlope + (-2.0f * u3 + 3.0f * u2) + (u3 - u2) * endSlope;
}

// The two locations are not template fields: CreatePlayable reads them from their own keys beside
// "template".
void TransformTweenBehaviour::Bind(engine::FieldsBuilder<TransformTweenBehaviour>& b) {
    b.Field("tweenPosition", &TransformTweenBehaviour::tweenPosition)
        .Field("tweenRotation", &TransformTweenBehaviour::tweenRotation)
        .Field("tweenType", &TransformTweenBehaviour::tweenType)
        .Field("customStartingSpeed", &TransformTweenBehaviour::customStartingSpeed)
        .Field("customEndingSpeed", &TransformTweenBehaviour::customEndingSpeed)
        // The start pose of a clip that names no start location and is not its track's first
        // such clip (only that one captures the bound object's pose).
        .Field("startingPosition", &TransformTweenBehaviour::startingPosition)
        .Field("startingRotation", &TransformTweenBehaviour::startingRotation);
}

bool TransformTweenBehaviour::OnGraphStart(double duration) {
    if (Approximately(duration, 0.0)) {
        engine::io::LogError("A TransformTween cannot have a duration of zero.");
        return false;
    }
    // Lets the mixer turn local time into 0..1 by multiplying: a 4 second clip stores 0.25, so
    // second 1 gives 0.25.
    inverseDuration = static_cast<float>(1.0 / duration);
    // Rebuilt here because the speeds are known only after the template has been read. A speed of
    // 0 makes that end of the curve flat.
    m_CustomCurve =
        EasingCurve{customStartingSpeed * k_RightAngleInRads, customEndingSpeed * k_RightAngleInRads};
    switch (tweenType) {
    case TweenType::Linear:
        currentCurve = m_LinearCurve;
        break;
    case TweenType::Deceleration:
        currentCurve = m_DecelerationCurve;
        break;
    case TweenType::Harmonic:
        currentCurve = m_HarmonicCurve;
        break;
    case TweenType::Custom:
        currentCurve = m_CustomCurve;
        break;
    }
    // The start pose is sampled once and replaces the template's, so moving the start location
    // later has no effect. The end location is read on every frame instead.
    if (engine::Transform* start = startLocation.Get()) {
        startingPosition = start->Position();
        startingRotation = start->Rotation();
    }
    return true;
}

std::shared_ptr<TransformTweenBehaviour>
TransformTweenClip::CreatePlayable(const engine::timeline::TimelineAsset& asset,
                                   const engine::timeline::ClipAsset& clip,
                                   engine::timeline::BindContext& context, std::vector<std::string>& errors) {
    auto behaviour = std::make_shared<TransformTweenBehaviour>();
    std::string error;
    // A clip without a template keeps the behaviour's defaults; one that cannot be read yields no
    // behaviour.
    if (auto it = clip.data.find("template");
        it != clip.data.end() &&
        !engine::FieldCodec<TransformTweenBehaviour>::Read(*behaviour, *it, context, error)) {
        errors.push_back(engine::timeline::Problem(asset, clip.line, "template: " + error));
        return nullptr;
    }
    // Either key may be absent. Without a start location the pose comes from the mixer's capture
    // or the template; without an end location the mixer skips the clip.
    for (const char* key : {"startLocation", "endLocation"}) {
        auto it = clip.data.find(key);
        if (it == clip.data.end())
            continue;
        engine::Ref<engine::Transform>& ref =
            std::string_view(key) == "startLocation" ? behaviour->startLocation : behaviour->endLocation;
        if (!engine::FieldCodec<engine::Ref<engine::Transform>>::Read(ref, *it, context, error)) {
            errors.push_back(engine::timeline::Problem(asset, clip.line, std::string(key) + ": " + error));
            return nullptr;
        }
    }
    // Has to come last, since it uses the speeds, the curve type and the start location read
    // above.
    if (!behaviour->OnGraphStart(clip.duration))
        return nullptr;
    return behaviour;
}

// Keeps going after a problem, so one pass can report several for the same clip.
void TransformTweenTrack::CheckClip(const engine::timeline::ClipAsset& clip,
                                    const std::function<void(int, const std::string&)>& problem) const {
    if (Approximately(clip.duration, 0.0))
        problem(clip.line, "A TransformTween cannot have a duration of zero.");
    TransformTweenBehaviour behaviour;
    NoScene none;
    std::string error;
    if (auto it = clip.data.find("template");
        it != clip.data.end() &&
        !engine::FieldCodec<TransformTweenBehaviour>::Read(behaviour, *it, none, error))
        problem(clip.line, "template: " + error);
    // Only the JSON type is checked, and null passes as well as a string; whether the path leads
    // anywhere shows when the clip is bound.
    for (const char* key : {"startLocation", "endLocation"})
        if (auto it = clip.data.find(key); it != clip.data.end() && !it->is_string() && !it->is_null())
            problem(clip.line, std::string("\"") + key + "\" must be a path");
}

std::shared_ptr<void> TransformTweenTrack::CreateBehaviour(const engine::timeline::TimelineAsset& asset,
                                                           const engine::timeline::ClipAsset& clip,
                                                           engine::timeline::BindContext& context,
                                                           std::vector<std::string>& errors) const {
    return TransformTweenClip::CreatePlayable(asset, clip, context, errors);
}

Quaternion NormalizeTweenRotation(const Quaternion& q) {
    const float magnitude = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The constructor takes w first. With x = 3, z = 4 and the rest 0, the magnitude is 5 and the
    // result has x = 0.6, z = 0.8.
    if (magnitude > 0.0f)
        return Quaternion(q.w / magnitude, q.x / magnitude, q.y / magnitude, q.z / magnitude);
    engine::io::LogInfo("Cannot normalize a quaternion with zero magnitude.");
    return engine::math::k_Identity;
}

void TransformTweenMixerBehaviour::ProcessFrame(const engine::timeline::FrameInfo&, engine::Object* binding,
                                                std::span<engine::timeline::ClipInput> inputs) {
    auto* transform = dynamic_cast<engine::Transform*>(binding);
    if (!transform)
        return;
    // Read before anything is written: this pose fills the unused weight below and may become a
    // clip's start.
    const Vector3 defaultPosition = transform->Position();
    const Quaternion defaultRotation = transform->Rotation();
    float positionWeight = 0.0f, rotationWeight = 0.0f;
    Vector3 blendedPosition(0.0f);
    // All zeros, not the identity, because this is a running sum. The first clip's dot product is
    // then 0 and its sign is kept.
    Quaternion blendedRotation(0.0f, 0.0f, 0.0f, 0.0f);
    for (const engine::timeline::ClipInput& input : inputs) {
        auto* clip = static_cast<TransformTweenBehaviour*>(input.behaviour);
        // A skipped clip adds no weight, so its share falls to the transform's current pose.
        if (!clip || !clip->endLocation)
            continue;
        const float w = input.weight;
        // The pose is captured once. Taken again on later frames, it would be the already tweened
        // pose and the start would creep towards the end.
        if (!m_FirstFrameHappened && !clip->startLocation) {
            clip->startingPosition = defaultPosition;
            clip->startingRotation = defaultRotation;
            m_FirstFrameHappened = true;
        }
        const float u = static_cast<float>(input.localTime) * clip->inverseDuration;
        // Steep slopes can overshoot: a start slope of 6 and an end slope of 0 give 1.25 at u =
        // 0.5, which is held at 1.
        const float p = engine::math::Clamp01(clip->currentCurve.Evaluate(u));
        // Position and rotation keep separate weights, so a clip that tweens only one of them
        // leaves the other to the current pose.
        if (clip->tweenPosition) {
            positionWeight += w;
            blendedPosition += glm::mix(clip->startingPosition, clip->endLocation->Position(), p) * w;
        }
        if (clip->tweenRotation) {
            rotationWeight += w;
            const Quaternion end = clip->endLocation->Rotation();
            const Quaternion& start = clip->startingRotation;
            Quaternion d = NormalizeTweenRotation(
                Quaternion(start.w + (end.w - start.w) * p, start.x + (end.x - start.x) * p,
                           start.y + (end.y - start.y) * p, start.z + (end.z - start.z) * p));
            // q and -q are the same rotation, but summing them cancels out. A negative dot product
            // means opposite signs, so d is flipped before it is added.
            const float dot = blendedRotation.x * d.x + blendedRotation.y * d.y + blendedRotation.z * d.z +
                              blendedRotation.w * d.w;
            if (dot < 0.0f)
                d = Quaternion(-d.w, -d.x, -d.y, -d.z);
            blendedRotation = Quaternion(blendedRotation.w + d.w * w, blendedRotation.x + d.x * w,
                                         blendedRotation.y + d.y * w, blendedRotation.z + d.z * w);
        }
    }
    // With a total weight of 0.25, a clip at x = 10 and the transform at x = 2, the result is 2.5
    // + 1.5 = 4. At full weight the current pose adds nothing.
    blendedPosition += defaultPosition * (1.0f - positionWeight);
    const float rest = 1.0f - rotationWeight;
    blendedRotation = Quaternion(
        blendedRotation.w + defaultRotation.w * rest, blendedRotation.x + defaultRotation.x * rest,
        blendedRotation.y + defaultRotation.y * rest, blendedRotation.z + defaultRotation.z * rest);
    transform->SetPositionAndRotation(blendedPosition, blendedRotation);
}

} // namespace game
