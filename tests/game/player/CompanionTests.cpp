#include "../../engine/nav/NavTestGeometry.h"
#include "PlayerTestSupport.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBuilder.h"
#include "game/actors/AIController.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace playertest;
using engine::nav::NavMesh;
using engine::nav::NavMeshAgent;
using engine::nav::PathStatus;

namespace {

// The companion's ground: a 60 x 60 plane centred on the origin with a walled-off square whose
// walls run along x = 10, x = 20, z = 10 and z = 20. The physics ground under it is the flat
// terrain of the player's world; the walls exist only for navigation.
constexpr float k_WallMin = 10.0f;
constexpr float k_WallMax = 20.0f;
constexpr float k_WallHalf = 0.5f;
constexpr float k_ArrivalSlack = 0.35f; ///< how far past the stopping distance a halt may end

float Flat(const Vector3& a, const Vector3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

/// Records, inside each physics step after the companion's own, what other game code would see
/// of it there: where its agent stands and whether it counts as arrived.
class AgentProbe : public engine::Behaviour {
public:
    engine::Ref<AS::AIController> ai;
    float lastGap = -1.0f; ///< horizontal distance from the agent's mesh position to the body
    bool reached = false;

protected:
    void OnPhysicsStep() override {
        if (!ai || !ai->agent())
            return;
        lastGap = Flat(ai->agent()->NextPosition(), ai->GetTransform().Position());
        reached = ai->ReachDestination();
    }
};

class Companion : public PlayerWorld {
protected:
    static void SetUpTestSuite() {
        navtest::Soup soup;
        soup.AddGround(-30.0f, -30.0f, 30.0f, 30.0f, 0.0f, 10.0f);
        const float t = k_WallHalf;
        soup.AddBox({k_WallMin - t, 0.0f, k_WallMin - t}, {k_WallMax + t, 3.0f, k_WallMin + t});
        soup.AddBox({k_WallMin - t, 0.0f, k_WallMax - t}, {k_WallMax + t, 3.0f, k_WallMax + t});
        soup.AddBox({k_WallMin - t, 0.0f, k_WallMin - t}, {k_WallMin + t, 3.0f, k_WallMax + t});
        soup.AddBox({k_WallMax - t, 0.0f, k_WallMin - t}, {k_WallMax + t, 3.0f, k_WallMax + t});
        std::string error;
        s_mesh = engine::nav::NavMeshBuilder::Build(soup.Input(), {}, &error).release();
        ASSERT_NE(s_mesh, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete s_mesh;
        s_mesh = nullptr;
    }
    void SetUp() override {
        NavMesh::SetCurrent(s_mesh);
        MakeGround();
        camera = &MakeCamera();
    }
    void TearDown() override { NavMesh::SetCurrent(nullptr); }

    void MakeHub() {
        hub = &MakeHubOnly();
        hub->Player = &dragon->GetTransform();
    }

    /// A companion dragon built as the gameplay scene builds one: rigid body, capsule, animator
    /// and CharacterController on the object, the AIController next to them, the agent on a child.
    void MakeCompanion(const Vector3& at) {
        GameObject& go = rt.World().CreateGameObject("Companion");
        go.SetLayer(game::layers::k_Companion);
        go.GetTransform().SetPosition(at);
        GameObject& model = rt.World().CreateGameObject("Model");
        model.GetTransform().SetParent(&go.GetTransform(), false);
        rt.World().CreateGameObject("Body").GetTransform().SetParent(&model.GetTransform(), false);
        companionBody = go.AddComponent<engine::Rigidbody>();
        auto* capsule = go.AddComponent<engine::CapsuleCollider>();
        capsule->SetRadius(0.4f);
        capsule->SetHeight(1.6f);
        capsule->SetCenter(Vector3(0.0f, 0.9f, 0.0f));
        go.AddComponent<Animator>()->SetController(rt->GetAnimation().LoadController("PlayerTest"));
        walker = go.AddComponent<AS::CharacterController>();
        walker->m_Character = &model.GetTransform();
        auto grounder = std::make_shared<AS::Grounder>();
        grounder->GroundCheckOffset = {Vector3(0.0f, 0.0f, 0.4f), Vector3(0.0f, 0.0f, -0.4f),
                                       Vector3(0.3f, 0.0f, 0.0f), Vector3(-0.3f, 0.0f, 0.0f)};
        walker->m_Grounder = grounder;
        walker->GroundMask = engine::physics::LayerMask(game::layers::Bit(game::layers::k_Ground));
        ai = go.AddComponent<AS::AIController>();
        GameObject& agentObject = rt.World().CreateGameObject("Agent");
        agentObject.GetTransform().SetParent(&go.GetTransform(), false);
        agent = agentObject.AddComponent<NavMeshAgent>();
        agent->SetEnabled(false); // the AIController enables it
        companion = &go;
    }

    /// Created after the companion, so its physics step runs after the companion's.
    AgentProbe& MakeProbe() {
        auto* probe = rt.World().CreateGameObject("Probe").AddComponent<AgentProbe>();
        probe->ai = ai;
        return *probe;
    }

    Vector3 CompanionPosition() const { return companion->GetTransform().Position(); }
    float Gap() const { return Flat(CompanionPosition(), Position()); }
    float CompanionSpeed() const {
        const Vector3 v = companionBody->Velocity();
        return std::hypot(v.x, v.z);
    }

    /// Steps until the companion has stood still for half a second, or `seconds` run out; true
    /// when it came to rest.
    bool RunUntilCompanionRests(float seconds) {
        int still = 0;
        for (int frame = 0; frame < static_cast<int>(seconds / k_Dt) && still < 30; ++frame) {
            Step(1);
            still = CompanionSpeed() < 0.05f ? still + 1 : 0;
        }
        return still >= 30;
    }

    static inline NavMesh* s_mesh = nullptr;
    GameObject* companion = nullptr;
    engine::Rigidbody* companionBody = nullptr;
    AS::CharacterController* walker = nullptr;
    AS::AIController* ai = nullptr;
    NavMeshAgent* agent = nullptr;
};

} // namespace

TEST_F(Companion, WaitsForTheGameManagerThenFollowsThePlayer) {
    MakeDragon(Vector3(0.0f, 0.0f, 9.0f));
    MakeCompanion(Vector3(0.0f));
    Step(60);
    EXPECT_EQ(ai->agent(), agent);
    EXPECT_EQ(ai->character(), walker);
    EXPECT_NE(ai->m_Animator(), nullptr);
    EXPECT_TRUE(agent->IsActiveAndEnabled());
    EXPECT_EQ(agent->GetTransform().Parent(), &companion->GetTransform());
    EXPECT_FALSE(agent->updateRotation);
    EXPECT_TRUE(agent->updatePosition);
    EXPECT_EQ(ai->target.Get(), nullptr);
    EXPECT_LT(Flat(CompanionPosition(), Vector3(0.0f)), 0.05f) << "no target: it stands";

    agent->Stop(); // halted by other code meanwhile: following resumes it
    MakeHub();
    Step(1);
    EXPECT_EQ(ai->target.Get(), &dragon->GetTransform());
    ASSERT_TRUE(RunUntilCompanionRests(8.0f));
    EXPECT_LE(Gap(), ai->StoppingDistance + k_ArrivalSlack);
    EXPECT_GT(Gap(), 0.8f) << "stopped short of the player, not on it";
    EXPECT_TRUE(ai->ReachDestination());
}

namespace {

struct FollowCase {
    float stoppingDistance;
    Vector3 start;  ///< player, companion at the origin facing +Z
    Vector3 moveTo; ///< where the player goes next
};

void PrintTo(const FollowCase& c, std::ostream* out) {
    *out << "stopping " << c.stoppingDistance << ", player (" << c.start.x << ", " << c.start.z << ") then ("
         << c.moveTo.x << ", " << c.moveTo.z << ")";
}

class CompanionFollow : public Companion, public testing::WithParamInterface<FollowCase> {};

} // namespace

TEST_P(CompanionFollow, StandsStillWithinStoppingDistanceAndFollowsWhenTheTargetLeaves) {
    const FollowCase& c = GetParam();
    MakeDragon(c.start);
    MakeHub();
    MakeCompanion(Vector3(0.0f));
    ai->StoppingDistance = c.stoppingDistance;
    const AgentProbe& probe = MakeProbe();

    float drift = 0.0f;
    for (int i = 0; i < 120; ++i) {
        Step(1);
        drift = std::max(drift, Flat(CompanionPosition(), Vector3(0.0f)));
    }
    EXPECT_LT(drift, 0.05f) << "inside the stopping distance it stands";
    EXPECT_TRUE(ai->ReachDestination());
    EXPECT_TRUE(probe.reached) << "arrived as seen from the physics step too, where the destination is set";

    dragon->GetTransform().SetPosition(c.moveTo);
    Step(2);
    EXPECT_FALSE(ai->ReachDestination()) << "a target that left is no longer reached";
    ASSERT_TRUE(RunUntilCompanionRests(12.0f));
    EXPECT_LE(Gap(), c.stoppingDistance + k_ArrivalSlack);
    EXPECT_GT(Gap(), c.stoppingDistance - 1.0f);
    EXPECT_TRUE(ai->ReachDestination());
    EXPECT_LT(std::fabs(CompanionPosition().y), 0.05f) << "walked, on the ground";
}

INSTANTIATE_TEST_SUITE_P(
    Companion, CompanionFollow,
    testing::Values(FollowCase{2.0f, {0.0f, 0.0f, 1.5f}, {0.0f, 0.0f, 12.0f}},    // straight on
                    FollowCase{2.0f, {1.2f, 0.0f, 0.0f}, {-9.0f, 0.0f, -7.0f}},   // behind
                    FollowCase{4.0f, {-3.0f, 0.0f, 2.0f}, {25.0f, 0.0f, 3.0f}},   // far
                    FollowCase{1.0f, {0.0f, 0.0f, -0.9f}, {6.0f, 0.0f, -6.0f}})); // short

TEST_F(Companion, ATargetBehindWallsIsApproachedButNeverReached) {
    // The player stands inside the walled-off square, on ground no route reaches.
    MakeDragon(Vector3(15.0f, 0.0f, 15.0f));
    MakeHub();
    MakeCompanion(Vector3(0.0f));

    bool everReached = false;
    const auto walk = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / k_Dt); ++i) {
            Step(1);
            everReached = everReached || ai->ReachDestination();
        }
    };
    walk(8.0f);
    EXPECT_FALSE(everReached);
    EXPECT_EQ(agent->GetPathStatus(), PathStatus::Partial);
    EXPECT_LT(Flat(agent->Destination(), Position()), 1e-3f) << "still asks for the player itself";
    ASSERT_FALSE(agent->Corners().empty());
    const Vector3 routeEnd = agent->Corners().back();
    // The route ends outside the walls, at the reachable point nearest the player.
    EXPECT_LT(Flat(routeEnd, Position()), 6.5f);
    EXPECT_GT(Flat(routeEnd, Position()), 5.0f);
    EXPECT_LE(Flat(CompanionPosition(), routeEnd), ai->StoppingDistance + k_ArrivalSlack)
        << "walked as far as the route goes";
    EXPECT_LT(CompanionSpeed(), 0.05f);

    // Keeps trying: the player moves next to the square's west wall, and the companion walks
    // round the outside after it.
    dragon->GetTransform().SetPosition(Vector3(11.0f, 0.0f, 15.0f));
    walk(8.0f);
    EXPECT_FALSE(everReached);
    EXPECT_EQ(agent->GetPathStatus(), PathStatus::Partial);
    const Vector3 newEnd = agent->Corners().back();
    EXPECT_LT(Flat(newEnd, Vector3(k_WallMin - k_WallHalf - 0.5f, 0.0f, 15.0f)), 0.5f)
        << "outside the wall nearest the player";
    EXPECT_LE(Flat(CompanionPosition(), newEnd), ai->StoppingDistance + k_ArrivalSlack);
    const Vector3 p = CompanionPosition();
    EXPECT_FALSE(p.x > k_WallMin - k_WallHalf && p.x < k_WallMax + k_WallHalf &&
                 p.z > k_WallMin - k_WallHalf && p.z < k_WallMax + k_WallHalf)
        << "went round the walls, not through them";
}

namespace {

struct PushCase {
    Vector3 push;
    bool following; ///< the player is far enough that the companion walks after it
};

void PrintTo(const PushCase& c, std::ostream* out) {
    *out << "push (" << c.push.x << ", " << c.push.z << ")"
         << (c.following ? " while following" : " at rest");
}

class CompanionPush : public Companion, public testing::WithParamInterface<PushCase> {};

} // namespace

TEST_P(CompanionPush, APushedCompanionTakesItsAgentAlongInTheNextPhysicsStep) {
    const PushCase& c = GetParam();
    MakeDragon(Vector3(0.0f, 0.0f, c.following ? 14.0f : 1.5f));
    MakeHub();
    MakeCompanion(Vector3(0.0f));
    AgentProbe* probe = &MakeProbe();
    Step(c.following ? 40 : 60);

    companion->GetTransform().SetPosition(CompanionPosition() + c.push);
    // A frame one physics step long: the step comes before the agents' own update, so what the
    // probe sees is the companion's doing alone.
    probe->lastGap = -1.0f;
    rt.Step(1, engine::physics::PhysicsWorld::k_FixedStep);
    ASSERT_GE(probe->lastGap, 0.0f) << "the frame ran a physics step";
    EXPECT_LT(probe->lastGap, 0.05f) << "the agent stands with the companion right after the step";
    EXPECT_LT(Flat(agent->GetTransform().Position(), CompanionPosition()), 0.2f);

    ASSERT_TRUE(RunUntilCompanionRests(10.0f));
    EXPECT_LE(Gap(), ai->StoppingDistance + k_ArrivalSlack) << "follows on from where it was pushed to";
    EXPECT_LT(Flat(agent->GetTransform().Position(), CompanionPosition()), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Companion, CompanionPush,
                         testing::Values(PushCase{{3.0f, 0.0f, 0.0f}, false},
                                         PushCase{{-0.8f, 0.0f, 0.6f}, false},
                                         PushCase{{0.0f, 0.0f, -4.0f}, true}));
