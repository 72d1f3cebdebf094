/*
 * Checks how cutscene clips are blended, by handing hand-built clip inputs to the mixers instead
 * of playing a timeline. A tween clip needs OnGraphStart before it is mixed, since that call
 * builds its easing curve; the mixer's ProcessFrame then writes the weighted pose to the bound
 * transform. The emission mixer carries state between calls: it works on a copy of the renderer's
 * material until OnGraphStop puts the shared one back. The other tests cover where a tween without
 * a start location begins and the shape of the easing curves.
 */
#include "GameTestSupport.h"
#include "engine/render/MeshRenderer.h"
#include "game/cutscenes/StandardMaterialEmission.h"
#include "game/cutscenes/TransformTween.h"

namespace {

using engine::math::Quaternion;
using engine::math::Vector3;
using engine::timeline::ClipInput;

class ClipBehaviours : public test::GameTest {
protected:
    // The angles are in degrees. Calling it again with the same name makes another object, which
    // the tests use to get a fresh "Bound".
    engine::Transform& Marker(const char* name, Vector3 position, Vector3 euler = Vector3(0.0f)) {
        engine::GameObject& go = rt.World().CreateGameObject(name);
        go.GetTransform().SetPositionAndRotation(position, engine::math::Euler(euler));
        return go.GetTransform();
    }

    // A null start leaves the clip without a start location, so its starting pose has to come from
    // the mixer or stay as it is. With the default duration, local time 1.0 is halfway and 2.0 is
    // the end.
    std::shared_ptr<game::TransformTweenBehaviour> Tween(engine::Transform* start, engine::Transform* end,
                                                         double duration = 2.0) {
        auto tween = std::make_shared<game::TransformTweenBehaviour>();
        tween->startLocation = start;
        tween->endLocation = end;
        tween->OnGraphStart(duration);
        return tween;
    }

    // The behaviour travels as an untyped pointer, so the caller must pass the type that the mixer
    // expects and keep it alive through ProcessFrame. A weight of zero also marks the clip
    // inactive.
    static ClipInput Input(void* behaviour, float weight, double localTime) {
        ClipInput in;
        in.behaviour = behaviour;
        in.weight = weight;
        in.localTime = localTime;
        in.active = weight > 0.0f;
        return in;
    }
};

TEST_F(ClipBehaviours, TweenMixerBlendsClipPosesByWeightOverTheOwnPose) {
    engine::Transform& a0 = Marker("A0", {0, 0, 0});
    engine::Transform& a1 = Marker("A1", {10, 0, 0}, {0, 90, 0});
    engine::Transform& b1 = Marker("B1", {0, 10, 0}, {0, -90, 0});
    auto a = Tween(&a0, &a1);
    auto b = Tween(&a0, &b1);
    auto noPosition = Tween(&a0, &b1);
    noPosition->tweenPosition = false;
    // Weight that the clips leave unused goes to the object's own pose at (0, 0, 5). For a single
    // clip at 0.25 that gives 0.25 * (10, 0, 0) + 0.75 * (0, 0, 5) = (2.5, 0, 3.75); two clips at
    // 0.5 leave nothing for it.
    struct Case {
        const char* what;
        std::vector<std::pair<game::TransformTweenBehaviour*, float>>
            clips; // clip, weight (at the clip's end)
        Vector3 position;
    } cases[] = {
        {"outside every clip the object keeps its pose", {{a.get(), 0.0f}, {b.get(), 0.0f}}, {0, 0, 5}},
        {"a clip at full weight alone", {{a.get(), 1.0f}}, {10, 0, 0}},
        {"a blend of two", {{a.get(), 0.5f}, {b.get(), 0.5f}}, {5, 5, 0}},
        {"a blend with the own pose", {{a.get(), 0.25f}}, {2.5f, 0, 3.75f}},
        {"a clip that leaves the position to the others", {{noPosition.get(), 1.0f}}, {0, 0, 5}},
    };
    for (const Case& c : cases) {
        // A new object and a new mixer per case, since the pose written by one case would
        // otherwise be the own pose of the next.
        engine::Transform& bound = Marker("Bound", {0, 0, 5});
        game::TransformTweenMixerBehaviour mixer;
        std::vector<ClipInput> inputs;
        // Local time 2.0 is the full duration, so each clip contributes exactly its end location,
        // whatever its easing.
        for (auto [clip, weight] : c.clips)
            inputs.push_back(Input(clip, weight, 2.0));
        mixer.ProcessFrame({}, &bound, inputs);
        EXPECT_NEAR(glm::distance(bound.Position(), c.position), 0.0f, 1e-4f) << c.what;
    }
    // The short way round: turns of +135 and -135 degrees about y blend through 180, not 0.
    auto left = Tween(&a0, &Marker("L", {0, 0, 0}, {0, 135, 0}));
    // Through 180 the two turns are 90 degrees apart, through 0 they are 270 apart. Averaging the
    // plain angles would give 0 and face the object the wrong way.
    auto right = Tween(&a0, &Marker("R", {0, 0, 0}, {0, -135, 0}));
    engine::Transform& bound = Marker("Bound", {0, 0, 0});
    game::TransformTweenMixerBehaviour mixer;
    std::vector<ClipInput> inputs{Input(left.get(), 0.5f, 2.0), Input(right.get(), 0.5f, 2.0)};
    mixer.ProcessFrame({}, &bound, inputs);
    EXPECT_NEAR(engine::math::Angle(bound.Rotation(), engine::math::Euler(0, 180, 0)), 0.0f, 0.1f);
}

TEST_F(ClipBehaviours, TweenWithoutStartTakesTheFirstFramesPoseOnlyForTheFirstClip) {
    engine::Transform& end = Marker("End", {10, 0, 0});
    auto first = Tween(nullptr, &end);
    auto second = Tween(nullptr, &end);
    engine::Transform& bound = Marker("Bound", {0, 0, 4});
    game::TransformTweenMixerBehaviour mixer;
    // The first clip is at 1.0 of 2.0 seconds, so it lies midway between the captured (0, 0, 4)
    // and (10, 0, 0), at (5, 0, 2).
    std::vector<ClipInput> inputs{Input(first.get(), 1.0f, 1.0), Input(second.get(), 0.0f, 0.0)};
    mixer.ProcessFrame({}, &bound, inputs); // halfway along a linear tween
    EXPECT_NEAR(glm::distance(bound.Position(), Vector3(5, 0, 2)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(first->startingPosition, Vector3(0, 0, 4)), 0.0f, 1e-5f);
    // The second clip has no start location either, but it keeps its zero position: only the first
    // input captures the bound pose.
    EXPECT_NEAR(glm::distance(second->startingPosition, Vector3(0.0f)), 0.0f, 1e-5f);
}

TEST_F(ClipBehaviours, ATemplateSetsTheStartPoseOfAClipThatCapturesNone) {
    // Resolves no path at all. The template holds only plain numbers, so reading it must succeed
    // without a scene.
    struct Nowhere : engine::LoadContext {
        engine::GameObject* ResolvePath(std::string_view, std::string& error) override {
            error = "no scene";
            return nullptr;
        }
    } context;
    const nlohmann::json tmpl = {{"startingPosition", {2, 0, 0}}, {"startingRotation", {0, 90, 0}}};
    game::TransformTweenBehaviour second;
    std::string error;
    ASSERT_TRUE(engine::FieldCodec<game::TransformTweenBehaviour>::Read(second, tmpl, context, error))
        << error;
    // The end is turned by the same 90 degrees as the template's start, and its position differs,
    // so the position check tells start from end.
    second.endLocation = &Marker("End", {10, 0, 0}, {0, 90, 0});
    // This clip is not made by Tween, so its curve has to be prepared by hand before mixing.
    second.OnGraphStart(2.0);
    auto first = Tween(nullptr, &Marker("FirstEnd", {0, 0, 0}));
    engine::Transform& bound = Marker("Bound", {0, 0, 4});
    game::TransformTweenMixerBehaviour mixer;
    // The first clip takes the bound pose; the second starts where its template says.
    std::vector<ClipInput> inputs{Input(first.get(), 0.0f, 0.0), Input(&second, 1.0f, 0.0)};
    // At local time 0 and full weight the second clip sits exactly on its start. The first has no
    // weight and is there to take the capture.
    mixer.ProcessFrame({}, &bound, inputs);
    EXPECT_NEAR(glm::distance(bound.Position(), Vector3(2, 0, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(engine::math::Angle(bound.Rotation(), engine::math::Euler(0, 90, 0)), 0.0f, 0.1f);
}

TEST_F(ClipBehaviours, EasingCurvesStartAtZeroAndLandOnOne) {
    game::TransformTweenBehaviour tween;
    struct Case {
        game::TweenType type;
        // The expected value at half time. A cubic from 0 to 1 that starts with slope k and ends
        // flat passes 0.5 + k / 8 there, which is the deceleration case; the other two are
        // symmetric.
        float half;
    } cases[] = {
        {game::TweenType::Linear, 0.5f},
        {game::TweenType::Deceleration, 0.5f + 0.125f * game::TransformTweenBehaviour::k_RightAngleInRads},
        {game::TweenType::Harmonic, 0.5f}};
    for (const Case& c : cases) {
        tween.tweenType = c.type;
        // The curve is built here from tweenType, so the type must be set before the call.
        tween.OnGraphStart(1.0);
        EXPECT_NEAR(tween.currentCurve.Evaluate(0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(tween.currentCurve.Evaluate(0.5f), c.half, 1e-5f);
        EXPECT_NEAR(tween.currentCurve.Evaluate(1.0f), 1.0f, 1e-6f);
        // Beyond its end the curve holds its last value and does not run on.
        EXPECT_NEAR(tween.currentCurve.Evaluate(2.0f), 1.0f, 1e-6f);
    }
    // Deceleration lands softly: flat at the end and never past 1.
    tween.tweenType = game::TweenType::Deceleration;
    tween.OnGraphStart(1.0);
    for (float u = 0.0f; u <= 1.0f; u += 0.01f)
        EXPECT_LE(tween.currentCurve.Evaluate(u), 1.0f + 1e-6f);
    // The last thousandth may add no more than 0.00001, which keeps the average slope there below
    // about 0.01.
    EXPECT_NEAR(tween.currentCurve.Evaluate(1.0f) - tween.currentCurve.Evaluate(0.999f), 0.0f, 1e-5f);
    // A zero duration is refused with false and a logged message.
    EXPECT_FALSE(tween.OnGraphStart(0.0));
    EXPECT_TRUE(log.Contains("A TransformTween cannot have a duration of zero."));
}

TEST_F(ClipBehaviours, EmissionMixerSumsWeightedColoursOnACopyAndGivesTheMaterialBack) {
    engine::GameObject& lantern = rt.World().CreateGameObject("Lantern");
    auto* renderer = lantern.AddComponent<engine::render::MeshRenderer>();
    renderer->shape = engine::render::MeshShape::Sphere;
    renderer->emission = engine::math::Color(0.1f, 0.1f, 0.1f, 1.0f);
    // Kept to tell the mixer's copy from the original, and to check later that the original
    // returns.
    const engine::render::MaterialPtr shared = renderer->GetSharedMaterial();

    game::StandardMaterialEmissionBehaviour red{0, {1, 0, 0, 1}}, green{0, {0, 1, 0, 1}};
    game::StandardMaterialEmissionMixerBehaviour mixer;
    // 0.25 of red and 0.75 of green add up to (0.25, 0.75, 0). The alphas add up as well, 0.25 +
    // 0.75 = 1.
    std::vector<ClipInput> inputs{Input(&red, 0.25f, 0.0), Input(&green, 0.75f, 0.0)};
    mixer.ProcessFrame({}, renderer, inputs);
    const engine::math::Color lit = renderer->GetSharedMaterial()->GetColor("_EmissionColor");
    EXPECT_NEAR(lit.r, 0.25f, 1e-6f);
    EXPECT_NEAR(lit.g, 0.75f, 1e-6f);
    EXPECT_NEAR(lit.a, 1.0f, 1e-6f);
    EXPECT_NE(renderer->GetSharedMaterial(), shared);
    EXPECT_NEAR(shared->GetColor("_EmissionColor").r, 0.1f, 1e-6f); // other lanterns keep theirs
    // No weight: no emission at all, not the default colour.
    inputs[0].weight = inputs[1].weight = 0.0f;
    mixer.ProcessFrame({}, renderer, inputs);
    EXPECT_NEAR(renderer->GetSharedMaterial()->GetColor("_EmissionColor").r, 0.0f, 1e-6f);
    // Stopping returns the very same material object, not an equal one, and clears the first-frame
    // mark.
    mixer.OnGraphStop(renderer, inputs);
    EXPECT_EQ(renderer->GetSharedMaterial(), shared);
    EXPECT_FALSE(mixer.m_FirstFrameHappened);

    // Clips that disagree on the material leave the renderer alone and are all marked.
    game::StandardMaterialEmissionBehaviour other{1, {0, 0, 1, 1}};
    game::StandardMaterialEmissionMixerBehaviour mismatched;
    // The leading numbers differ, 0 for red and 1 for the other clip. The mark falls on both,
    // including red, which the earlier mixer accepted.
    std::vector<ClipInput> disagreeing{Input(&red, 1.0f, 0.0), Input(&other, 1.0f, 0.0)};
    mismatched.ProcessFrame({}, renderer, disagreeing);
    EXPECT_EQ(renderer->GetSharedMaterial(), shared);
    EXPECT_FALSE(red.materialIndicesMatch);
    EXPECT_FALSE(other.materialIndicesMatch);
}

} // namespace
