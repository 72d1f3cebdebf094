// World props: the torch, the turntable, the bone attachment and the one-shot set-up tools.
#include "GameRuntime.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tween.h"
#include "game/GameTypes.h"
#include "game/actors/VillagerModel.h"
#include "game/island/Props.h"
#include "game/island/WorldProps.h"

#include <cmath>
#include <gtest/gtest.h>

using engine::math::Vector3;
using engine::render::MeshRenderer;

namespace {

// The tests build small object trees in a running GameRuntime, add the prop component under test,
// step frames or call it directly, then read back transforms, materials, colliders and meshes.
// Make and Box supply the objects and box renderers, and the order of the Make calls under one
// parent is the child order, which the torch tests depend on. Trees whose components look things
// up at start-up are kept inactive until everything is attached, then switched on in one go. The
// set-up tools need no frame at all: their results are checked right after the call.
class Props : public ::testing::Test {
protected:
    engine::GameObject& Make(const std::string& name, engine::GameObject* parent = nullptr) {
        engine::GameObject& go = rt.World().CreateGameObject(name);
        if (parent)
            go.GetTransform().SetParent(&parent->GetTransform(), false);
        return go;
    }
    MeshRenderer& Box(engine::GameObject& go, const std::string& material = {}) {
        auto* r = go.AddComponent<MeshRenderer>();
        r->shape = engine::render::MeshShape::Box;
        r->materialName = material;
        return *r;
    }
    // Declared before rt, so it is constructed first and destroyed last: messages from the
    // runtime's own start-up are captured too.
    engine::io::LogCapture log;
    test::GameRuntime rt{VELMORA_CONTENT};
};

} // namespace

TEST_F(Props, ATorchFlickersWithItsFlameAndGlowsThroughTheMaterialBeforeIt) {
    engine::GameObject& torch = Make("Torch");
    // Inactive until the handle, flame, cap, light and component are all in place, so the torch
    // does not start up on a half-built tree.
    torch.SetActive(false);
    // Child order is the point here: handle, flame, cap. The search has to end with the handle,
    // the last renderer it meets before the flame.
    MeshRenderer& handle = Box(Make("Handle", &torch), "mat_torch_01_wood");
    engine::GameObject& flameObject = Make("fx_fire", &torch);
    MeshRenderer& flame = Box(flameObject);
    flameObject.GetTransform().SetLocalPosition({0.0f, 2.0f, 0.0f});
    MeshRenderer& after = Box(Make("Cap", &torch), "mat_torch_01_cap");
    auto* light = Make("Light", &torch).AddComponent<engine::render::Light>();
    light->intensity = 1.5f;
    auto* torchFx = torch.AddComponent<game::twinkle>();
    torch.SetActive(true);
    rt.Step();
    ASSERT_EQ(torchFx->fire.Get(), &flame);
    ASSERT_EQ(torchFx->fireSource, &handle.GetMaterial()) << "the material before the flame";
    EXPECT_FALSE(after.HasOwnMaterial()) << "the walk stops at the flame";
    EXPECT_FLOAT_EQ(torchFx->baseIntensity, 1.5f);

    // A unit box scaled to 2 x 1 x 2 has a bounds diagonal of sqrt(4 + 1 + 4) = 3, which is the
    // flame size expected below.
    flameObject.GetTransform().SetLocalScale({2.0f, 1.0f, 2.0f}); // the flame flares
    rt.Step();
    const float size = engine::math::Magnitude(flame.WorldBounds().Size());
    EXPECT_NEAR(size, 3.0f, 1e-4f);
    // The size is added to the intensity remembered at the start, giving 1.5 + 3 = 4.5. An earlier
    // frame has already brightened the light, so adding to the current intensity would overshoot.
    EXPECT_NEAR(light->intensity, 1.5f + size, 1e-4f);
    // With size 3 this is 3 / 3 + 2.3 = 3.3.
    const float e = size / 3.0f + 2.3f;
    EXPECT_NEAR(handle.GetMaterial().GetColor("_EmissionColor").r, e, 1e-4f);
    // The light drifts three tenths of the way toward the flame each frame.
    const float before = light->GetTransform().Position().y;
    // The share is per frame, whatever the frame's length: a light at height 1 would move to 0.7 +
    // 0.6 = 1.3.
    rt.Step();
    EXPECT_NEAR(light->GetTransform().Position().y, before * 0.7f + 2.0f * 0.3f, 1e-4f);
}

// Two torches, each lacking one part. The first has its flame as first child, so no renderer comes
// before it and the body behind it must stay untouched. The second has no light, which must not
// stop the emission from being written.
TEST_F(Props, AFlameFirstFindsNoTorchMaterialAndATorchWithoutLightStillGlows) {
    engine::GameObject& first = Make("FlameFirst");
    first.SetActive(false);
    Box(Make("fx_fire", &first));
    MeshRenderer& late = Box(Make("Body", &first), "mat_torch_01");
    auto* flameFirst = first.AddComponent<game::twinkle>();
    first.SetActive(true);

    engine::GameObject& dark = Make("Dark");
    dark.SetActive(false);
    MeshRenderer& material = Box(Make("Body", &dark), "mat_torch_01");
    Box(Make("fx_fire", &dark));
    auto* unlit = dark.AddComponent<game::twinkle>();
    dark.SetActive(true);
    rt.Step(2);
    EXPECT_EQ(flameFirst->fireSource, nullptr);
    EXPECT_FALSE(late.HasOwnMaterial());
    EXPECT_FALSE(unlit->torchLight);
    ASSERT_EQ(unlit->fireSource, &material.GetMaterial());
    // The unscaled flame is a unit cube with diagonal sqrt(3), so the emission is about 1.732 / 3
    // + 2.3 = 2.88.
    EXPECT_NEAR(material.GetMaterial().GetColor("_EmissionColor").g, std::sqrt(3.0f) / 3.0f + 2.3f, 1e-4f);
}

TEST_F(Props, ATurntableTurnsAHundredDegreesASecondOfScaledTime) {
    engine::GameObject& table = Make("Table");
    table.GetTransform().SetEulerAngles({0.0f, 10.0f, 0.0f});
    table.AddComponent<game::Rotate>();
    rt.Step();
    rt.StepSeconds(0.5f);
    // This half second must add nothing. What remains is the single 1/60 s frame (1.67 degrees)
    // and the first half second (50), so the table ends near 10 + 51.67 = 61.67 degrees.
    engine::Time::SetTimeScale(0.0f);
    rt.StepSeconds(0.5f);
    // The time scale is static state, so it is put back before the test ends.
    engine::Time::SetTimeScale(1.0f);
    EXPECT_NEAR(table.GetTransform().EulerAngles().y, 10.0f + 50.0f + 100.0f / 60.0f, 0.05f);
}

TEST_F(Props, ABoneAttachmentCatchesUpSoftlyThenFollowsRigidlyAndReturnsToItsParent) {
    engine::GameObject& figure = Make("Figure");
    figure.SetActive(false);
    figure.AddComponent<game::VillagerModel>();
    auto* animator = figure.AddComponent<engine::anim::Animator>();
    figure.SetActive(true);
    figure.GetTransform().SetPosition({5.0f, 0.0f, 0.0f});
    engine::GameObject& shelf = Make("Shelf");
    // The cup begins under the shelf, so there is a former parent to go back to when following
    // ends.
    engine::GameObject& cup = Make("Cup", &shelf);
    auto* attach = cup.AddComponent<AS::TransformPositionLerp>();
    attach->m_Animator = animator;
    attach->MakeChild = true;
    attach->BoneToFollow = game::villager::k_RightHand;
    attach->PositionOffset = {0.0f, -0.1f, 0.0f};
    rt.Step();
    attach->StartLerp(true);
    // The new parent is the animator's object, not the hand bone; the component closes the
    // distance to the hand itself.
    EXPECT_EQ(cup.GetTransform().Parent(), &figure.GetTransform());
    rt.Step();
    const engine::Transform* hand = figure.GetTransform().Find(game::villager::k_RightHand);
    const Vector3 target = hand->Position() + Vector3(0.0f, -0.1f, 0.0f);
    // The figure stands at x = 5 and the cup starts near the origin, so one frame of a soft start
    // leaves most of the way still to go. A snap would bring this distance close to zero.
    EXPECT_GT(engine::math::Distance(cup.GetTransform().Position(), target), 1.0f) << "a soft start";
    rt.StepSeconds(1.2f);
    // By now the speed has reached its rigid value, high enough that the cup sits on the bone
    // within a millimetre.
    EXPECT_FLOAT_EQ(attach->speed, 1000.0f);
    // The offset is turned by the cup's own rotation, so it is measured along the cup's axes and
    // not the world's.
    EXPECT_LT(
        engine::math::Distance(cup.GetTransform().Position(),
                               hand->Position() + cup.GetTransform().Rotation() * Vector3(0.0f, -0.1f, 0.0f)),
        1e-3f);
    attach->StartLerp(false);
    EXPECT_EQ(cup.GetTransform().Parent(), &shelf.GetTransform());
    EXPECT_FALSE(attach->LerpPosition);

    // StartLerp(true) was never called on this one and it has no animator, so stopping must cope
    // with having nothing to restore.
    auto* loose = Make("Loose", &shelf).AddComponent<AS::TransformPositionLerp>();
    loose->MakeChild = true;
    loose->StartLerp(false);
    EXPECT_EQ(loose->GetTransform().Parent(), &shelf.GetTransform())
        << "no remembered parent: left where it is";
}

TEST_F(Props, CollidersAreAddedWhereMissingOrAllRemovedAndTheToolRemovesItself) {
    engine::GameObject& house = Make("House");
    Box(house);
    engine::GameObject& wall = Make("Wall", &house);
    Box(wall);
    engine::GameObject& door = Make("Door", &house);
    Box(door);
    // Neither collider is a mesh collider: the tool must pass over an object that has a collider
    // of another kind.
    door.AddComponent<engine::BoxCollider>();
    door.AddComponent<engine::SphereCollider>();
    auto* tool = house.AddComponent<game::GenerateColliders>();
    tool->GanerateColliders();
    EXPECT_TRUE(house.GetComponent<engine::MeshCollider>());
    // 36 is the length of the index list: 6 faces x 2 triangles x 3 corners.
    EXPECT_EQ(wall.GetComponent<engine::MeshCollider>()->Triangles().size(), 36u);
    EXPECT_FALSE(door.GetComponent<engine::MeshCollider>());
    EXPECT_TRUE(log.Contains("Add MeshCollider To Object Named Wall"));
    EXPECT_FALSE(log.Contains("Add MeshCollider To Object Named Door"));
    EXPECT_FALSE(house.GetComponent<game::GenerateColliders>());

    // The first tool removed itself, so a second one is added. It must clear the two generated
    // mesh colliders as well as the box and sphere the door had from the start; the query by base
    // type counts all four.
    house.AddComponent<game::GenerateColliders>()->RemoveColliders();
    EXPECT_EQ(house.GetComponentsInChildren<engine::Collider>().size(), 0u);
    EXPECT_FALSE(house.GetComponent<game::GenerateColliders>());
}

TEST_F(Props, AFigureFreezesIntoOneMeshWhereItStands) {
    engine::GameObject& figure = Make("Figure");
    figure.SetActive(false);
    figure.AddComponent<game::VillagerModel>();
    figure.SetActive(true);
    figure.GetTransform().SetPosition({3.0f, 0.0f, 1.0f});
    size_t triangles = 0;
    // Summed over the separate body parts before converting. The merged mesh must have exactly
    // this many, which shows that no part was dropped or taken twice.
    for (auto* r : figure.GetComponentsInChildren<MeshRenderer>())
        triangles += r->GetMesh()->TriangleCount();
    auto* freeze = figure.AddComponent<game::SkinMeshToMesh>();
    freeze->Convert();
    engine::GameObject* frozen = rt.World().Find("SkinMeshToMesh");
    ASSERT_TRUE(frozen);
    EXPECT_EQ(frozen->GetTransform().Position(), Vector3(3.0f, 0.0f, 1.0f));
    auto* renderer = frozen->GetComponent<MeshRenderer>();
    ASSERT_TRUE(renderer && renderer->GetMesh());
    EXPECT_EQ(renderer->GetMesh()->TriangleCount(), triangles);
    const auto bounds = renderer->WorldBounds();
    EXPECT_NEAR(bounds.Max().y, 1.8f, 0.15f) << "the figure stands where it stood, head high";
    // The merged vertices have to be relative to the new object. Had they been stored in world
    // space, the object's own position would count twice and the centre would lie near x = 6.
    EXPECT_NEAR(bounds.center.x, 3.0f, 0.2f);
    EXPECT_FALSE(figure.GetComponent<game::SkinMeshToMesh>());
}

TEST_F(Props, EveryVillagerBoneAClipMovesDrawsOnItsOwnAndAStillOneWithItsParent) {
    engine::GameObject& figure = Make("Figure");
    figure.AddComponent<game::VillagerModel>();
    size_t moving = 0;
    for (const auto& clip : game::villager::Clips())
        for (const engine::anim::BoneCurve& curve : clip->curves) {
            bool moves = false;
            // The dot product with the identity is the cosine of half the turn, so 0.9999 lets
            // keys of up to about 1.6 degrees pass as still. The absolute value is needed because
            // q and -q are the same rotation.
            for (const auto& key : curve.rotation)
                moves = moves || std::fabs(engine::math::Dot(key.value, engine::math::k_Identity)) < 0.9999f;
            const engine::Transform* bone = figure.GetTransform().Find(curve.path);
            ASSERT_TRUE(bone) << curve.path;
            if (moves) {
                ++moving;
                // A mesh merged into its parent's could not turn with this bone, so a bone that
                // moves needs a renderer of its own.
                EXPECT_TRUE(bone->GetGameObject().GetComponent<MeshRenderer>())
                    << clip->name << " turns " << curve.path;
            }
        }
    // Without this the loops would pass even if no clip moved anything.
    EXPECT_GT(moving, 0u);
    // The neck only ever follows the chest: its bone stays (for what hangs on it), its mesh is the chest's.
    const engine::Transform* neck = figure.GetTransform().Find(game::villager::k_Neck);
    ASSERT_TRUE(neck);
    EXPECT_FALSE(neck->GetGameObject().GetComponent<MeshRenderer>());
}

TEST_F(Props, BakedCellsPlacedAgainGoIntoTheRendererTheyAreGivenWithItsOwnMeshAndOthersGetNumberedChildren) {
    using game::island::ChunkBaker;
    // With cells 10 units wide, the cubes at x = 2 and x = 12 fall into different cells.
    ChunkBaker baker(10.0f);
    const auto cube = engine::render::meshes::Box(Vector3(1.0f));
    baker.Append(*cube,
                 engine::math::TRS(Vector3(2.0f, 0.0f, 2.0f), engine::math::k_Identity, Vector3(1.0f)));
    baker.Append(*cube,
                 engine::math::TRS(Vector3(12.0f, 0.0f, 2.0f), engine::math::k_Identity, Vector3(1.0f)));
    const std::vector<game::island::BakedCell> cells = baker.Bake();
    ASSERT_EQ(cells.size(), 2u);

    // Two hosts holding different meshes take the same cells: each keeps its own mesh in front.
    auto host = [&](const char* name, float size) {
        engine::GameObject& go = Make(name);
        game::island::AddRenderer(go, engine::render::meshes::Box(Vector3(size)));
        return go.GetComponent<MeshRenderer>();
    };
    MeshRenderer* small = host("Small", 0.5f);
    MeshRenderer* big = host("Big", 4.0f);
    // Both hosts are boxes with the same vertex count, so one number serves for either.
    const size_t own = small->GetMesh()->Vertices().size();
    // The same cells are placed three times, and the small host returns after the big one, so a
    // merged mesh wrongly kept from an earlier round would show.
    for (MeshRenderer* into : {small, big, small}) {
        const engine::render::MeshPtr before = into->GetMesh();
        engine::GameObject& parent = Make("Parent");
        // The callback picks the renderer for each cell: the one below x = 10 goes into the host,
        // and null sends the other to a child of its own.
        const size_t triangles =
            ChunkBaker::Place(cells, parent.GetTransform(), "Cell", 0,
                              [&](const Vector3& at) { return at.x < 10.0f ? into : nullptr; });
        // Both cells count, wherever they end up: 12 + 12 = 24 triangles.
        EXPECT_EQ(triangles, 2 * cube->TriangleCount());
        ASSERT_EQ(into->GetMesh()->Vertices().size(), own + cube->Vertices().size());
        // The boxes differ in size, so the first vertex tells whose mesh comes first.
        EXPECT_EQ(into->GetMesh()->Vertices().front().position, before->Vertices().front().position);
        // The cell no host takes is the parent's first child.
        ASSERT_EQ(parent.GetTransform().Children().size(), 1u);
        EXPECT_EQ(parent.GetTransform().Children().front()->GetGameObject().GetName(), "Cell0");
        // Restores the host's own mesh; otherwise its next round would start with the baked cube
        // already inside and the vertex count would be too high.
        into->SetMesh(before);
    }
}
