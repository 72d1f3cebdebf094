/*
 * Drives navigation agents across a small test level and checks how they plan, move, stop and
 * report their state. A mesh is built once for the suite and made current for each test, while
 * each test has its own world. A request made with SetDestination is answered by the next
 * NavSystem update, so tests set a goal, step frames of a sixtieth of a second, then read the
 * agent and its transform. Later tests cover refused requests, fields loaded from scene data, and
 * how often a moving goal causes a new route search.
 */
#include "NavTestGeometry.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/math/Quaternion.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/reflect/TypeInfo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using engine::GameObject;
using engine::nav::NavMesh;
using engine::nav::NavMeshAgent;
using engine::nav::NavSystem;
using engine::nav::PathStatus;
using engine::nav::Vector3;

namespace {

// Distance on the ground plane, leaving out height, because the mesh surface may lie slightly
// above or below the y a test asks for.
float Flat(const Vector3& a, const Vector3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// The static mesh is shared because it is built once and the tests only read it; the world is a
// member, so agents from one test never appear in another.
class Agents : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const navtest::Soup soup = navtest::TestLevel();
        // release hands ownership to the raw static pointer, and TearDownTestSuite deletes it
        // after the last test.
        s_mesh = engine::nav::NavMeshBuilder::Build(soup.Input(), {}).release();
        ASSERT_NE(s_mesh, nullptr);
    }
    static void TearDownTestSuite() {
        delete s_mesh;
        s_mesh = nullptr;
    }
    // Set anew for every test, since a test may clear the current mesh itself.
    void SetUp() override { NavMesh::SetCurrent(s_mesh); }
    // Runs before the fixture's members are destroyed, so the world is taken down with no current
    // mesh.
    void TearDown() override { NavMesh::SetCurrent(nullptr); }

    NavMeshAgent& MakeAgent(const Vector3& at, const char* name = "Walker") {
        GameObject& go = world.CreateGameObject(name);
        // Placed before the component is added, so the agent begins at the given spot.
        go.GetTransform().SetPosition(at);
        return *go.AddComponent<NavMeshAgent>();
    }
    /// One frame as the runtime runs it: first frames, per-frame calls, then the agents.
    void Step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) {
            // The agents come last, so a destination set during this frame's calls is handled in
            // the same frame.
            world.RunFirstFrames();
            world.RunFrame();
            NavSystem::Update(world, dt);
        }
    }
    /// Steps until the agent has been at rest for a while, or `seconds` run out.
    void RunUntilAtRest(NavMeshAgent& agent, float seconds) {
        // Counts frames at rest in a row and starts over on any movement. Thirty of them, half a
        // second, are required, so one frame at zero velocity, as before an agent sets off, does
        // not end the run.
        int still = 0;
        for (int frame = 0; frame < static_cast<int>(seconds * 60.0f) && still < 30; ++frame) {
            Step();
            still = agent.Velocity() == Vector3(0.0f) ? still + 1 : 0;
        }
    }

    static inline NavMesh* s_mesh = nullptr;
    engine::World world;
};

TEST_F(Agents, ReachesTheDestinationAroundTheBoxAndStopsWithinStoppingDistance) {
    NavMeshAgent& agent = MakeAgent({-20, 0, 1});
    agent.stoppingDistance = 1.5f;
    const Vector3 goal(20, 0, -1);
    ASSERT_TRUE(agent.SetDestination(goal));
    EXPECT_TRUE(agent.PathPending());
    // Until the route is found its length is unknown, and infinity keeps a test such as "remaining
    // <= stoppingDistance" from passing too early.
    EXPECT_EQ(agent.RemainingDistance(), engine::math::k_Infinity);

    Step();
    EXPECT_FALSE(agent.PathPending());
    EXPECT_TRUE(agent.HasPath());
    EXPECT_EQ(agent.GetPathStatus(), PathStatus::Complete);
    float previous = agent.RemainingDistance();
    // The straight line is about 40.05 units (40 across, 2 along z), so the route must be longer
    // than 40, while 48 leaves room for the detour but not for a long way round.
    EXPECT_GT(previous, 40.0f);
    EXPECT_LT(previous, 48.0f);

    engine::Transform& body = agent.GetTransform();
    float closestToBox = 100.0f;
    // At most 1800 frames, or 30 seconds. The step above has already set the agent moving, so the
    // velocity test does not end the loop at once.
    for (int frame = 0; frame < 60 * 30 && agent.Velocity() != Vector3(0.0f); ++frame) {
        Step();
        // The remaining length may not grow along the way; the small tolerance absorbs rounding.
        EXPECT_LE(agent.RemainingDistance(), previous + 1e-3f) << "frame " << frame;
        previous = agent.RemainingDistance();
        closestToBox = std::min(closestToBox, navtest::DistanceToCentreBox(body.Position()));
        EXPECT_LE(glm::length(agent.Velocity()), agent.speed + 1e-3f);
        EXPECT_NEAR(body.Position().y, 0.0f, 0.3f) << "stays on the ground";
    }
    RunUntilAtRest(agent, 5);
    EXPECT_EQ(agent.Velocity(), Vector3(0.0f));
    EXPECT_EQ(agent.DesiredVelocity(), Vector3(0.0f));
    EXPECT_LE(agent.RemainingDistance(), agent.stoppingDistance);
    EXPECT_LE(Flat(body.Position(), goal), agent.stoppingDistance + 0.05f);
    // With a stopping distance of 1.5 the agent must rest between 1.2 and 1.55 units from the
    // goal, so stopping far too early fails as well as overshooting.
    EXPECT_GT(Flat(body.Position(), goal), agent.stoppingDistance - 0.3f)
        << "brakes to a stop near the boundary";
    EXPECT_GT(closestToBox, 0.3f);
}

TEST_F(Agents, PathPendingHoldsUntilTheNextUpdateEvenForASecondRequest) {
    NavMeshAgent& agent = MakeAgent({-20, 0, -20});
    agent.SetDestination({-10, 0, -20});
    Step();
    ASSERT_FALSE(agent.PathPending());
    const float before = agent.RemainingDistance();
    EXPECT_TRUE(agent.SetDestination({-30, 0, -20}));
    EXPECT_TRUE(agent.PathPending());
    EXPECT_EQ(agent.Destination(), Vector3(-30, 0, -20));
    Step();
    EXPECT_FALSE(agent.PathPending());
    // The goals lie 10 units to either side of the start. After a frame toward the first one, the
    // way back to the second is the longer, which shows that the route was really replaced.
    EXPECT_GT(agent.RemainingDistance(), before);
}

TEST_F(Agents, WarpMovesAtOnceAndDropsTheRoute) {
    NavMeshAgent& agent = MakeAgent({-20, 0, -20});
    agent.SetDestination({20, 0, -20});
    Step(30);
    ASSERT_TRUE(agent.HasPath());

    // The requested point is one unit above the ground; the warp puts the body on the mesh beneath
    // it.
    ASSERT_TRUE(agent.Warp({10, 1, 30}));
    const Vector3 now = agent.GetTransform().Position();
    EXPECT_LT(Flat(now, {10, 0, 30}), 0.01f);
    EXPECT_NEAR(now.y, 0.0f, 0.3f) << "lands on the mesh";
    EXPECT_FALSE(agent.HasPath());
    EXPECT_EQ(agent.Velocity(), Vector3(0.0f));
    Step(10);
    EXPECT_LT(Flat(agent.GetTransform().Position(), {10, 0, 30}), 0.01f) << "no route: stays put";

    // Too far from the mesh to land on. A refused warp must leave the agent where it was.
    EXPECT_FALSE(agent.Warp({300, 0, 300}));
    EXPECT_LT(Flat(agent.GetTransform().Position(), {10, 0, 30}), 0.01f);
}

TEST_F(Agents, RotationFollowsMovementOnlyWhenUpdateRotationIsOn) {
    NavMeshAgent& fixed = MakeAgent({-40, 0, -30}, "Fixed");
    NavMeshAgent& turning = MakeAgent({-40, 0, -35}, "Turning");
    // A heading of 37 degrees matches neither the direction of travel nor an axis, so any turning
    // shows.
    const auto start = engine::math::Euler(0, 37, 0);
    fixed.GetTransform().SetRotation(start);
    turning.GetTransform().SetRotation(start);
    fixed.updateRotation = false;
    fixed.SetDestination({-10, 0, -30});
    turning.SetDestination({-10, 0, -35});
    Step(120);
    // Compared exactly: with updateRotation off, the rotation must not be written at all.
    EXPECT_EQ(fixed.GetTransform().Rotation(), start);
    EXPECT_GT(fixed.GetTransform().Position().x, -35.0f) << "it still moves";
    // Moving along +X: the turning agent faces +X.
    EXPECT_GT(glm::dot(turning.GetTransform().Forward(), Vector3(1, 0, 0)), 0.99f);
}

TEST_F(Agents, StopBrakesAndResumeCarriesOn) {
    NavMeshAgent& agent = MakeAgent({-40, 0, -40});
    agent.SetDestination({40, 0, -40});
    Step(60);
    // Stop brakes instead of halting at once, hence the wait for rest before the position is
    // recorded.
    agent.Stop();
    RunUntilAtRest(agent, 3);
    ASSERT_EQ(agent.Velocity(), Vector3(0.0f));
    const Vector3 held = agent.GetTransform().Position();
    Step(30);
    EXPECT_EQ(agent.GetTransform().Position(), held);
    // The route survives a stop, which is why Resume needs no new destination.
    EXPECT_TRUE(agent.HasPath());
    agent.Resume();
    Step(30);
    EXPECT_GT(agent.GetTransform().Position().x, held.x + 1.0f);
}

TEST_F(Agents, WithoutUpdatePositionOnlyTheSimulatedPositionMoves) {
    NavMeshAgent& agent = MakeAgent({-40, 0, 40});
    agent.updatePosition = false;
    agent.SetDestination({-20, 0, 40});
    Step(60);
    EXPECT_EQ(agent.GetTransform().Position(), Vector3(-40, 0, 40));
    // The transform stays exactly in place while the simulated position has gone more than 2 units
    // in a second, so a caller can move the body itself from NextPosition or DesiredVelocity.
    EXPECT_GT(agent.NextPosition().x, -38.0f);
    EXPECT_GT(glm::length(agent.DesiredVelocity()), 0.0f);
}

TEST_F(Agents, ATransformMovedByOthersIsFollowedFromWhereItIsPut) {
    // The companion's controller moves the body; the agent must plan on from there.
    NavMeshAgent& agent = MakeAgent({-40, 0, -10});
    agent.SetDestination({-40, 0, 30});
    Step(30);
    // Put far off the route in a single frame. The next update must take this as the new position
    // instead of pulling the body back to the simulated one.
    agent.GetTransform().SetPosition({-30, 0, 10});
    Step();
    EXPECT_LT(Flat(agent.NextPosition(), {-30, 0, 10}), 0.2f);
    RunUntilAtRest(agent, 30);
    EXPECT_LT(Flat(agent.GetTransform().Position(), {-40, 0, 30}), 0.05f);
}

TEST_F(Agents, AnUnreachableDestinationIsApproachedAsFarAsTheRouteGoes) {
    NavMeshAgent& agent = MakeAgent({30, 0, 10});
    agent.SetDestination({30, 0, 25});
    Step();
    EXPECT_EQ(agent.GetPathStatus(), PathStatus::Partial);
    RunUntilAtRest(agent, 10);
    const Vector3 at = agent.GetTransform().Position();
    // The reachable part of the route ends about one unit short of k_WallMin, and the agent
    // settles there instead of refusing to move.
    EXPECT_LT(Flat(at, {30, 0, navtest::k_WallMin - 1.0f}), 0.5f);
    // Asked again every step, as a follower does: the agent stays put and keeps the status.
    for (int i = 0; i < 30; ++i) {
        agent.SetDestination({30, 0, 25});
        // One update per request, so each is answered before the next is made. Repeating an
        // unreachable goal must not set the agent moving again.
        Step();
    }
    EXPECT_EQ(agent.GetPathStatus(), PathStatus::Partial);
    EXPECT_EQ(agent.Velocity(), Vector3(0.0f));
}

TEST_F(Agents, WithoutAMeshNearbyRequestsAreRefusedWithOneErrorLine) {
    NavMeshAgent& agent = MakeAgent({300, 0, 300}, "Lost");
    engine::io::SetLogToStderr(false);
    engine::io::LogCapture log;
    EXPECT_FALSE(agent.SetDestination({0, 0, -20}));
    // Frames between the two requests, so a report repeated by the updates would be counted as
    // well as one repeated by the second call.
    Step(5);
    EXPECT_FALSE(agent.SetDestination({0, 0, -20}));
    engine::io::SetLogToStderr(true);
    // One line for two refused requests and five frames: an agent off the mesh reports it once and
    // does not fill the log.
    EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains("NavMeshAgent on 'Lost' is not on the navigation mesh"));
    EXPECT_FALSE(agent.IsOnNavMesh());

    // The second way to have no mesh: none is current at all, although the agent stands where the
    // level's mesh would be.
    NavMesh::SetCurrent(nullptr);
    NavMeshAgent& meshless = MakeAgent({-20, 0, -20});
    EXPECT_FALSE(meshless.SetDestination({-10, 0, -20}));
    Step();
    EXPECT_EQ(meshless.GetTransform().Position(), Vector3(-20, 0, -20));
}

TEST_F(Agents, SceneFilesSetTheAgentsFields) {
    // Registration has to come first, since the lookup below finds only types already entered in
    // the registry.
    engine::RegisterEngineTypes();
    engine::nav::RegisterNavTypes();
    const engine::TypeInfo* type = engine::TypeRegistry::Find("NavMeshAgent");
    ASSERT_NE(type, nullptr);
    EXPECT_FALSE(type->FindOperations("enabled").empty()) << "inherits the Behaviour switch";

    // The field reader wants a context for resolving object paths. These fields are plain numbers
    // and switches, so a context that refuses every path is enough, and a field that asked for one
    // would fail the read.
    struct NoPaths final : engine::LoadContext {
        GameObject* ResolvePath(std::string_view, std::string& error) override {
            error = "no paths here";
            return nullptr;
        }
    } context;
    NavMeshAgent& agent = MakeAgent({-20, 0, -20});
    const nlohmann::json fields = {{"speed", 6.0},
                                   {"angularSpeed", 240.0},
                                   {"acceleration", 12.0},
                                   {"stoppingDistance", 2.0},
                                   {"autoBraking", false},
                                   {"updatePosition", true},
                                   {"updateRotation", false},
                                   {"baseOffset", 0.25},
                                   {"areaMask", 3},
                                   {"isStopped", true}};
    for (const auto& [name, value] : fields.items()) {
        const engine::FieldInfo* field = type->FindField(name);
        ASSERT_NE(field, nullptr) << name;
        std::string error;
        // The reader takes the object through its Object base, hence the cast from the concrete
        // component.
        ASSERT_TRUE(field->read(static_cast<engine::Object*>(&agent), value, context, error))
            << name << ": " << error;
    }
    EXPECT_EQ(agent.speed, 6.0f);
    EXPECT_EQ(agent.angularSpeed, 240.0f);
    EXPECT_EQ(agent.acceleration, 12.0f);
    EXPECT_EQ(agent.stoppingDistance, 2.0f);
    EXPECT_FALSE(agent.autoBraking);
    EXPECT_FALSE(agent.updateRotation);
    EXPECT_EQ(agent.baseOffset, 0.25f);
    EXPECT_EQ(agent.areaMask, 3);
    // isStopped has no public field here; its value shows through the same state that Stop and
    // Resume change.
    EXPECT_TRUE(agent.IsStopped());
    EXPECT_NE(type->FindOperation("Resume", engine::ArgKind::None), nullptr);
    EXPECT_NE(type->FindOperation("Stop", engine::ArgKind::None), nullptr);
}

} // namespace

// The rows sit just on either side of two limits, k_ReplanDistance for how far the goal has moved
// and k_StaleSeconds for how old the route is. Passing either one brings a new search, while below
// both the end of the existing route is moved instead.
TEST_F(Agents, AWalkingTargetMovesTheRouteEndAndIsSearchedForAgainOnlyFarOrLate) {
    // Each case: where the target goes after the first search, and how long after it.
    struct Case {
        const char* what;
        float moved;   // units along +Z
        float seconds; // after the first search
        bool searched;
    };
    const float far = NavMeshAgent::k_ReplanDistance;
    const float late = NavMeshAgent::k_StaleSeconds;
    for (const Case& c : {Case{"a short move, soon", far - 0.05f, late * 0.5f, false},
                          Case{"a move just past the distance", far + 0.05f, late * 0.5f, true},
                          Case{"a short move, just before the route ages", 0.2f, late - 0.1f, false},
                          Case{"a short move, once the route has aged", 0.2f, late + 0.1f, true}}) {
        NavMeshAgent& agent = MakeAgent({-20, 0, -20}, c.what);
        agent.Stop(); // holds still, so the route's length tells where its end is
        const Vector3 goal(-10, 0, -20);
        agent.SetDestination(goal);
        // Adding 0.5 before the cast rounds to the nearest whole frame; truncation could lose one,
        // which matters for rows set 0.1 seconds from the limit.
        Step(static_cast<int>(c.seconds * 60.0f + 0.5f));
        // The first search is done and no further one has come from time passing alone; a later
        // count of 2 is therefore due to the second request.
        ASSERT_EQ(agent.RoutesSearched(), 1u) << c.what;
        const Vector3 moved = goal + Vector3(0, 0, c.moved);
        agent.SetDestination(moved);
        Step();
        EXPECT_EQ(agent.RoutesSearched(), c.searched ? 2u : 1u) << c.what;
        EXPECT_NEAR(agent.RemainingDistance(), Flat(agent.GetTransform().Position(), moved), 0.05f)
            << c.what << ": the route ends at the target either way";
        // The rows start at the same spot, so the agent is removed before the next one is placed
        // there.
        engine::DestroyImmediate(agent.GetGameObject());
    }
}

TEST_F(Agents, AFollowerOfAWalkingTargetSearchesSeldomAndStillCatchesUp) {
    NavMeshAgent& agent = MakeAgent({-20, 0, -20});
    agent.stoppingDistance = 1.0f;
    Vector3 target(-14, 0, -20);
    const int frames = 4 * 60;
    for (int frame = 0; frame < frames; ++frame) {
        // Adds up to 1.5 units a second, so over the 240 frames the target walks 6 units, from x =
        // -14 to x = -8.
        target.x += 1.5f / 60.0f; // slower than the agent
        agent.SetDestination(target);
        Step();
    }
    // The target has stopped by now, which lets the agent close the remaining gap and come to
    // rest.
    RunUntilAtRest(agent, 5);
    EXPECT_LE(Flat(agent.GetTransform().Position(), target), agent.stoppingDistance + 0.05f);
    // 6 units walked in 4 s: a search at the start, then at most one per aged route or per
    // k_ReplanDistance walked.
    EXPECT_LE(agent.RoutesSearched(), 1u + static_cast<uint64_t>(4.0f / NavMeshAgent::k_StaleSeconds) +
                                          static_cast<uint64_t>(6.0f / NavMeshAgent::k_ReplanDistance));
    // The lower bound shows that the goal was searched for again at least once; the upper bound
    // alone would also hold for an agent that never did.
    EXPECT_GE(agent.RoutesSearched(), 2u);
}
