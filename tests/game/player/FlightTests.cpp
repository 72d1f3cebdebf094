/*
 * Checks flight: taking off and landing with the E key, speed and direction relative to the
 * camera, the lift near the ground, and the fall back to walking. Flight is a toggle, so the same
 * key starts and ends it. The camera's rotation steers the dragon, which is why tests turn the
 * camera to choose a course and measure travel against its forward vector.
 */
#include "PlayerTestSupport.h"

#include <algorithm>

using namespace playertest;

namespace {

class Flight : public PlayerWorld {
protected:
    void SetUp() override { MakeWorld(); }
    // A negative pitch looks up, so x = -30 makes the dragon climb when the stick is pushed
    // forward.
    void Look(const Vector3& euler) { camera->GetTransform().SetRotation(engine::math::Euler(euler)); }
    void TakeOff() {
        // A frame passes before the press so that the new world is running when the key arrives.
        Step(1);
        Press("E");
        Step(1);
    }
};

} // namespace

TEST_F(Flight, ETakesOffWithGravityAndFootIkSwitchedByTheController) {
    Step(1);
    Press("E");
    EXPECT_TRUE(controller->Fly());
    EXPECT_TRUE(animator->GetBool("IsFlying")) << "already in the frame of the press";
    EXPECT_FALSE(body->UseGravity());
    // With the height still frozen the dragon could not climb, so take-off has to lift this
    // constraint as well as gravity.
    EXPECT_FALSE(engine::HasAll(body->Constraints(), engine::RigidbodyConstraints::FreezePositionY));
    StepSeconds(1.0f);
    EXPECT_EQ(State(), "Fly");
    EXPECT_TRUE(controller->IsGrounded()) << "a flying dragon counts as grounded";
    EXPECT_NEAR(Position().y, 0.0f, 0.01f) << "hovers: no gravity, no lift without clearance";
}

// The stick value is the raw one, before walking halves it. In boost the speed grows with the
// stick: 0.75 x 60 = 45.
struct FlySpeedCase {
    bool run;
    float stick;
    float expected; // units per second
};

class FlightSpeed : public Flight, public ::testing::WithParamInterface<FlySpeedCase> {};

TEST_P(FlightSpeed, FollowsTheCameraYawAtFlightOrBoostSpeed) {
    const FlySpeedCase c = GetParam();
    Look(Vector3(0.0f, 30.0f, 0.0f));
    TakeOff();
    if (c.run)
        Press("Run");
    Stick(0.0f, c.stick);
    StepSeconds(1.0f);
    const Vector3 start = Position();
    // The first second is left out because the dragon is still gaining speed in it. A dot product
    // of 0.999 allows about 2.5 degrees off the camera's course.
    StepSeconds(1.0f);
    const Vector3 travelled = Position() - start;
    EXPECT_NEAR(engine::math::Magnitude(travelled), c.expected, 0.05f * c.expected);
    EXPECT_GT(engine::math::Dot(engine::math::Normalized(travelled), camera->GetTransform().Forward()),
              0.999f);
}

// Walking halves the stick, so boost needs the run toggle and more than half stick.
INSTANTIATE_TEST_SUITE_P(Flight, FlightSpeed,
                         ::testing::Values(FlySpeedCase{false, 1.0f, 10.0f}, FlySpeedCase{true, 0.5f, 10.0f},
                                           FlySpeedCase{true, 0.75f, 45.0f},
                                           FlySpeedCase{true, 1.0f, 60.0f}));

TEST_F(Flight, PitchingTheCameraClimbsAlongItsView) {
    TakeOff();
    Press("Run");
    Look(Vector3(-30.0f, 0.0f, 0.0f));
    Stick(0.0f, 1.0f);
    StepSeconds(1.0f);
    const Vector3 start = Position();
    StepSeconds(0.5f);
    const Vector3 travelled = Position() - start;
    EXPECT_GT(travelled.y, 0.0f);
    EXPECT_GT(engine::math::Dot(engine::math::Normalized(travelled), camera->GetTransform().Forward()),
              0.99f);
}

TEST_F(Flight, GroundClearanceLiftsTheDragonWhileGroundIsInReach) {
    // With a reach of 2 the lift of 0.5 a second gives 1 unit after two seconds. Four more would
    // make it 3, but the dragon must stop at 2.
    controller->m_FlyGroundCheckDistance = 2.0f;
    TakeOff();
    StepSeconds(2.0f);
    EXPECT_NEAR(Position().y, 1.0f, 0.05f) << "0.5 units a second";
    StepSeconds(4.0f);
    EXPECT_NEAR(Position().y, 2.0f, 0.05f) << "stops once the ground is out of reach";
}

TEST_F(Flight, EAgainLandsThroughTheFallAndLandingPath) {
    TakeOff();
    Look(Vector3(-40.0f, 0.0f, 0.0f));
    Stick(0.0f, 1.0f);
    StepSeconds(1.0f);
    // The stick is released and the camera levelled before landing, so the dragon goes down from a
    // hover and not from a climb.
    Stick(0.0f, 0.0f);
    Look(Vector3(0.0f));
    StepSeconds(0.5f);
    // The fall has to be long enough to show the Fall state.
    ASSERT_GT(Position().y, 3.0f);
    Press("E");
    EXPECT_FALSE(controller->Fly());
    std::vector<std::string> states;
    // Runs all four seconds without leaving early, so the list holds the states passed through and
    // the checks below see the dragon at rest.
    for (int i = 0; i < 240; ++i) {
        Step(1);
        if (states.empty() || states.back() != State())
            states.push_back(State());
    }
    EXPECT_TRUE(body->UseGravity());
    EXPECT_TRUE(controller->IsGrounded());
    EXPECT_NEAR(Position().y, 0.0f, 0.02f);
    EXPECT_NE(std::find(states.begin(), states.end(), "Fall"), states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), "Land"), states.end())
        << testing::PrintToString(states);
    EXPECT_EQ(State(), "Locomotion");
}

TEST_F(Flight, JumpIsIgnoredWhileFlying) {
    TakeOff();
    // A flying dragon counts as grounded, so the grounded flag alone would not hold back this
    // jump.
    Press("Jump");
    StepSeconds(0.5f);
    EXPECT_NEAR(Position().y, 0.0f, 0.01f);
    EXPECT_NE(State(), "Jump");
}
