/*
 * Places colliders at known positions and checks what rays, sphere casts and overlap tests report
 * about them, including the layer masks and trigger settings that filter the results. No test here
 * steps the simulation, so queries must see components and transforms as soon as they are set.
 * Expected distances follow from the shapes' sizes: a unit box centred at y = 2, for instance, has
 * its top at 2.5. The last tests cover the supporting parts, namely collider bounds, layer names
 * with their JSON form, and the registration of the component types.
 */
#include "PhysicsFixture.h"

#include <algorithm>
#include <nlohmann/json.hpp>

using engine::GameObject;
using engine::math::Vector3;
using engine::physics::LayerMask;
using engine::physics::QueryTriggerInteraction;
using test::PhysicsTest;

namespace {
const Vector3 k_Down{0.0f, -1.0f, 0.0f};
} // namespace

TEST_F(PhysicsTest, RaycastReportsPointNormalDistanceAndCollider) {
    GameObject& ground = Ground();
    // The direction has length 3 on purpose. The distance must come back as 5 world units, not as
    // 5 / 3 multiples of the vector passed in.
    auto hit = physics.Raycast({1.0f, 5.0f, 2.0f}, {0.0f, -3.0f, 0.0f});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 5.0f, 1e-4f);
    EXPECT_NEAR(hit->point.y, 0.0f, 1e-4f);
    EXPECT_NEAR(hit->point.x, 1.0f, 1e-4f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);
    EXPECT_EQ(&hit->collider->GetGameObject(), &ground);
    // The ground has a collider but no Rigidbody, so the hit carries a null body and callers have
    // to check for it.
    EXPECT_EQ(hit->rigidbody, nullptr);
    EXPECT_FALSE(physics.Raycast({1.0f, 5.0f, 2.0f}, k_Down, 4.9f)) << "too short";
    EXPECT_FALSE(physics.Raycast({1.0f, 5.0f, 2.0f}, {0.0f, 1.0f, 0.0f})) << "wrong way";
    // A zero vector cannot be normalised; the query answers with no hit.
    EXPECT_FALSE(physics.Raycast({1.0f, 5.0f, 2.0f}, Vector3(0.0f))) << "no direction";
}

TEST_F(PhysicsTest, RaycastFindsTheNearestAndRaycastAllFindsEveryHitInOrder) {
    Ground();
    GameObject& crate = Make("Crate", {0.0f, 2.0f, 0.0f});
    Box(crate, {1.0f, 1.0f, 1.0f});
    auto* rb = Body(crate, 1.0f, false);
    auto hit = physics.Raycast({0.0f, 10.0f, 0.0f}, k_Down);
    ASSERT_TRUE(hit);
    // The crate's top is at 2.5, so the ray from y = 10 travels 7.5 to it and 10 to the ground.
    EXPECT_NEAR(hit->distance, 7.5f, 1e-4f);
    EXPECT_EQ(hit->rigidbody, rb);
    EXPECT_EQ(&hit->GetTransform(), &crate.GetTransform());
    auto all = physics.RaycastAll({0.0f, 10.0f, 0.0f}, k_Down);
    // A collider is reported once, where the ray enters it. Leaving the crate through its
    // underside adds no third hit.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NEAR(all[0].distance, 7.5f, 1e-4f);
    EXPECT_NEAR(all[1].distance, 10.0f, 1e-4f);
}

TEST_F(PhysicsTest, RayStartingInsideAShapeDoesNotHitIt) {
    Ground();
    GameObject& crate = Make("Crate", {0.0f, 2.0f, 0.0f});
    Box(crate, {1.0f, 1.0f, 1.0f});
    // The ray starts at the crate's centre. The crate is skipped altogether, exit side included,
    // and the ground 2 units below is the first hit.
    auto hit = physics.Raycast({0.0f, 2.0f, 0.0f}, k_Down);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->GetGameObject().GetName(), "Ground");
}

struct MaskCase {
    // Becomes the suffix of the test's name, so it must be unique in the list and contain no
    // spaces or punctuation.
    const char* name;
    int layer;
    uint32_t mask;
    bool hits;
};

class RaycastMasks : public PhysicsTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(RaycastMasks, HitOnlyLayersInTheMask) {
    Ground(GetParam().layer);
    EXPECT_EQ(physics.Raycast({0.0f, 5.0f, 0.0f}, k_Down, 100.0f, GetParam().mask).has_value(),
              GetParam().hits);
    // The same mask is also passed to the free function, which has to agree with the member
    // function called above.
    EXPECT_EQ(engine::physics::RaycastAll({0.0f, 5.0f, 0.0f}, k_Down, 100.0f, GetParam().mask).size(),
              GetParam().hits ? 1u : 0u);
}

// Bit n of a mask stands for layer n, so 1u << 8 selects layer 8 alone and its complement selects
// every layer but that one. The last two cases show that the default mask leaves out the
// ignore-raycast layer and keeps layer 0.
INSTANTIATE_TEST_SUITE_P(
    Layers, RaycastMasks,
    ::testing::Values(MaskCase{"AllLayers", 8, engine::physics::k_AllLayers, true},
                      MaskCase{"OwnLayer", 8, 1u << 8, true},
                      MaskCase{"EveryOtherLayer", 8, ~(1u << 8), false}, MaskCase{"NoLayer", 0, 0u, false},
                      MaskCase{"DefaultSkipsIgnoreRaycast", engine::physics::k_IgnoreRaycastLayer,
                               engine::physics::k_DefaultRaycastLayers, false},
                      MaskCase{"DefaultSeesDefault", 0, engine::physics::k_DefaultRaycastLayers, true}),
    [](const auto& param) { return std::string(param.param.name); });

struct TriggerQueryCase {
    const char* name;
    QueryTriggerInteraction interaction;
    // Matters only with UseGlobal. The Ignore and Collide cases set it to the opposite of their
    // expected result to show that it is overridden.
    bool global;
    bool hitsTrigger;
};

class RaycastTriggers : public PhysicsTest, public ::testing::WithParamInterface<TriggerQueryCase> {};

TEST_P(RaycastTriggers, FollowTheQueryOrTheGlobalSwitch) {
    Ground();
    GameObject& zone = Make("Zone", {0.0f, 2.0f, 0.0f});
    // The trigger spans y = 1 to 3 above the ground, so a ray from above names the zone if
    // triggers count and the ground if they do not.
    Box(zone, {2.0f, 2.0f, 2.0f}, true);
    physics.queriesHitTriggers = GetParam().global;
    auto hit = physics.Raycast({0.0f, 10.0f, 0.0f}, k_Down, 100.0f, engine::physics::k_AllLayers,
                               GetParam().interaction);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->GetGameObject().GetName(), GetParam().hitsTrigger ? "Zone" : "Ground");
    // The small sphere lies wholly inside the zone and well clear of the ground, so the zone is
    // the one collider it can find.
    const auto inside =
        physics.OverlapSphere({0.0f, 2.0f, 0.0f}, 0.1f, engine::physics::k_AllLayers, GetParam().interaction);
    EXPECT_EQ(inside.size(), GetParam().hitsTrigger ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Interactions, RaycastTriggers,
    ::testing::Values(
        TriggerQueryCase{"GlobalOn", QueryTriggerInteraction::UseGlobal, true, true},
        TriggerQueryCase{"GlobalOff", QueryTriggerInteraction::UseGlobal, false, false},
        TriggerQueryCase{"IgnoreOverridesGlobalOn", QueryTriggerInteraction::Ignore, true, false},
        TriggerQueryCase{"CollideOverridesGlobalOff", QueryTriggerInteraction::Collide, false, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(PhysicsTest, QueriesPickTheRightPartOfABodyWithSeveralColliders) {
    GameObject& body = Make("Body", {0.0f, 0.0f, 0.0f});
    // The body's own object has no collider; its shape comes entirely from the two children. A hit
    // must name the child that was struck, not the object holding the Rigidbody.
    Body(body, 1.0f, false);
    GameObject& left = world.CreateGameObject("Left");
    left.GetTransform().SetParent(&body.GetTransform(), false);
    left.GetTransform().SetLocalPosition({-2.0f, 0.0f, 0.0f});
    Box(left, {1.0f, 1.0f, 1.0f});
    GameObject& right = world.CreateGameObject("Right");
    right.GetTransform().SetParent(&body.GetTransform(), false);
    right.GetTransform().SetLocalPosition({2.0f, 0.0f, 0.0f});
    // Only this part leaves layer 0, which gives one body colliders on two different layers.
    right.SetLayer(8);
    Box(right, {1.0f, 1.0f, 1.0f});

    auto hit = physics.Raycast({2.0f, 5.0f, 0.0f}, k_Down);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->GetGameObject(), &right);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-4f);
    // The mask allows layer 0, the layer of the body's own object. The ray must still miss,
    // because filtering goes by the layer of the collider's object.
    EXPECT_FALSE(physics.Raycast({2.0f, 5.0f, 0.0f}, k_Down, 100.0f, 1u << 0))
        << "the right part's own layer counts";
    EXPECT_FALSE(physics.Raycast({0.0f, 5.0f, 0.0f}, k_Down)) << "nothing between the parts";

    // The sphere reaches down to y = 0.4 and the left box's top is at 0.5, so they overlap by 0.1
    // while the right box is far away.
    auto touching = physics.OverlapSphere({-2.0f, 1.0f, 0.0f}, 0.6f);
    ASSERT_EQ(touching.size(), 1u);
    EXPECT_EQ(&touching[0]->GetGameObject(), &left);
}

TEST_F(PhysicsTest, SphereCastHitsWhatAThinRayMisses) {
    GameObject& post = Make("Post", {0.0f, 0.0f, 5.0f});
    Box(post, {1.0f, 1.0f, 1.0f});
    // At x = 0.8 a ray passes 0.3 beside the post, whose side is at x = 0.5. A sphere of radius
    // 0.5 still catches its front edge.
    const Vector3 origin{0.8f, 0.0f, 0.0f};
    EXPECT_FALSE(physics.Raycast(origin, {0.0f, 0.0f, 1.0f}));
    auto hit = physics.SphereCast(origin, 0.5f, {0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->GetGameObject(), &post);
    EXPECT_NEAR(hit->point.z, 4.5f, 0.05f);
    // The distance is the travel of the sphere's centre. It meets the edge at z = 4.5 while 0.3 to
    // the side, so it stops sqrt(0.25 - 0.09) = 0.4 short, at about 4.1.
    EXPECT_GT(hit->distance, 4.0f);
    EXPECT_LT(hit->distance, 4.6f);
    EXPECT_FALSE(physics.SphereCast(origin, 0.5f, {0.0f, 0.0f, 1.0f}, 3.0f)) << "too short";
}

TEST_F(PhysicsTest, OverlapSphereFindsCollidersInReachOnly) {
    GameObject& nearBox = Make("Near", {1.0f, 0.0f, 0.0f});
    Box(nearBox, {1.0f, 1.0f, 1.0f});
    GameObject& farBox = Make("Far", {5.0f, 0.0f, 0.0f});
    Box(farBox, {1.0f, 1.0f, 1.0f});
    GameObject& ball = Make("Ball", {0.0f, 0.0f, -1.2f}, 8);
    Sphere(ball, 0.5f);
    // The near box begins at x = 0.5, within the radius of 1. The ball's centre is 1.2 away,
    // beyond the radius, but its own 0.5 brings its surface into reach. The far box begins at 4.5.
    auto found = physics.OverlapSphere({0.0f, 0.0f, 0.0f}, 1.0f);
    std::vector<std::string> names;
    for (auto* c : found)
        names.push_back(c->GetGameObject().GetName());
    // Sorted because the test does not rely on the order in which colliders are found.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Ball", "Near"}));
    EXPECT_EQ(physics.OverlapSphere({0.0f, 0.0f, 0.0f}, 1.0f, 1u << 8).size(), 1u);
    // Into a list of the caller's: what the list held before is gone.
    physics.OverlapSphere({0.0f, 0.0f, 0.0f}, 1.0f, 1u << 8,
                          engine::physics::QueryTriggerInteraction::UseGlobal, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front()->GetGameObject().GetName(), "Ball");
}

TEST_F(PhysicsTest, CapsuleMeshAndTerrainAnswerRays) {
    GameObject& pill = Make("Pill", {0.0f, 0.0f, 0.0f});
    auto* capsule = pill.AddComponent<engine::CapsuleCollider>();
    capsule->SetRadius(0.5f);
    capsule->SetHeight(3.0f);
    // Direction 2 lays the capsule along Z. Its height of 3 includes the round ends, so the tip is
    // at z = 1.5 and a ray from z = 10 travels 8.5.
    capsule->SetDirection(2);
    auto along = physics.Raycast({0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, -1.0f});
    ASSERT_TRUE(along);
    EXPECT_NEAR(along->distance, 8.5f, 1e-3f);

    GameObject& ramp = Make("Ramp", {10.0f, 0.0f, 0.0f});
    auto* mesh = ramp.AddComponent<engine::MeshCollider>();
    // A square rising from y = 0 at local x = -1 to y = 2 at x = 1, so it is 1 high in the middle
    // and its upper side leans towards -X. The cross product of the first triangle's edges points
    // down, yet the hit from above must report the upward normal.
    mesh->SetMesh({{-1.0f, 0.0f, -1.0f}, {1.0f, 2.0f, -1.0f}, {1.0f, 2.0f, 1.0f}, {-1.0f, 0.0f, 1.0f}},
                  {0, 1, 2, 0, 2, 3});
    auto onRamp = physics.Raycast({10.0f, 5.0f, 0.0f}, k_Down);
    ASSERT_TRUE(onRamp);
    EXPECT_NEAR(onRamp->point.y, 1.0f, 1e-3f);
    EXPECT_NEAR(onRamp->normal.x, -std::sqrt(0.5f), 1e-3f);

    GameObject& hills = Make("Hills", {20.0f, 0.0f, 0.0f});
    auto* terrain = hills.AddComponent<engine::TerrainCollider>();
    terrain->SetSize({4.0f, 3.0f, 4.0f});
    // Three samples across 4 units lie 2 apart. Heights are fractions of the size's Y, so the
    // middle sample of 1.0 is a peak of 3 at local (2, 2), which is world x = 22, z = 2.
    terrain->SetHeights(3, 3, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f});
    // On grid lines the surface is exactly linear between samples, whatever the triangulation.
    for (const Vector3& local : {Vector3(2.0f, 0.0f, 2.0f), Vector3(2.0f, 0.0f, 3.9f),
                                 Vector3(1.0f, 0.0f, 2.0f), Vector3(3.0f, 0.0f, 2.0f)}) {
        auto ground = physics.Raycast(Vector3(20.0f, 10.0f, 0.0f) + local, k_Down);
        ASSERT_TRUE(ground) << local.x << "," << local.z;
        EXPECT_NEAR(ground->point.y, terrain->SampleHeight(local.x, local.z), 1e-3f)
            << local.x << "," << local.z;
    }
    auto peak = physics.Raycast({22.0f, 10.0f, 2.0f}, k_Down);
    ASSERT_TRUE(peak);
    EXPECT_NEAR(peak->point.y, 3.0f, 1e-3f);
}

TEST_F(PhysicsTest, BoundsFollowCenterAndScale) {
    GameObject& go = Make("Crate", {1.0f, 2.0f, 3.0f});
    go.GetTransform().SetLocalScale({2.0f, 2.0f, 2.0f});
    auto* box = Box(go, {1.0f, 2.0f, 1.0f});
    box->SetCenter({0.0f, 1.0f, 0.0f});
    // Scale applies to the centre offset as well as the size: the centre's Y is 2 + 2 * 1 = 4. The
    // extents are half sizes, so Y is 2 * 2 / 2 = 2 and the top, which the ray checks, is at 6.
    const auto bounds = box->GetBounds();
    EXPECT_NEAR(bounds.center.y, 4.0f, 1e-3f);
    EXPECT_NEAR(bounds.extents.x, 1.0f, 1e-3f);
    EXPECT_NEAR(bounds.extents.y, 2.0f, 1e-3f);
    auto hit = physics.Raycast({1.0f, 10.0f, 3.0f}, k_Down);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 6.0f, 1e-3f);
}

TEST(LayerNames, BuiltInNamesGameNamesAndMasks) {
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(LayerMask::NameToLayer("Water"), 4);
    EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
    EXPECT_EQ(LayerMask::NameToLayer("Ground"), -1);
    LayerMask::SetLayerName(9, "Ground");
    LayerMask::SetLayerName(10, "Player");
    EXPECT_EQ(LayerMask::NameToLayer("Ground"), 9);
    EXPECT_EQ(LayerMask::LayerToName(10), "Player");
    // An unknown name adds no bit and does not spoil the rest of the mask.
    EXPECT_EQ(LayerMask::GetMask({"Ground", "Player", "Nope"}), (1u << 9) | (1u << 10));

    struct Case {
        nlohmann::json value;
        bool ok;
        uint32_t bits;
    };
    // A number is taken as the raw bits, so -1 sets all 32, while a string or an array goes by
    // layer names. Unlike GetMask, reading fails as a whole on an unknown name. The bits of the
    // failing cases are not compared.
    const Case cases[] = {{12, true, 12u},
                          {-1, true, 0xffffffffu},
                          {"Ground", true, 1u << 9},
                          {nlohmann::json::array({"Default", "Player"}), true, 1u | (1u << 10)},
                          {nlohmann::json::array({"Default", "Nowhere"}), false, 0u},
                          {true, false, 0u}};
    struct NoPaths : engine::LoadContext {
        GameObject* ResolvePath(std::string_view, std::string& error) override {
            error = "no paths here";
            return nullptr;
        }
    } context;
    for (const Case& c : cases) {
        LayerMask mask;
        std::string error;
        EXPECT_EQ(engine::FieldCodec<LayerMask>::Read(mask, c.value, context, error), c.ok) << c.value.dump();
        if (c.ok)
            EXPECT_EQ(mask.value, c.bits) << c.value.dump();
        else
            EXPECT_FALSE(error.empty());
    }
    // Layer names are set through static calls and outlast this test. The check above that
    // "Ground" is unknown would fail on a repeated run in the same process if layer 9 still had
    // that name.
    LayerMask::SetLayerName(9, "");
    LayerMask::SetLayerName(10, "");
}

TEST(PhysicsTypes, RegisteredForSceneFiles) {
    engine::RegisterEngineTypes();
    engine::physics::RegisterPhysicsTypes();
    for (const char* name : {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider",
                             "TerrainCollider"}) {
        const engine::TypeInfo* type = engine::TypeRegistry::Find(name);
        ASSERT_NE(type, nullptr) << name;
        EXPECT_NE(type->Create(), nullptr) << name;
    }
    // isTrigger is set through every collider type in use here and must be reachable by name from
    // the derived type's own entry.
    EXPECT_NE(engine::TypeRegistry::Find("BoxCollider")->FindField("isTrigger"), nullptr)
        << "base fields are inherited";
    EXPECT_NE(engine::TypeRegistry::Find("Rigidbody")->FindField("constraints"), nullptr);
    // The base type is registered, so Find returns an entry for it, but Create yields null. Code
    // that creates components by name has to handle both a missing entry and a null result.
    EXPECT_EQ(engine::TypeRegistry::Find("Collider")->Create(), nullptr) << "the base cannot be added";
}
