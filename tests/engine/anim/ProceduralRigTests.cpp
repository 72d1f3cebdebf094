/*
 * Checks the procedural rig helpers on a three-bone chain: leaf names, the window curve, clips
 * sampled from a pose function, and the skeleton built from a bone table. The clip and skeleton
 * tests share one table, whose paths name the curves in a clip and also place the bones under the
 * pivot. Expected key counts, rotations and positions follow from that table's rest pose and the
 * clip lengths chosen.
 */
#include "AnimTestSupport.h"
#include "engine/anim/ProceduralRig.h"

using namespace animtest;

namespace {

enum class Bone { Root, Arm, Hand, Count };
using Rig = engine::anim::ProceduralRig<Bone>;

// The number after the path is the parent's row, with -1 for none: Arm's 0 is Root and Hand's 1 is
// Arm. Parents therefore stand before their children.
const Rig::BoneTable& Table() {
    static const Rig::BoneTable bones = {{
        {Bone::Root, "Model/Root", -1, {0.0f, 1.0f, 0.0f}},
        {Bone::Arm, "Model/Root/Arm", 0, {0.5f, 0.0f, 0.0f}, {0.0f, 90.0f, 0.0f}},
        {Bone::Hand, "Model/Root/Arm/Hand", 1, {0.0f, -0.5f, 0.0f}},
    }};
    return bones;
}

// A quaternion and its negation are the same rotation, so the dot product may be near 1 or -1 and
// its sign is dropped.
bool SameRotation(const Quaternion& a, const Quaternion& b) {
    return std::fabs(std::fabs(engine::math::Dot(a, b)) - 1.0f) < 1e-6f;
}

TEST(ProceduralRig, LeafNameIsThePartAfterTheLastSlash) {
    const std::pair<const char*, const char*> cases[] = {
        {"Model/Hips/Spine", "Spine"}, {"Model", "Model"}, {"", ""}, {"Model/", ""}};
    for (const auto& [path, leaf] : cases)
        EXPECT_EQ(engine::anim::LeafName(path), leaf) << path;
}

TEST(ProceduralRig, WindowIsZeroUpToItsStartAndOneFromItsEnd) {
    using engine::anim::shape::Window;
    // The middle case is halfway through the window: (0.4 - 0.2) / (0.6 - 0.2) = 0.5.
    const std::pair<float, float> cases[] = {
        {0.1f, 0.0f}, {0.2f, 0.0f}, {0.4f, 0.5f}, {0.6f, 1.0f}, {0.9f, 1.0f}};
    for (const auto& [u, weight] : cases)
        EXPECT_FLOAT_EQ(Window(u, 0.2f, 0.6f), weight) << u;
    // Just inside either end it has started and not yet finished.
    EXPECT_GT(Window(0.21f, 0.2f, 0.6f), 0.0f);
    EXPECT_LT(Window(0.59f, 0.2f, 0.6f), 1.0f);
}

TEST(ProceduralRig, SampledClipKeysEveryBoneFromStartToEndAtTheKeyRate) {
    // Keys every 1/30 s rounded up to whole intervals, never fewer than two intervals.
    const std::pair<float, size_t> cases[] = {{0.25f, 9u}, {0.0625f, 3u}, {0.03125f, 3u}};
    // 0.25 s is 7.5 intervals, rounded up to 8, which takes 9 keys. 0.0625 s is 1.875, so 2
    // intervals and 3 keys; 0.03125 s is under one and is raised to 2.
    for (const auto& [length, keys] : cases) {
        auto clip = Rig::SampleClip(Table(), "Test", length, true, [](float) { return Rig::Pose{}; });
        ASSERT_EQ(clip->curves.size(), 3u);
        for (const engine::anim::BoneCurve& curve : clip->curves) {
            ASSERT_EQ(curve.rotation.size(), keys) << curve.path << " at " << length;
            EXPECT_EQ(curve.rotation.front().time, 0.0f);
            // The lengths are powers of two, which a float holds exactly, so the last key can be
            // compared without a tolerance.
            EXPECT_EQ(curve.rotation.back().time, length);
        }
    }
}

TEST(ProceduralRig, SampledRotationsTurnFromRestAndOnlyTheRootMoves) {
    std::vector<float> asked;
    auto clip = Rig::SampleClip(Table(), "Test", 0.0625f, false, [&](float u) {
        asked.push_back(u);
        Rig::Pose p;
        p[Bone::Arm] = {30.0f * u, 0.0f, 0.0f};
        p.hips = {0.0f, -0.2f * u, 0.0f};
        return p;
    });
    // This length gives three keys, and the pose function is asked once for each, in order, with
    // the time as a fraction of the clip.
    EXPECT_EQ(asked, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    const engine::anim::BoneCurve& arm = clip->Curve("Model/Root/Arm");
    // The pose's turn is multiplied on the right of the rest rotation, so it acts in the bone's
    // own rested axes. At u = 1 that is 30 degrees about x after the rest's 90 about y.
    EXPECT_TRUE(SameRotation(arm.rotation.back().value, engine::math::Euler(0.0f, 90.0f, 0.0f) *
                                                            engine::math::Euler(30.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(arm.position.empty());
    EXPECT_TRUE(clip->Curve("Model/Root/Arm/Hand").position.empty());
    const engine::anim::BoneCurve& root = clip->Curve("Model/Root");
    ASSERT_EQ(root.position.size(), 3u);
    // The hips offset is added to the root's rest position: 1.0 - 0.2 = 0.8 in y.
    EXPECT_EQ(root.position.back().value, Vector3(0.0f, 0.8f, 0.0f));
}

TEST(ProceduralRig, SkeletonIsBuiltInTableOrderAtRestOnThePivotsLayer) {
    engine::World world;
    GameObject& pivot = world.CreateGameObject("Model");
    pivot.SetLayer(7);
    std::vector<std::string> dressed;
    const auto made =
        Rig::BuildSkeleton(pivot.GetTransform(), Table(), [&](const Rig::BoneDef& def, GameObject& bone) {
            EXPECT_EQ(bone.GetName(), engine::anim::LeafName(def.path));
            dressed.push_back(def.path);
        });
    EXPECT_EQ(dressed, Rig::Paths(Table()));
    // The path starts below the pivot, so the table's leading "Model" is the pivot itself and is
    // not built again.
    ASSERT_EQ(pivot.GetTransform().Find("Root/Arm/Hand"), made[Rig::Index(Bone::Hand)]);
    EXPECT_EQ(made[Rig::Index(Bone::Root)]->Parent(), &pivot.GetTransform());
    for (const Rig::BoneDef& def : Table()) {
        const Transform& t = *made[Rig::Index(def.bone)];
        EXPECT_EQ(t.GetGameObject().Layer(), 7) << def.path;
        EXPECT_EQ(t.LocalPosition(), def.position) << def.path;
        EXPECT_TRUE(SameRotation(t.LocalRotation(), Rig::RestRotation(def))) << def.path;
    }
}

} // namespace
