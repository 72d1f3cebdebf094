/*
 * Checks the dragon's generated skeleton, its hookup to the Animator and IK components, and the
 * data of its animation clips. The scene tests pass a JSON object list to the fixture's LoadScene,
 * which builds and activates it, and then look bones up from the player's transform by the paths
 * in game::dragon. Bones and references must be in place as soon as LoadScene returns, since only
 * the animator binding test steps any frames. The two clip tests load no scene and read
 * game::dragon::Clips() directly, matching clips by name against lists kept in the tests.
 */
#include "DragonTestSupport.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/BipedIK.h"
#include "engine/anim/FootGrounder.h"
#include "engine/anim/LookAtIK.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/Layers.h"

#include <set>

using namespace dragontest;
using engine::Transform;
using engine::math::Vector3;

namespace {

using DragonModelTest = DragonFixture;

TEST_F(DragonModelTest, BuildsEveryDocumentedBoneWithAMeshUnderTheScaledModel) {
    LoadScene(R"([{"name": "Player", "layer": "Player", "components": [
        {"type": "DragonModel", "fields": {"scale": 1.5}},
        {"type": "Animator", "fields": {"controller": "Dragon"}}]}])");
    GameObject* player = world.Find("Player");
    ASSERT_NE(player, nullptr);
    Transform& root = player->GetTransform();
    // Pinning the count keeps the loop from passing on an empty or shortened path list. Adding or
    // removing a bone means changing this number too.
    ASSERT_EQ(game::dragon::BonePaths().size(), 28u);
    for (const std::string& path : game::dragon::BonePaths()) {
        Transform* bone = root.Find(path);
        ASSERT_NE(bone, nullptr) << path;
        // The scene sets the layer on the player alone, so each bone object has to be given it
        // during the build.
        EXPECT_EQ(bone->GetGameObject().Layer(), game::layers::k_Player) << path;
        auto* renderer = bone->GetGameObject().GetComponent<engine::render::MeshRenderer>();
        ASSERT_NE(renderer, nullptr) << path;
        ASSERT_NE(renderer->GetMesh(), nullptr) << path;
        EXPECT_GT(renderer->GetMesh()->TriangleCount(), 0u) << path;
    }
    // The scale sits on the model child, so the world heights measured below are the unscaled ones
    // times 1.5.
    EXPECT_EQ(root.Find(game::dragon::k_Model)->LocalScale(), Vector3(1.5f));
    EXPECT_TRUE(player->GetComponent<game::DragonModel>()->IsBuilt());

    // Feet stand on the object's origin and the head is the highest point, about 1.5 units up
    // per unit of scale.
    const float foot = root.Find(game::dragon::k_LeftFoot)->Position().y;
    EXPECT_NEAR(foot, game::dragon::k_FootHeight * 1.5f, 0.02f);
    const float head = root.Find(game::dragon::k_Head)->Position().y;
    // At scale 1.5 the head has to lie between 1.8 and 2.7 units above the origin.
    EXPECT_GT(head, 1.2f * 1.5f);
    EXPECT_LT(head, 1.8f * 1.5f);
    EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 0u);
}

TEST_F(DragonModelTest, ReusesAModelChildTheSceneAlreadyHas) {
    LoadScene(R"([{"name": "Player", "components": [{"type": "DragonModel"}],
                   "children": [{"name": "Model", "transform": {"position": [0, 0.1, 0]}}]}])");
    Transform& root = world.Find("Player")->GetTransform();
    // A single child shows that the build filled the existing "Model" object instead of adding a
    // second one beside it.
    ASSERT_EQ(root.ChildCount(), 1u);
    // The scene's 0.1 lift must survive, so the build may not reset the position of a model it
    // reuses.
    EXPECT_EQ(root.Find(game::dragon::k_Model)->LocalPosition(), Vector3(0.0f, 0.1f, 0.0f));
    EXPECT_NE(root.Find(game::dragon::k_Jaw), nullptr);
}

struct BindCase {
    const char* name;
    // JSON array text, pasted unchanged into the player's "components"; the order of its entries
    // is what each case varies.
    const char* components;
    bool playsDragon;
    // True when loading must log the message about listing DragonModel before the Animator.
    bool reportsOrder;
};

class DragonAnimatorBinding : public DragonFixture, public ::testing::WithParamInterface<BindCase> {};

TEST_P(DragonAnimatorBinding, GivesTheAnimatorAControllerWithMotions) {
    const BindCase& c = GetParam();
    LoadScene(std::string(R"([{"name": "Player", "components": )") + c.components + "}]");
    auto* animator = world.Find("Player")->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(animator->Controller(), nullptr);
    // Holds for all three orders: even the misordered case ends up with a controller named
    // "Dragon", and differs here only in the logged message.
    EXPECT_EQ(animator->Controller()->name, "Dragon");
    const bool reported = std::any_of(log.Lines().begin(), log.Lines().end(), [](const auto& line) {
        return line.text.find("list DragonModel before the Animator") != std::string::npos;
    });
    EXPECT_EQ(reported, c.reportsOrder);
    if (c.playsDragon) {
        EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 0u);
        // 0.1 s is six frames at the fixture's 60 a second, enough for the animator to be
        // evaluated before its state is read.
        Step(0.1f);
        EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Locomotion"));
    }
}

// The name field becomes the test's suffix, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    ComponentOrders, DragonAnimatorBinding,
    ::testing::Values(
        BindCase{"ModelThenNamedAnimator",
                 R"([{"type": "DragonModel"}, {"type": "Animator", "fields": {"controller": "Dragon"}}])",
                 true, false},
        BindCase{"UnnamedAnimatorThenModel", R"([{"type": "Animator"}, {"type": "DragonModel"}])", true,
                 false},
        BindCase{"NamedAnimatorBeforeModel",
                 R"([{"type": "Animator", "fields": {"controller": "Dragon"}}, {"type": "DragonModel"}])",
                 false, true}),
    [](const auto& test) { return std::string(test.param.name); });

// The IK components come after DragonModel and name no bones in the scene, so the references
// checked here were filled in during loading.
TEST_F(DragonModelTest, WiresTheBonesIntoEmptyIkComponents) {
    LoadScene(R"([{"name": "Player", "components": [
        {"type": "DragonModel", "fields": {"scale": 2}},
        {"type": "Animator", "fields": {"controller": "Dragon"}},
        {"type": "FootGrounder"}, {"type": "LookAtIK", "fields": {"weight": 0}}, {"type": "BipedIK"}]}])");
    GameObject& player = *world.Find("Player");
    Transform& root = player.GetTransform();
    auto* grounder = player.GetComponent<engine::anim::FootGrounder>();
    EXPECT_EQ(grounder->pelvis.Get(), root.Find(game::dragon::k_Hips));
    ASSERT_EQ(grounder->legs.size(), 4u);
    for (const auto& leg : grounder->legs) {
        ASSERT_TRUE(leg.upper && leg.lower && leg.foot);
        // Each leg must be a direct parent chain, upper to lower to foot, with no bone between.
        EXPECT_EQ(leg.lower->Parent(), leg.upper.Get());
        EXPECT_EQ(leg.foot->Parent(), leg.lower.Get());
    }
    // The foot height is a world distance, so it has to grow with the model: scale 2 doubles the
    // constant.
    EXPECT_FLOAT_EQ(grounder->footHeight, 2.0f * game::dragon::k_FootHeight);

    auto* look = player.GetComponent<engine::anim::LookAtIK>();
    EXPECT_EQ(look->head.Get(), root.Find(game::dragon::k_Head));
    ASSERT_EQ(look->spine.size(), 4u);
    // The spine list ends at the upper neck bone; the head is held in its own field and is not the
    // list's last entry.
    EXPECT_EQ(look->spine.back().Get(), root.Find(game::dragon::k_Neck2));

    auto* biped = player.GetComponent<engine::anim::BipedIK>();
    EXPECT_EQ(biped->leftHand.hand.Get(), root.Find(game::dragon::k_LeftHand));
    EXPECT_EQ(biped->rightHand.upper.Get(), root.Find(game::dragon::k_RightArm));
    EXPECT_EQ(biped->rightHand.lower.Get(), root.Find(game::dragon::k_RightForearm));
}

TEST_F(DragonModelTest, EveryClipKeysOnlyDragonBonesAndLoopsWhereItShould) {
    const std::set<std::string> bones(game::dragon::BonePaths().begin(), game::dragon::BonePaths().end());
    const std::set<std::string> looping = {"DragonIdle",      "DragonWalk", "DragonRun",  "DragonTurnLeft",
                                           "DragonTurnRight", "DragonRise", "DragonFall", "DragonHover",
                                           "DragonFly",       "DragonGlide"};
    for (const auto& clip : game::dragon::Clips()) {
        SCOPED_TRACE(clip->name);
        // Compares both ways: a listed clip that does not loop fails, and so does a looping clip
        // missing from the list. A new looping clip must be added above.
        EXPECT_EQ(clip->loop, looping.contains(clip->name));
        EXPECT_GE(clip->length, 0.3f);
        EXPECT_LE(clip->length, 3.0f);
        for (const auto& curve : clip->curves) {
            // A curve with an empty path names no bone, so neither the bone lookup nor the need
            // for rotation keys applies to it.
            if (curve.path.empty())
                continue;
            EXPECT_TRUE(bones.contains(curve.path)) << curve.path;
            EXPECT_FALSE(curve.rotation.empty()) << curve.path;
        }
        if (clip->loop) {
            // A loop ends in the pose it starts with, so it wraps without a jump.
            for (const auto& curve : clip->curves) {
                // Curves without rotation keys are skipped, because front() and back() on an empty
                // list are undefined.
                if (!curve.rotation.empty()) {
                    EXPECT_LT(engine::math::Angle(curve.rotation.front().value, curve.rotation.back().value),
                              0.5f)
                        << curve.path;
                }
            }
        }
    }
}

TEST_F(DragonModelTest, RootMotionOnlyInTheGaitsThatMoveTheDragon) {
    const std::set<std::string> moving = {"DragonWalk", "DragonRun", "DragonRunLand"};
    for (const auto& clip : game::dragon::Clips()) {
        Vector3 dp;
        engine::math::Quaternion dr;
        // Asks for the travel over the whole clip, from time 0 to its length, as one displacement.
        clip->RootMotion(0.0f, clip->length, dp, dr);
        // Also an equality: the three listed clips must travel forward along +z, and any other,
        // such as DragonIdle, must not. Sideways and vertical travel must be zero for all clips.
        EXPECT_EQ(dp.z > 0.0f, moving.contains(clip->name)) << clip->name;
        EXPECT_FLOAT_EQ(dp.x, 0.0f) << clip->name;
        EXPECT_FLOAT_EQ(dp.y, 0.0f) << clip->name;
    }
}

} // namespace
