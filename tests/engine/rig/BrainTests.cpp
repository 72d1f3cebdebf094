/*
 * Drives the camera brain through priority changes, blends, update phases and overrides, and
 * compares the real camera with positions worked out by hand. A test adds still cameras, changes a
 * priority or an active state, steps frames and reads the shown position and lens. The frame that
 * notices a switch starts the blend at weight zero, so a blend is measured by that one frame plus
 * the frames for the time wanted, ten of them to a second. The last test steps no frames: it reads
 * rig fields from JSON through the type registry.
 */
#include "RigTestWorld.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/rig/FreeLookCamera.h"

#include <functional>

using namespace rigtest;
using rig::BlendDefinition;
using rig::BlendStyle;
using rig::UpdateMethod;
using rig::UpdatePhase;

namespace {

using Brain = RigWorld;

TEST_F(Brain, ShowsTheHighestPriorityCameraWithItsLens) {
    AddCamera("Low", Vector3(1, 0, 0), 5, 40.0f);
    auto* high = AddCamera("High", Vector3(2, 0, 0), 20, 35.0f);
    AddCamera("Middle", Vector3(3, 0, 0), 10, 50.0f);
    high->lens.nearClipPlane = 0.5f;
    high->lens.farClipPlane = 300.0f;
    Frame();
    EXPECT_EQ(brain->ActiveVirtualCamera(), high);
    EXPECT_EQ(Shown(), Vector3(2, 0, 0));
    EXPECT_FLOAT_EQ(camera->fieldOfView, 35.0f);
    EXPECT_FLOAT_EQ(camera->nearClipPlane, 0.5f);
    EXPECT_FLOAT_EQ(camera->farClipPlane, 300.0f);
    EXPECT_TRUE(high->IsLive());
}

TEST_F(Brain, EqualPrioritiesGoToTheMostRecentlyEnabledOrRaised) {
    auto* first = AddCamera("First", Vector3(1, 0, 0), 10);
    auto* second = AddCamera("Second", Vector3(2, 0, 0), 10);
    Frame();
    EXPECT_EQ(brain->ActiveVirtualCamera(), second);

    // Both priorities stay at 10, so it is the order within that priority which decides here.
    first->MoveToTopOfPrioritySubqueue();
    Frame();
    EXPECT_EQ(brain->ActiveVirtualCamera(), first);

    // No frame runs between the two calls, so the brain never sees the camera missing. Enabling it
    // again is what puts it ahead of First.
    second->GetGameObject().SetActive(false);
    second->GetGameObject().SetActive(true);
    Frame();
    EXPECT_EQ(brain->ActiveVirtualCamera(), second);
}

TEST_F(Brain, CutShowsTheNewCameraAtOnce) {
    AddCamera("A", Vector3(0, 0, 0), 10);
    auto* b = AddCamera("B", Vector3(10, 0, 0), 5);
    Frame();
    // The fixture's default blend is a cut, so the single frame below is enough to arrive at B.
    b->priority = 20;
    Frame();
    EXPECT_EQ(Shown(), Vector3(10, 0, 0));
    EXPECT_FALSE(brain->IsBlending());
}

TEST_F(Brain, LinearBlendIsHalfwayAtHalfItsDuration) {
    AddCamera("A", Vector3(0, 0, 0), 10, 40.0f);
    auto* b = AddCamera("B", Vector3(10, 0, 0), 5, 60.0f);
    brain->defaultBlend = {BlendStyle::Linear, 2.0f, {}};
    Frame();
    EXPECT_EQ(Shown(), Vector3(0, 0, 0)); // the first camera cuts in

    b->priority = 20;
    Frame(); // the switch: the blend starts from A
    EXPECT_TRUE(brain->IsBlending());
    EXPECT_EQ(brain->ActiveVirtualCamera(), b);
    ExpectNear(Shown(), Vector3(0, 0, 0), 1e-4f);

    // Weight is 1 s / 2 s = 0.5, which puts x at 5 and the field of view at 40 + 0.5 * 20 = 50.
    // Lens and position share the weight.
    Frames(10); // 1 s of 2
    ExpectNear(Shown(), Vector3(5, 0, 0), 1e-3f);
    EXPECT_NEAR(camera->fieldOfView, 50.0f, 1e-2f);
    const auto blend = brain->ActiveBlend();
    ASSERT_TRUE(blend.has_value());
    EXPECT_EQ(blend->to, b);
    EXPECT_NEAR(blend->weight, 0.5f, 1e-4f);

    Frames(10);
    EXPECT_FALSE(brain->IsBlending());
    ExpectNear(Shown(), Vector3(10, 0, 0), 1e-4f);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 60.0f);
}

// Tests the weight curve on its own, without a world. Zero and one are fixed points of each listed
// style, so the value at half time is what tells most rows apart.
TEST(BlendDefinition, StylesShapeTheWeight) {
    struct Case {
        BlendDefinition blend;
        float atHalf;
    };
    BlendDefinition custom{BlendStyle::Custom, 1.0f, {}};
    // The key at 0.5 is far off a straight line, so a result of 0.9 proves that the curve was
    // used. The last row has no keys and is expected to give 0.5, as a linear blend does.
    custom.customCurve.keys = {{0.0f, 0.0f}, {0.5f, 0.9f}, {1.0f, 1.0f}};
    const Case cases[] = {
        {{BlendStyle::Linear, 1.0f, {}}, 0.5f},
        {{BlendStyle::EaseInOut, 1.0f, {}}, 0.5f},
        {{BlendStyle::EaseIn, 1.0f, {}}, 0.375f},
        {{BlendStyle::EaseOut, 1.0f, {}}, 0.625f},
        {custom, 0.9f},
        {{BlendStyle::Custom, 1.0f, {}}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.blend.style));
        EXPECT_FLOAT_EQ(c.blend.Weight(0.0f), 0.0f);
        EXPECT_NEAR(c.blend.Weight(0.5f), c.atHalf, 1e-5f);
        EXPECT_FLOAT_EQ(c.blend.Weight(1.0f), 1.0f);
        EXPECT_FALSE(c.blend.IsCut());
    }
    // EaseInOut and Linear agree at half time. A weight below 0.1 at time 0.1 shows the slow start
    // that separates them.
    EXPECT_LT(BlendDefinition({BlendStyle::EaseInOut, 1.0f, {}}).Weight(0.1f), 0.1f);
    // Either condition alone makes a cut: a zero duration with any other style, or the Cut style
    // even with a duration of 2 s.
    EXPECT_TRUE(BlendDefinition({BlendStyle::Linear, 0.0f, {}}).IsCut());
    EXPECT_TRUE(BlendDefinition({BlendStyle::Cut, 2.0f, {}}).IsCut());
}

TEST_F(Brain, ChangingTheDefaultBlendDuringABlendAffectsOnlyTheNextSwitch) {
    AddCamera("A", Vector3(0, 0, 0), 10);
    auto* b = AddCamera("B", Vector3(10, 0, 0), 5);
    auto* c = AddCamera("C", Vector3(0, 0, 10), 1);
    brain->defaultBlend = {BlendStyle::Linear, 2.0f, {}};
    Frame();
    b->priority = 20;
    Frame();
    // Half a second into the blend from A to B when the default changes below.
    Frames(5);
    brain->defaultBlend = {BlendStyle::Cut, 0.0f, {}};
    brain->defaultBlend = {BlendStyle::EaseInOut, 8.0f, {}}; // the last change before a switch counts
    Frames(5);
    // One second of the original two has passed, so x is 5. Had the running blend taken up the 8 s
    // definition, it would be far short of that.
    ExpectNear(Shown(), Vector3(5, 0, 0), 1e-3f);
    EXPECT_EQ(brain->ActiveBlend()->definition.style, BlendStyle::Linear);
    Frames(10);
    EXPECT_FALSE(brain->IsBlending());

    // 30 beats B's 20 and causes a second switch, the first one to read the new default.
    c->priority = 30;
    Frame();
    ASSERT_TRUE(brain->IsBlending());
    EXPECT_EQ(brain->ActiveBlend()->definition.style, BlendStyle::EaseInOut);
    EXPECT_FLOAT_EQ(brain->ActiveBlend()->definition.duration, 8.0f);
}

TEST_F(Brain, ASwitchDuringABlendBlendsFromTheBlendedView) {
    AddCamera("A", Vector3(0, 0, 0), 10);
    auto* b = AddCamera("B", Vector3(10, 0, 0), 5);
    auto* c = AddCamera("C", Vector3(0, 10, 0), 1);
    brain->defaultBlend = {BlendStyle::Linear, 2.0f, {}};
    Frame();
    b->priority = 20;
    Frames(11); // the switch, then 1 s: halfway from A to B
    const Vector3 before = Shown();
    ExpectNear(before, Vector3(5, 0, 0), 1e-3f);

    c->priority = 30;
    Frame();
    // No jump: the new blend starts from the blended view (which moved on one frame).
    EXPECT_LT(engine::math::Distance(Shown(), before), 0.51f);
    EXPECT_EQ(brain->ActiveVirtualCamera(), c);
    // The source of the new blend is itself a blend, so there is no single camera to report.
    EXPECT_EQ(brain->ActiveBlend()->from, nullptr);

    // The inner blend keeps running: 1 s on it has reached B, so halfway to C is between B and C,
    // not between the frozen mid-point and C.
    Frames(10);
    // The inner blend is past its 2 s and stands at B (10, 0, 0), while the outer one is at 1 s of
    // 2. Halfway to C (0, 10, 0) is (5, 5, 0); a frozen start near x = 5 would give an x of about
    // 2.5.
    ExpectNear(Shown(), Vector3(5, 5, 0), 1e-2f);
    Frames(10);
    ExpectNear(Shown(), Vector3(0, 10, 0), 1e-4f);
    EXPECT_FALSE(brain->IsBlending());
}

TEST_F(Brain, LosingTheLiveCameraFallsBackToTheNext) {
    const std::pair<const char*, std::function<void(rig::VirtualCamera&)>> ways[] = {
        {"object deactivated", [](rig::VirtualCamera& c) { c.GetGameObject().SetActive(false); }},
        {"component disabled", [](rig::VirtualCamera& c) { c.SetEnabled(false); }},
        {"object destroyed", [](rig::VirtualCamera& c) { engine::Destroy(c.GetGameObject()); }},
    };
    for (const auto& [name, lose] : ways) {
        SCOPED_TRACE(name);
        auto* next = AddCamera("Next", Vector3(1, 0, 0), 10);
        auto* live = AddCamera("Live", Vector3(2, 0, 0), 20);
        // A raw pointer can't tell whether the camera still exists after the third way of losing
        // it. The Ref tests false once the object is gone, which the cleanup relies on.
        const engine::Ref<rig::VirtualCamera> liveRef(live);
        Frame();
        ASSERT_EQ(brain->ActiveVirtualCamera(), live);
        lose(*live);
        Frames(2); // a destroy takes effect at the end of the frame
        EXPECT_EQ(brain->ActiveVirtualCamera(), next);
        EXPECT_EQ(Shown(), Vector3(1, 0, 0));
        // Both cameras must go before the next pass, or the old pair would compete with the new
        // one at the same priorities.
        engine::DestroyImmediate(next->GetGameObject());
        if (liveRef)
            engine::DestroyImmediate(liveRef->GetGameObject());
    }
}

TEST_F(Brain, BlendsAwayFromADeactivatedCameraFromWhereItWas) {
    auto* next = AddCamera("Next", Vector3(0, 0, 0), 10);
    auto* live = AddCamera("Live", Vector3(10, 0, 0), 20);
    brain->defaultBlend = {BlendStyle::Linear, 1.0f, {}};
    Frame();
    live->GetGameObject().SetActive(false);
    // The deactivated camera still supplies the starting point: halfway from x = 10 to x = 0 is 5.
    Frames(6); // the switch, then 0.5 s
    EXPECT_EQ(brain->ActiveVirtualCamera(), next);
    ExpectNear(Shown(), Vector3(5, 0, 0), 1e-3f);
}

TEST_F(Brain, WithoutAnActiveCameraTheRealCameraStays) {
    // An unusual position, so that a brain writing a default pose would be noticed.
    brain->GetTransform().SetPosition(Vector3(7, 8, 9));
    Frame();
    EXPECT_EQ(brain->ActiveVirtualCamera(), nullptr);
    EXPECT_EQ(Shown(), Vector3(7, 8, 9));
    EXPECT_FALSE(brain->HasOutput());
}

// Moves the camera to a new x before each phase, so the real camera matches x just when that phase
// updated it. The phases are called directly, since Frame would run the late one alone.
TEST_F(Brain, UpdateMethodChoosesThePhase) {
    struct Case {
        UpdateMethod method;
        bool movesLate;
        bool movesFixed;
    };
    const Case cases[] = {
        {UpdateMethod::LateUpdate, true, false},
        {UpdateMethod::FixedUpdate, false, true},
        {UpdateMethod::SmartUpdate, true, false},
        {UpdateMethod::ManualUpdate, false, false},
    };
    auto* vc = AddCamera("Cam", Vector3(0, 0, 0), 10);
    Frame();
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.method));
        brain->updateMethod = c.method;
        // The first row uses x = 1 and 2, the last x = 7 and 8. Each step is a whole number, which
        // keeps the exact comparisons below valid.
        vc->GetTransform().SetPosition(Vector3(x += 1.0f, 0, 0));
        system.Update(world, 0.02f, UpdatePhase::FixedUpdate);
        EXPECT_EQ(Shown().x == x, c.movesFixed);
        vc->GetTransform().SetPosition(Vector3(x += 1.0f, 0, 0));
        system.Update(world, 0.1f, UpdatePhase::LateUpdate);
        EXPECT_EQ(Shown().x == x, c.movesLate);
    }
    // After the manual row the real camera still stands at 6, from the smart row's late update.
    // This call alone brings it to 8.
    brain->ManualUpdate();
    EXPECT_EQ(Shown().x, x);
}

// The body moves before the fixed update and the walker between the two updates, as physics and
// per-frame code would. Each camera must then follow in the phase that comes right after its
// target's move.
TEST_F(Brain, SmartUpdateFollowsTargetsMovedByThePhysicsStepAfterEachStep) {
    brain->updateMethod = UpdateMethod::SmartUpdate;
    engine::Transform& body = Target("Body", Vector3(0, 0, 0));
    engine::Transform& walker = Target("Walker", Vector3(0, 0, 0));
    auto* onBody = AddCamera("OnBody", Vector3(0, 0, 0), 10);
    auto* onWalker = AddCamera("OnWalker", Vector3(0, 0, 0), 5);
    for (auto* vc : {onBody, onWalker}) {
        // A hard lock without damping puts the camera exactly on its target, so its position tells
        // at which moment it was last updated.
        vc->body = rig::BodyMode::HardLockToTarget;
        vc->transposer.damping = Vector3(0.0f);
    }
    onBody->follow = &body;
    onWalker->follow = &walker;
    Frame();
    for (int frame = 1; frame <= 3; ++frame) {
        body.SetPosition(Vector3(static_cast<float>(frame), 0, 0)); // what a physics step does
        system.Update(world, 0.02f, UpdatePhase::FixedUpdate);
        EXPECT_EQ(onBody->State().position.x, static_cast<float>(frame)) << "updated right after the step";
        walker.SetPosition(Vector3(static_cast<float>(frame), 0, 0)); // what a per-frame call does
        // The walker's camera still holds the previous frame's position, since its target had not
        // moved when the fixed update ran.
        EXPECT_NE(onWalker->State().position.x, static_cast<float>(frame));
        system.Update(world, 0.1f, UpdatePhase::LateUpdate);
        EXPECT_EQ(onWalker->State().position.x, static_cast<float>(frame)) << "updated after animation";
    }
}

TEST_F(Brain, OverrideMixesTwoCamerasAndHandsBackWithTheDefaultBlend) {
    auto* own = AddCamera("Own", Vector3(0, 0, 0), 10);
    auto* a = AddCamera("ShotA", Vector3(10, 0, 0), 0);
    auto* b = AddCamera("ShotB", Vector3(20, 0, 0), 0);
    Frame();
    // Both shots have priority 0 and still win over Own's 10, because an override goes before
    // priorities. The mix is 10 + 0.25 * (20 - 10) = 12.5. Keep the returned id: releasing needs
    // it.
    const int id = brain->SetCameraOverride(-1, a, b, 0.25f);
    Frame();
    ExpectNear(Shown(), Vector3(12.5f, 0, 0), 1e-4f);
    EXPECT_EQ(brain->ActiveVirtualCamera(), a);
    // B is live as well, though A is the one reported as active.
    EXPECT_TRUE(b->IsLive());

    // Must be set before the frame that notices the release, because the way back uses the default
    // blend of that moment.
    brain->defaultBlend = {BlendStyle::Linear, 1.0f, {}};
    brain->ReleaseCameraOverride(id);
    Frame();
    ExpectNear(Shown(), Vector3(12.5f, 0, 0), 1e-4f);
    // Half of the 1 s blend from 12.5 to 0 leaves 6.25.
    Frames(5);
    ExpectNear(Shown(), Vector3(6.25f, 0, 0), 1e-3f);
    EXPECT_EQ(brain->ActiveVirtualCamera(), own);
}

} // namespace

namespace {

// Fails each path lookup with a message. The fields read below hold plain values and enums, so
// they must load without resolving an object.
struct NoPaths : engine::LoadContext {
    engine::GameObject* ResolvePath(std::string_view, std::string& error) override {
        error = "no paths here";
        return nullptr;
    }
};

TEST(RigTypes, SceneFilesSetBlendsAxesAndEnumsByName) {
    // Registration has to come first: the lookups by type name below search the registry.
    engine::RegisterEngineTypes();
    rig::RegisterRigTypes();
    engine::World world;
    auto& go = world.CreateGameObject("Rig");
    auto* brain = go.AddComponent<rig::CameraBrain>();
    auto* orbit = go.AddComponent<rig::FreeLookCamera>();
    NoPaths context;
    std::string error;

    const engine::TypeInfo* brainType = engine::TypeRegistry::Find("CameraBrain");
    ASSERT_NE(brainType, nullptr);
    // The read writes straight into the component and returns false on failure, with the reason in
    // error.
    ASSERT_TRUE(
        brainType->FindField("defaultBlend")
            ->read(brain, nlohmann::json::parse(R"({"style": "Linear", "duration": 1.5})"), context, error))
        << error;
    ASSERT_TRUE(brainType->FindField("updateMethod")->read(brain, "SmartUpdate", context, error)) << error;
    EXPECT_EQ(brain->defaultBlend.style, BlendStyle::Linear);
    EXPECT_FLOAT_EQ(brain->defaultBlend.duration, 1.5f);
    EXPECT_EQ(brain->updateMethod, UpdateMethod::SmartUpdate);

    const engine::TypeInfo* orbitType = engine::TypeRegistry::Find("FreeLookCamera");
    ASSERT_NE(orbitType, nullptr);
    ASSERT_NE(orbitType->FindField("priority"), nullptr) << "inherited from VirtualCameraBase";
    ASSERT_TRUE(orbitType->FindField("m_XAxis")->read(
        orbit, nlohmann::json::parse(R"({"InputAxisName": "", "MaxSpeed": 120})"), context, error))
        << error;
    EXPECT_TRUE(orbit->m_XAxis.InputAxisName.empty());
    EXPECT_FLOAT_EQ(orbit->m_XAxis.MaxSpeed, 120.0f);
    EXPECT_TRUE(orbit->m_XAxis.Wrap) << "fields not in the file keep their defaults";
    // An enum name that isn't known makes the whole read fail instead of falling back to some
    // style.
    EXPECT_FALSE(brainType->FindField("defaultBlend")
                     ->read(brain, nlohmann::json::parse(R"({"style": "Sideways"})"), context, error));
    // Operations are looked up by name together with the kind of argument, so this asks for the
    // form called without one.
    EXPECT_NE(
        engine::TypeRegistry::Find("ImpulseSource")->FindOperation("GenerateImpulse", engine::ArgKind::None),
        nullptr);
}

} // namespace
