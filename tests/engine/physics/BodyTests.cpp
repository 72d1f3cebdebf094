/*
 * Drives rigid bodies through a physics world and compares where they end up with values worked
 * out by hand. Most tests build objects with the fixture's helpers, run a number of fixed steps,
 * then read the pose from the transform and the velocity from the body. The determinism and
 * start-up tests build their own worlds, because there the set-up itself is under test. The last
 * tests step through a clock at varying frame times, where the transform holds the drawn, blended
 * pose and the body holds the simulated one.
 */
#include "PhysicsFixture.h"
#include "engine/time/Clock.h"

#include <cmath>

using engine::ForceMode;
using engine::GameObject;
using engine::Rigidbody;
using engine::RigidbodyConstraints;
using engine::math::Vector3;
using test::PhysicsTest;

namespace {
// Many expectations scale with this step, but several have 0.02 s built in: fifty steps count as
// one second, 150 m/s is 3 m a step, and three steps at 1 m/s make 0.06. Those numbers need
// changing along with the step.
constexpr float k_Dt = engine::physics::PhysicsWorld::k_FixedStep;
// A magnitude, so expectations put the minus sign in themselves. It has to match the gravity the
// physics world applies.
constexpr float k_G = 9.81f;
} // namespace

// Fifty steps are 1 s, so the speed is 9.81 and the drop 9.81 * 0.0004 * 1275 = 5.003. Moving the
// position before the velocity would drop it only 4.807, far outside the tolerance, so this pins
// the order of integration. Any drag on a new body would fail it as well.
TEST_F(PhysicsTest, FallingBodyFollowsVEqualsGT) {
    auto& ball = Make("Ball", {0.0f, 100.0f, 0.0f});
    Sphere(ball, 0.5f);
    Rigidbody* rb = Body(ball);
    constexpr int k_Steps = 50;
    StepFrames(k_Steps);
    const float t = k_Steps * k_Dt;
    EXPECT_NEAR(rb->Velocity().y, -k_G * t, 1e-3f);
    // Semi-implicit integration: the drop is g dt^2 N (N + 1) / 2, within g t dt / 2 of g t^2 / 2.
    EXPECT_NEAR(ball.GetTransform().Position().y, 100.0f - k_G * k_Dt * k_Dt * k_Steps * (k_Steps + 1) / 2.0f,
                1e-3f);
    EXPECT_FLOAT_EQ(ball.GetTransform().Position().x, 0.0f);
}

// One metre in 50 steps also shows that a new body loses no speed to drag.
TEST_F(PhysicsTest, BodyWithoutGravityKeepsItsVelocity) {
    auto& ball = Make("Ball", {0.0f, 10.0f, 0.0f});
    Sphere(ball, 0.5f);
    Rigidbody* rb = Body(ball, 1.0f, false);
    rb->SetVelocity({1.0f, 0.0f, 0.0f});
    StepFrames(50);
    EXPECT_NEAR(ball.GetTransform().Position().x, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(ball.GetTransform().Position().y, 10.0f);
}

TEST_F(PhysicsTest, BodyComesToRestOnStaticGround) {
    Ground();
    auto& crate = Make("Crate", {0.0f, 3.0f, 0.0f});
    Box(crate, {1.0f, 1.0f, 1.0f});
    Rigidbody* rb = Body(crate);
    // The crate falls 2.5 m in about 0.7 s, so of these 3 s more than 2 are left for it to settle.
    // It rests with its centre half its height above y = 0.
    StepFrames(150);
    EXPECT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(rb->Velocity().y, 0.0f, 0.05f);
}

TEST_F(PhysicsTest, FrozenAxesStayPutWhateverPushesThem) {
    auto& puck = Make("Puck", {1.0f, 2.0f, 3.0f});
    // A starting turn other than identity shows that freezing holds the present rotation rather
    // than resetting it.
    puck.GetTransform().SetEulerAngles({0.0f, 30.0f, 0.0f});
    const auto rotation = puck.GetTransform().Rotation();
    Box(puck, {1.0f, 1.0f, 1.0f});
    Rigidbody* rb = Body(puck, 2.0f, true);
    // Set before the velocity, so that the check below sees the frozen components dropped straight
    // away, without a step. Gravity is on too, so the frozen Y also has to withstand that.
    rb->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezePositionX |
                       RigidbodyConstraints::FreezeRotation);
    rb->SetVelocity({5.0f, 5.0f, 1.0f});
    EXPECT_EQ(rb->Velocity(), Vector3(0.0f, 0.0f, 1.0f)) << "frozen axes read 0";
    for (int i = 0; i < 20; ++i) {
        rb->AddForce({30.0f, 50.0f, 0.0f});
        rb->AddTorque({10.0f, 20.0f, 30.0f}, ForceMode::Impulse);
        StepFrames();
    }
    const Vector3 p = puck.GetTransform().Position();
    // Compared exactly: a frozen axis may not pick up even a rounding error in 20 steps. The free
    // axis gets a tolerance, having added up 20 moves of 0.02 to reach 3.4.
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_NEAR(p.z, 3.0f + 20 * k_Dt, 1e-4f) << "the free axis still moves";
    EXPECT_TRUE(engine::math::Approximately(puck.GetTransform().Rotation(), rotation));
    EXPECT_EQ(rb->AngularVelocity(), Vector3(0.0f));
}

TEST_F(PhysicsTest, FreezingOneRotationAxisLeavesTheOthersFree) {
    auto& top = Make("Top", {0.0f, 0.0f, 0.0f});
    Box(top, {1.0f, 1.0f, 1.0f});
    Rigidbody* rb = Body(top, 1.0f, false);
    // Without drag the spin about Y must still be 3 after the steps. A cube has the same inertia
    // about its three axes, so spin does not leak from one to another.
    rb->SetAngularDrag(0.0f);
    rb->SetConstraints(RigidbodyConstraints::FreezeRotationX);
    rb->SetAngularVelocity({2.0f, 3.0f, 0.0f});
    StepFrames(5);
    EXPECT_EQ(rb->AngularVelocity().x, 0.0f);
    EXPECT_NEAR(rb->AngularVelocity().y, 3.0f, 1e-4f);
}

struct ForceCase {
    ForceMode mode;
    float expectedSpeed; // after one step, for 4 units along +X on a 2 kg body
};

// Joins the fixture to a parameter, so each case runs in a fresh world.
class ForceModes : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModes, ChangeVelocityOfATwoKilogramBody) {
    auto& crate = Make("Crate", {0.0f, 0.0f, 0.0f});
    Box(crate, {1.0f, 1.0f, 1.0f});
    Rigidbody* rb = Body(crate, 2.0f, false);
    rb->AddForce({4.0f, 0.0f, 0.0f}, GetParam().mode);
    StepFrames();
    EXPECT_NEAR(rb->Velocity().x, GetParam().expectedSpeed, 1e-5f);
    // The second step would double the speed in Force and Acceleration modes if the stored push
    // were not cleared after the first.
    StepFrames();
    EXPECT_NEAR(rb->Velocity().x, GetParam().expectedSpeed, 1e-5f) << "a push acts once";
}

// On 2 kg the four modes give four different speeds: 0.04, 0.08, 2 and 4. On 1 kg Force would
// equal Acceleration and Impulse would equal VelocityChange, hiding a mix-up.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModes,
                         ::testing::Values(ForceCase{ForceMode::Force, 4.0f / 2.0f * k_Dt},
                                           ForceCase{ForceMode::Acceleration, 4.0f * k_Dt},
                                           ForceCase{ForceMode::Impulse, 4.0f / 2.0f},
                                           ForceCase{ForceMode::VelocityChange, 4.0f}));

TEST_F(PhysicsTest, RelativeForceUsesTheBodysAxes) {
    auto& crate = Make("Crate", {0.0f, 0.0f, 0.0f});
    crate.GetTransform().SetEulerAngles({0.0f, 90.0f, 0.0f}); // local +Z now points along world +X
    Box(crate, {1.0f, 1.0f, 1.0f});
    Rigidbody* rb = Body(crate, 1.0f, false);
    // A velocity change can be read back at once, so no step is run before the checks.
    rb->AddRelativeForce({0.0f, 0.0f, 3.0f}, ForceMode::VelocityChange);
    EXPECT_NEAR(rb->Velocity().x, 3.0f, 1e-5f);
    EXPECT_NEAR(rb->Velocity().z, 0.0f, 1e-5f);
}

TEST_F(PhysicsTest, ExplosionFallsOffLinearlyAndStopsAtItsRadius) {
    // One body near the centre, one further out and one past the radius of 5, which should get 8,
    // 4 and 0. With a mass of 1 the impulse equals the speed.
    const float distances[] = {1.0f, 3.0f, 6.0f};
    std::vector<Rigidbody*> bodies;
    for (float d : distances) {
        auto& go = Make("Body", {d, 0.0f, 0.0f});
        Sphere(go, 0.1f);
        bodies.push_back(Body(go, 1.0f, false));
    }
    for (Rigidbody* rb : bodies)
        rb->AddExplosionForce(10.0f, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, ForceMode::Impulse);
    // The falloff uses the distance to the body's centre. Measured to the near side of the sphere,
    // at 0.9, the result would be 8.2.
    EXPECT_NEAR(bodies[0]->Velocity().x, 10.0f * (1.0f - 1.0f / 5.0f), 1e-4f);
    EXPECT_NEAR(bodies[1]->Velocity().x, 10.0f * (1.0f - 3.0f / 5.0f), 1e-4f);
    EXPECT_EQ(bodies[2]->Velocity(), Vector3(0.0f)) << "beyond the radius nothing happens";
    EXPECT_NEAR(bodies[0]->Velocity().y, 0.0f, 1e-5f);
}

TEST_F(PhysicsTest, ExplosionUpwardsModifierLiftsBodiesBesideIt) {
    auto& go = Make("Body", {2.0f, 0.0f, 0.0f});
    Sphere(go, 0.1f);
    Rigidbody* rb = Body(go, 1.0f, false);
    rb->AddExplosionForce(10.0f, {0.0f, 0.0f, 0.0f}, 0.0f, 2.0f, ForceMode::VelocityChange);
    // Pushed from (0, -2, 0): along (2, 2, 0) normalised, full force since radius 0 has no falloff.
    EXPECT_NEAR(rb->Velocity().x, 10.0f / std::sqrt(2.0f), 1e-4f);
    // The sideways distance and the modifier are both 2, so the push rises at 45 degrees and each
    // component is about 7.07.
    EXPECT_NEAR(rb->Velocity().y, 10.0f / std::sqrt(2.0f), 1e-4f);
}

TEST_F(PhysicsTest, KinematicBodyMovedByCodePushesADynamicOne) {
    Ground();
    auto& pusher = Make("Pusher", {-3.0f, 0.5f, 0.0f});
    Box(pusher, {1.0f, 1.0f, 1.0f});
    Rigidbody* kinematic = Body(pusher);
    kinematic->SetIsKinematic(true);
    auto& crate = Make("Crate", {0.0f, 0.5f, 0.0f});
    Box(crate, {1.0f, 1.0f, 1.0f});
    Body(crate);
    StepFrames(10); // settle
    for (int i = 0; i < 100; ++i) {
        // Each target is built from the transform, so the previous step must already have written
        // its result there. The near faces start 2 m apart, so contact comes after about 40 moves
        // and the crate is pushed for the remaining 60.
        kinematic->MovePosition(pusher.GetTransform().Position() + Vector3(0.05f, 0.0f, 0.0f));
        StepFrames();
    }
    // 100 moves of 0.05 from -3 end at 2.
    EXPECT_NEAR(pusher.GetTransform().Position().x, 2.0f, 1e-3f)
        << "the kinematic body goes exactly where it is sent";
    // Two one-metre boxes touch with their centres 1 m apart; 0.9 leaves room for slight overlap
    // while pushing.
    EXPECT_GT(crate.GetTransform().Position().x, pusher.GetTransform().Position().x + 0.9f)
        << "the crate was pushed ahead of it";
    EXPECT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, TransformMovedByCodeTeleportsTheBodyKeepingItsVelocity) {
    auto& ball = Make("Ball", {0.0f, 0.0f, 0.0f});
    Sphere(ball, 0.5f);
    Rigidbody* rb = Body(ball, 1.0f, false);
    rb->SetVelocity({0.0f, 0.0f, 1.0f});
    StepFrames(5);
    // This also puts z back from 0.1 to 0, so five more steps must give 0.1. A result of 0.2 would
    // mean the body had gone on from its old place.
    ball.GetTransform().SetPosition({10.0f, 0.0f, 0.0f});
    StepFrames(5);
    EXPECT_NEAR(ball.GetTransform().Position().x, 10.0f, 1e-5f);
    EXPECT_NEAR(ball.GetTransform().Position().z, 5 * k_Dt, 1e-4f) << "moves on from where it was put";
}

TEST_F(PhysicsTest, StaticColliderMovedByCodeIsWhereTheBodyLands) {
    GameObject& ground = Ground();
    ground.GetTransform().SetPosition({0.0f, -5.5f, 0.0f}); // top now at y = -5
    auto& crate = Make("Crate", {0.0f, 0.0f, 0.0f});
    Box(crate, {1.0f, 1.0f, 1.0f});
    Body(crate);
    // The crate drops 4.5 m in just under 1 s of the 3 s run, then rests half its height above the
    // moved top.
    StepFrames(150);
    EXPECT_NEAR(crate.GetTransform().Position().y, -4.5f, 0.02f);
}

TEST_F(PhysicsTest, ColliderOnAChildObjectIsPartOfTheBody) {
    Ground();
    auto& body = Make("Body", {0.0f, 3.0f, 0.0f});
    Rigidbody* rb = Body(body);
    auto& foot = world.CreateGameObject("Foot");
    // With false the child's world pose is not preserved; the local position set next places it
    // one metre below the parent.
    foot.GetTransform().SetParent(&body.GetTransform(), false);
    foot.GetTransform().SetLocalPosition({0.0f, -1.0f, 0.0f});
    auto* box = Box(foot, {1.0f, 1.0f, 1.0f});
    // The collider finds its body on the parent object, and does so before any step.
    EXPECT_EQ(box->AttachedRigidbody(), rb);
    StepFrames(150);
    // The box reaches 0.5 below its own centre, which is 1 below the body, so the body stops at
    // 1.5.
    EXPECT_NEAR(body.GetTransform().Position().y, 1.5f, 0.02f)
        << "rests on the child's box, one metre below it";

    rb->SetEnabled(false);
    EXPECT_EQ(box->AttachedRigidbody(), nullptr) << "without its body the collider is static";
}

TEST_F(PhysicsTest, IgnoredLayerPairsPassThroughEachOther) {
    Ground(9);
    auto& crate = Make("Crate", {0.0f, 1.0f, 0.0f}, 8);
    Box(crate, {1.0f, 1.0f, 1.0f});
    Body(crate);
    physics.IgnoreLayerCollision(8, 9);
    // The pair was set as (8, 9) and is asked for as (9, 8): the order of the layers must not
    // matter.
    EXPECT_TRUE(physics.GetIgnoreLayerCollision(9, 8));
    StepFrames(60);
    // In 1.2 s of free fall the crate drops about 7 m. Anything below -2 is already well under the
    // slab, whose bottom is at -1.
    EXPECT_LT(crate.GetTransform().Position().y, -2.0f);
}

TEST_F(PhysicsTest, LayerChangeTakesEffectAtTheNextStep) {
    Ground(9);
    physics.IgnoreLayerCollision(8, 9);
    auto& crate = Make("Crate", {0.0f, 2.0f, 0.0f});
    Box(crate, {1.0f, 1.0f, 1.0f});
    Body(crate);
    StepFrames(100);
    // The crate is still on layer 0, which does collide with layer 9, so it lands as usual.
    EXPECT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.02f);
    // The crate is at rest by now, so the change must also set a resting body falling again.
    crate.SetLayer(8);
    StepFrames(60);
    EXPECT_LT(crate.GetTransform().Position().y, -2.0f);
}

TEST_F(PhysicsTest, StepOfZeroChangesNothing) {
    auto& ball = Make("Ball", {0.0f, 5.0f, 0.0f});
    Sphere(ball, 0.5f);
    Rigidbody* rb = Body(ball);
    rb->AddForce({10.0f, 0.0f, 0.0f});
    // Calls the simulation directly, because StepFrames uses the fixed step. Both gravity and a
    // pending force are waiting, and neither may act over zero time.
    physics.Step(0.0f);
    EXPECT_EQ(ball.GetTransform().Position(), Vector3(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(rb->Velocity(), Vector3(0.0f));
}

TEST_F(PhysicsTest, SleepingBodyStaysUntilWoken) {
    auto& ball = Make("Ball", {0.0f, 5.0f, 0.0f});
    Sphere(ball, 0.5f);
    Rigidbody* rb = Body(ball);
    // Put to sleep in mid-air with gravity on, so an exact, unchanged height proves that the body
    // is skipped. Once woken it falls about 0.2 m in ten steps.
    rb->Sleep();
    StepFrames(10);
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_EQ(ball.GetTransform().Position().y, 5.0f);
    rb->WakeUp();
    StepFrames(10);
    EXPECT_LT(ball.GetTransform().Position().y, 5.0f);
}

TEST_F(PhysicsTest, DisabledBodyKeepsItsVelocityForWhenItReturns) {
    auto& ball = Make("Ball", {0.0f, 0.0f, 0.0f});
    Sphere(ball, 0.5f);
    Rigidbody* rb = Body(ball, 1.0f, false);
    rb->SetVelocity({2.0f, 0.0f, 0.0f});
    ball.SetActive(false);
    // Deactivating the object takes both its body and its collider out of the simulation.
    EXPECT_EQ(physics.BodyCount(), 0u);
    EXPECT_EQ(physics.ColliderCount(), 0u);
    StepFrames(10);
    ball.SetActive(true);
    EXPECT_EQ(rb->Velocity(), Vector3(2.0f, 0.0f, 0.0f));
    StepFrames(10);
    // Only the ten steps after its return count: 0.4 m, not 0.8.
    EXPECT_NEAR(ball.GetTransform().Position().x, 2.0f * 10 * k_Dt, 1e-4f);
}

namespace {
/// Final pose of a small pile of boxes after a fixed number of steps.
std::vector<Vector3> RunPile() {
    // Both worlds are local, so one run leaves nothing behind for the next. The game world owns
    // the boxes; their positions are copied out before it goes.
    engine::World world;
    engine::physics::PhysicsWorld physics;
    auto& ground = world.CreateGameObject("Ground");
    ground.GetTransform().SetPosition({0.0f, -0.5f, 0.0f});
    ground.AddComponent<engine::BoxCollider>()->SetSize({20.0f, 1.0f, 20.0f});
    std::vector<GameObject*> boxes;
    for (int i = 0; i < 5; ++i) {
        auto& go = world.CreateGameObject("Box");
        // Each box is shifted and turned a little more than the one below, which makes the
        // contacts uneven. The fifth starts at (0.4, 5.4, 0.2), turned by 40 degrees.
        go.GetTransform().SetPosition({0.1f * static_cast<float>(i), 1.0f + 1.1f * static_cast<float>(i),
                                       0.05f * static_cast<float>(i)});
        go.GetTransform().SetEulerAngles({0.0f, 10.0f * static_cast<float>(i), 0.0f});
        go.AddComponent<engine::BoxCollider>();
        go.AddComponent<Rigidbody>();
        boxes.push_back(&go);
    }
    for (int i = 0; i < 120; ++i)
        physics.Step(engine::physics::PhysicsWorld::k_FixedStep);
    std::vector<Vector3> poses;
    for (GameObject* go : boxes)
        poses.push_back(go->GetTransform().Position());
    return poses;
}
} // namespace

TEST(PhysicsDeterminism, SameSetupGivesTheSamePoses) {
    // The positions are compared exactly, without a tolerance, so the order in which contacts are
    // solved must not vary between runs.
    EXPECT_EQ(RunPile(), RunPile());
}

TEST(PhysicsWorldStart, TakesInWhatIsAlreadyEnabled) {
    engine::World world;
    auto& ground = world.CreateGameObject("Ground");
    ground.AddComponent<engine::BoxCollider>()->SetSize({10.0f, 1.0f, 10.0f});
    auto& hidden = world.CreateGameObject("Hidden");
    hidden.AddComponent<engine::BoxCollider>();
    hidden.SetActive(false);
    auto& ball = world.CreateGameObject("Ball");
    ball.GetTransform().SetPosition({0.0f, 5.0f, 0.0f});
    ball.AddComponent<engine::SphereCollider>();
    ball.AddComponent<Rigidbody>();

    // Created last on purpose: the objects exist before it, so it has to gather them itself
    // instead of hearing of them as they are added.
    engine::physics::PhysicsWorld physics;
    EXPECT_EQ(engine::physics::PhysicsWorld::Current(), &physics);
    EXPECT_EQ(physics.BodyCount(), 1u);
    EXPECT_EQ(physics.ColliderCount(), 2u) << "the inactive object stays out";
    // The ray takes no world argument, hence the check of Current() above. It starts over the ball
    // at y = 5 and must report that before the ground below.
    auto hit = engine::physics::Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
    // An assert, since the next line dereferences the hit.
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->GetGameObject(), &ball);
}

// A fast body meets a thin wall and a trigger in its way: discrete detection lets it through the
// wall, continuous detection stops it in front and takes out the velocity into the wall; a
// trigger never stops it.
TEST_F(PhysicsTest, ContinuousDetectionStopsAFastBodyAtAThinWallButNotAtATrigger) {
    struct Case {
        engine::CollisionDetectionMode mode;
        bool wallIsTrigger;
        bool stops;
    };
    for (const Case& c : {Case{engine::CollisionDetectionMode::Discrete, false, false},
                          Case{engine::CollisionDetectionMode::Continuous, false, true},
                          Case{engine::CollisionDetectionMode::Continuous, true, false}}) {
        GameObject& wall = Make("Wall", {0.0f, 0.0f, 10.0f});
        // The wall spans z = 9.9 to 10.1. At 3 m a step the ball's centre goes from 9 to 12, so
        // its 0.3 radius overlaps the wall at neither stop and a check of end positions misses it.
        Box(wall, {6.0f, 6.0f, 0.2f}, c.wallIsTrigger);
        GameObject& ball = Make("Ball", {0.0f, 0.0f, 0.0f});
        Sphere(ball, 0.3f);
        engine::Rigidbody* rb = Body(ball, 1.0f, false);
        rb->SetCollisionDetectionMode(c.mode);
        rb->SetVelocity({0.0f, 0.0f, 150.0f}); // 3 m a step
        StepFrames(10);
        const float z = ball.GetTransform().Position().z;
        if (c.stops) {
            // A stopped ball should have its centre near 9.6, the wall's face less the radius; the
            // two bounds bracket that.
            EXPECT_LT(z, 9.9f) << "it stays on its side of the wall";
            EXPECT_GT(z, 9.0f) << "it stops at the wall, not before";
            EXPECT_LE(rb->Velocity().z, 0.1f);
        } else {
            EXPECT_GT(z, 20.0f) << "mode " << static_cast<int>(c.mode) << " trigger " << c.wallIsTrigger;
        }
        // Destroys are deferred to the end of a frame, so one more frame has to run or the next
        // case would meet this wall as well.
        world.Destroy(wall);
        world.Destroy(ball);
        StepFrames(1);
    }
}

namespace {
/// Frames of `dt` the way the runtime runs them: whole physics steps of accumulated time, then
/// the blend of interpolating bodies.
void RunFrames(engine::Clock& clock, engine::physics::PhysicsWorld& physics, float dt, int frames) {
    for (int i = 0; i < frames; ++i) {
        clock.BeginFrame(dt);
        // At 1/30 s a frame holds one or two steps; at 1/240 s most frames hold none.
        const int steps = clock.TakePhysicsSteps(8);
        for (int s = 0; s < steps; ++s)
            physics.Step(k_Dt);
        // Runs even in frames without a step, which is what keeps the drawn pose moving between
        // steps.
        physics.Interpolate(clock.PhysicsStepShare());
    }
}
} // namespace

TEST_F(PhysicsTest, InterpolatedBodyShowsItsPathOneStepBehindAtAnyFrameTime) {
    for (const float dt : {1.0f / 30.0f, 1.0f / 60.0f, 1.0f / 120.0f, 1.0f / 240.0f}) {
        SCOPED_TRACE(dt);
        engine::Clock clock;
        auto& ball = Make("Thrown", {0.0f, 0.0f, 0.0f});
        Sphere(ball, 0.3f);
        Rigidbody* rb = Body(ball, 0.5f, false);
        rb->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
        rb->SetVelocity({3.0f, 0.0f, 0.0f});
        const int frames = static_cast<int>(0.5f / dt);
        for (int f = 0; f < frames; ++f) {
            RunFrames(clock, physics, dt, 1);
            const float t = static_cast<float>(clock.Time());
            // Counts the whole steps done so far. The small addition keeps a time that lands on a
            // step, such as 0.1 s, from being rounded down to one step too few.
            const float steppedX = 3.0f * k_Dt * std::floor(t / k_Dt + 1e-4f);
            // Shown: where the body was one step ago at this frame's time, so it moves every frame.
            if (t >= k_Dt)
                EXPECT_NEAR(ball.GetTransform().Position().x, 3.0f * (t - k_Dt), 1e-4f) << "frame " << f;
            // The simulation's own pose stays the stepped one.
            EXPECT_NEAR(rb->Position().x, steppedX, 1e-4f) << "frame " << f;
        }
        // RunFrames does not flush deferred destroys, so the ball is removed at once to keep it
        // out of the next round.
        engine::DestroyImmediate(ball);
    }
}

TEST_F(PhysicsTest, CodeMovingAnInterpolatedBodyBetweenStepsIsATeleport) {
    engine::Clock clock;
    auto& ball = Make("Thrown", {0.0f, 0.0f, 0.0f});
    Sphere(ball, 0.3f);
    Rigidbody* rb = Body(ball, 0.5f, false);
    rb->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
    rb->SetVelocity({1.0f, 0.0f, 0.0f});
    // The 0.0183 s left over is a share of about 0.92, so the ball is drawn at 0.0383 while the
    // simulation stands at 0.04.
    RunFrames(clock, physics, 1.0f / 120.0f, 7); // 0.0583 s: two steps and a share of a third
    ASSERT_GT(ball.GetTransform().Position().x, 0.0f);
    ASSERT_LT(ball.GetTransform().Position().x, rb->Position().x) << "blended, behind the step";

    // A turn by code keeps the stepped position; the next step starts from it.
    const auto turned = engine::math::Euler(0.0f, 90.0f, 0.0f);
    ball.GetTransform().SetRotation(turned);
    RunFrames(clock, physics, 1.0f / 120.0f, 1); // the frame that runs the third step
    // 0.06 means the step started from the simulated 0.04. Had the turn also fed back the drawn
    // position, this would be 0.0583.
    EXPECT_NEAR(rb->Position().x, 0.06f, 1e-4f);
    EXPECT_NEAR(glm::dot(rb->Rotation(), turned), 1.0f, 1e-5f);

    // A move by code stands in the frames without a step and is where the next step starts.
    ball.GetTransform().SetPosition({10.0f, 0.0f, 0.0f});
    // At 0.075 s the fourth step is not yet due, so blending must leave the new position exactly
    // as set.
    RunFrames(clock, physics, 1.0f / 120.0f, 1);
    EXPECT_EQ(ball.GetTransform().Position().x, 10.0f);
    RunFrames(clock, physics, 1.0f / 120.0f, 2);
    // Of these two frames only the first, at 0.083 s, runs a step, so the body moves on by a
    // single 0.02.
    EXPECT_NEAR(rb->Position().x, 10.02f, 1e-4f);
}

TEST_F(PhysicsTest, CodeTurningAnInterpolatedBodyOrHoldingOneCoordinateLeavesTheRestBlended) {
    // A controller turns its body and holds its height by code every frame; along the way the body
    // is still drawn where it was one step ago, and the simulation has what code set.
    constexpr float dt = 1.0f / 120.0f;
    engine::Clock clock;
    auto& ball = Make("Dragon", {0.0f, 1.0f, 0.0f});
    Sphere(ball, 0.3f);
    Rigidbody* rb = Body(ball, 1.0f, false);
    rb->SetUseGravity(false);
    rb->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
    rb->SetVelocity({3.0f, 0.0f, 0.0f});
    float yaw = 0.0f;
    for (int f = 0; f < 36; ++f) {
        RunFrames(clock, physics, dt, 1);
        const float t = static_cast<float>(clock.Time());
        const Vector3 shown = ball.GetTransform().Position();
        // Before the first whole step there is no pose one step back to compare with.
        if (t >= k_Dt) {
            EXPECT_NEAR(shown.x, 3.0f * (t - k_Dt), 1e-4f) << "frame " << f;
            EXPECT_NEAR(rb->Position().x, 3.0f * k_Dt * std::floor(t / k_Dt + 1e-4f), 1e-4f) << "frame " << f;
        }
        // Code first writes the height at the end of frame 0, so that frame still shows the
        // starting 1.0.
        EXPECT_EQ(shown.y, f == 0 ? 1.0f : 0.5f) << "frame " << f;
        yaw += 1.0f;
        const auto turned = engine::math::Euler(0.0f, yaw, 0.0f);
        ball.GetTransform().SetRotation(turned);
        // Writes the drawn x and z back unchanged; only y is new. In the third frame the drawn x
        // is 0.015 and the simulated one 0.06, so taking x over as a move would pull the body back
        // each frame.
        ball.GetTransform().SetPosition({shown.x, 0.5f, shown.z});
        // Read without a step in between: the height set by code reaches the body immediately.
        EXPECT_EQ(rb->Position().y, 0.5f) << "frame " << f;
        EXPECT_NEAR(glm::dot(rb->Rotation(), turned), 1.0f, 1e-6f) << "frame " << f;
    }
    // Three frames are 0.025 s, longer than a step, so at least one step runs on the values set
    // last.
    RunFrames(clock, physics, dt, 3); // a step takes what code set
    EXPECT_NEAR(rb->Position().y, 0.5f, 1e-5f);
    EXPECT_NEAR(glm::dot(rb->Rotation(), engine::math::Euler(0.0f, yaw, 0.0f)), 1.0f, 1e-5f);
}
