/*
 * These tests drive the player's dragon as a player would: Stick and Press feed the input, Step
 * and StepSeconds advance frames, and position, velocity, animator parameters and state names are
 * then compared with values worked out from the controller's tuning fields. Tuning is set before
 * the movement it affects, and time is left to settle before steady values are read. Several tests
 * step once or twice first so that the controller is standing on the ground before it is asked to
 * run or jump. The accessibility settings are shared by the whole process, so the test that
 * changes them resets them.
 */
#include "PlayerTestSupport.h"
#include "game/core/Accessibility.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace playertest;

namespace {

class Controller : public PlayerWorld {
protected:
    void SetUp() override { MakeWorld(); }

    /// Runs `seconds` and returns every state the base layer was in, in order, without repeats.
    std::vector<std::string> StatesOver(float seconds) {
        std::vector<std::string> states;
        const int frames = static_cast<int>(seconds / frameTime + 0.5f);
        for (int i = 0; i < frames; ++i) {
            Step(1);
            if (states.empty() || states.back() != State())
                states.push_back(State());
        }
        return states;
    }
    static bool Contains(const std::vector<std::string>& states, const std::string& s) {
        return std::find(states.begin(), states.end(), s) != states.end();
    }
};

// Heading in degrees, 0 along +Z and positive toward +X, within -180 to 180; a forward of (1, 0,
// 0) gives 90.
float Yaw(const Transform& t) {
    const Vector3 f = t.Forward();
    return std::atan2(f.x, f.z) * 180.0f / std::numbers::pi_v<float>;
}

} // namespace

TEST_F(Controller, WalkingFollowsRisingGroundWithinCentimetres) {
    // A 10 % ramp up along +Z under the flat ground's top.
    GameObject& ramp = rt.World().CreateGameObject("Ramp");
    ramp.SetLayer(game::layers::k_Ground);
    // Centred on x = 0 and starting at z = 1, so the dragon begins on the flat ground and walks
    // onto the slope.
    ramp.GetTransform().SetPosition(Vector3(-50.0f, 0.0f, 1.0f));
    auto* terrain = ramp.AddComponent<engine::TerrainCollider>();
    terrain->SetSize(Vector3(100.0f, 10.0f, 100.0f));
    // The near row is at 0 and the far row at full height: 10 units up over 100 units of length.
    terrain->SetHeights(2, 2, {0.0f, 0.0f, 1.0f, 1.0f});

    Stick(0.0f, 1.0f);
    float worst = 0.0f;
    for (int i = 0; i < 300; ++i) {
        Step(1);
        const Vector3 p = Position();
        // The sample is taken in the ramp's own coordinates, hence the shift by its position: at z
        // = 11 the dragon is 10 units in and the ground is 1 unit high. Before the ramp the flat
        // ground at 0 counts.
        const float ground = std::max(0.0f, terrain->SampleHeight(p.x + 50.0f, p.z - 1.0f));
        worst = std::max(worst, std::fabs(p.y - ground));
        // Checked on every frame, since a brief loss of contact on the slope would not show in the
        // final position.
        ASSERT_TRUE(controller->IsGrounded()) << "frame " << i;
    }
    EXPECT_GT(Position().z, 8.0f) << "walked up the ramp";
    EXPECT_GT(Position().y, 0.5f);
    EXPECT_LT(worst, 0.05f);
}

struct SpeedCase {
    bool rootMotion;
    bool run;
    float expected; // units per second
};

class GroundSpeed : public Controller, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(GroundSpeed, RunToggleAndHalvedWalkingStickGiveTheControllerSpeeds) {
    const SpeedCase c = GetParam();
    controller->UseRootMotion = c.rootMotion;
    // The walking and running speeds are set to values that only the cases without root motion
    // should reach; with root motion the clip's own speed is expected instead.
    controller->m_WalkMovementSpeed = 1.5f;
    controller->m_RunMovementSpeed = MinMax(2.0f, 4.0f);
    Step(1);
    if (c.run)
        Press("Run");
    Stick(0.0f, 1.0f);
    // Two seconds let the speed and the animation blend settle. The distance covered in the
    // following second is then the speed itself.
    StepSeconds(2.0f);
    const float z0 = Position().z;
    StepSeconds(1.0f);
    EXPECT_NEAR(Position().z - z0, c.expected, 0.1f);
    EXPECT_NEAR(Position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(Position().y, 0.0f, 0.01f);
    EXPECT_NEAR(controller->ForwardAmount(), c.run ? 1.0f : 0.5f, 1e-4f);
}

// Without root motion the walking speed is scaled by the (halved) forward amount; from 0.75 on the
// run range's max applies in full.
INSTANTIATE_TEST_SUITE_P(Controller, GroundSpeed,
                         ::testing::Values(SpeedCase{false, false, 0.75f}, SpeedCase{false, true, 4.0f},
                                           SpeedCase{true, false, k_WalkClipSpeed},
                                           SpeedCase{true, true, k_RunClipSpeed}));

TEST_F(Controller, HeadingDifferenceFollowsTheStickOnTheFirstTick) {
    struct Case {
        float h, v, degrees;
    };
    for (const Case& c : {Case{1.0f, 0.0f, 90.0f}, Case{-1.0f, 0.0f, -90.0f}, Case{0.0f, -1.0f, 180.0f},
                          Case{1.0f, 1.0f, 45.0f}, Case{0.0f, 0.0f, 0.0f}}) {
        // The previous case has already turned the dragon, so each one starts again facing +Z.
        dragon->GetTransform().SetRotation(engine::math::k_Identity);
        Stick(c.h, c.v);
        Step(1);
        // One tick of turning has already happened; the difference was taken after it.
        const float expected = c.degrees - Yaw(dragon->GetTransform());
        // The parameter is in radians. The backward case also fixes the direction of the turn:
        // turning to the negative side would make the yaw negative and push the expected value
        // past 180 degrees.
        EXPECT_NEAR(animator->GetFloat("AngleDeltaRad"), expected * std::numbers::pi_v<float> / 180.0f, 0.02f)
            << c.h << "," << c.v;
    }
}

TEST_F(Controller, TurningFollowsTheStickUntilTheDragonFacesIt) {
    Stick(1.0f, 0.0f);
    Step(1);
    // Standing: 180 degrees a second at the halved (walking) stick of 0.5.
    EXPECT_NEAR(Yaw(dragon->GetTransform()), 0.5f * 180.0f * k_Dt, 0.05f);
    EXPECT_GT(animator->GetFloat("Turn"), 0.0f);
    // A quarter turn takes at least a second at this rate, so three seconds leave time to settle.
    StepSeconds(3.0f);
    EXPECT_NEAR(Yaw(dragon->GetTransform()), 90.0f, 2.0f);
    // Matches the yaw tolerance above: 2 degrees are about 0.035 rad.
    EXPECT_NEAR(animator->GetFloat("AngleDeltaRad"), 0.0f, 0.04f);
}

TEST_F(Controller, ModelLeansWithTheLocalStick) {
    // With turning switched off the dragon keeps facing +Z, so the stick means the same in its own
    // frame as in the world. Otherwise it would turn toward a sideways stick and the roll would
    // fade away.
    controller->m_StationaryTurnSpeed = 0.0f;
    controller->m_MovingTurnSpeed = 0.0f;
    controller->UseRootMotion = false;
    controller->m_WalkMovementSpeed = 0.0f;
    struct Case {
        float h, v;
        Vector3 euler; // the lean held once settled
    };
    // Pitch only while moving forward (lean angle 10 x forward 0.5); roll with sideways input.
    for (const Case& c : {Case{1.0f, 0.0f, {0.0f, 0.0f, -5.0f}}, Case{-1.0f, 0.0f, {0.0f, 0.0f, 5.0f}},
                          Case{0.0f, 1.0f, {5.0f, 0.0f, 0.0f}}, Case{0.0f, -1.0f, {0.0f, 0.0f, 0.0f}}}) {
        Stick(c.h, c.v);
        // Each case starts from the lean of the one before, so it needs time to ease over to its
        // own.
        StepSeconds(2.0f);
        const Quaternion lean = controller->m_Character->LocalRotation();
        EXPECT_LT(engine::math::Angle(lean, engine::math::Euler(c.euler)), 0.2f) << c.h << "," << c.v;
    }
}

// The landing field names the animator state expected after touchdown, which depends on whether
// the dragon was running.
struct JumpCase {
    float gravityMultiplier;
    bool running;
    const char* landing;
    float frameTime;
};

class Jump : public Controller, public ::testing::WithParamInterface<JumpCase> {};

// The same jump at any frame time: the height, the time in the air and the distance covered follow
// from the jump speed, the scaled gravity and the air speed alone.
TEST_P(Jump, RisesAndFallsUnderScaledGravityAndLandsThroughTheLandingState) {
    const JumpCase c = GetParam();
    // Set before the first step, so that the run-up, the jump and the landing all use the case's
    // frame length.
    frameTime = c.frameTime;
    controller->m_GravityMultiplier = c.gravityMultiplier;
    // Lets the controller find the ground first; a jump in the air is ignored.
    Step(2);
    if (c.running) {
        Press("Run");
        Stick(0.0f, 1.0f);
        StepSeconds(1.0f);
    }
    const Vector3 start = Position();
    const float y0 = start.y;
    Press("Jump");
    EXPECT_FALSE(controller->IsGrounded());
    float peak = y0;
    std::vector<std::string> states;
    bool landed = false;
    float airborne = frameTime; // the press's own frame
    while (airborne < 4.0f && !landed) {
        Step(1);
        airborne += frameTime;
        peak = std::max(peak, Position().y);
        if (states.empty() || states.back() != State())
            states.push_back(State());
        // Being grounded is not enough by itself: the height check keeps a ground contact reported
        // while the dragon is still clearly above its starting level from ending the flight early.
        landed = controller->IsGrounded() && Position().y < y0 + 0.05f;
    }
    ASSERT_TRUE(landed);
    const float g = 9.81f * c.gravityMultiplier;
    const float v = controller->m_JumpPower;
    // The height of a throw, v^2 / 2g. For example, a jump power of 6 at double gravity (19.62)
    // would give 36 / 39.24 = 0.92 units and, from 2v / g, 0.61 s in the air.
    EXPECT_NEAR(peak - y0, v * v / (2.0f * g), 0.15f);
    // Up and down again, give or take a physics step and a frame on each side.
    EXPECT_NEAR(airborne, 2.0f * v / g, 0.05f + 2.0f * frameTime);
    if (c.running) {
        const Vector3 flat = Position() - start;
        // Air speed times the time in the air; the running speed on the ground plays no part.
        const float expected = controller->m_AirMovementSpeed * 2.0f * v / g;
        EXPECT_NEAR(std::hypot(flat.x, flat.z), expected, 0.15f * expected);
    }
    // Guarantees an entry for states.back() in the loop below, even when the flight loop recorded
    // none.
    states.push_back("");
    // Ends as soon as locomotion is back, or after a second, in which case the state check below
    // fails.
    for (float t = 0.0f; t < 1.0f && State() != "Locomotion"; t += frameTime) {
        Step(1);
        if (states.back() != State())
            states.push_back(State());
    }
    EXPECT_TRUE(Contains(states, "Jump"));
    EXPECT_TRUE(Contains(states, c.landing)) << "states: " << testing::PrintToString(states);
    EXPECT_EQ(State(), "Locomotion") << "the landing finishes";
    EXPECT_FALSE(animator->GetBool("Jumping"));
    EXPECT_NEAR(Position().y, y0, 0.02f);
    // The body's height is locked again once it stands. A lock still held in the air would have
    // kept it from rising.
    EXPECT_TRUE(engine::HasAll(body->Constraints(), engine::RigidbodyConstraints::FreezePositionY));
}

// The walking jump at double gravity and the running jump each appear at three frame lengths, so a
// result that depends on the frame rate fails in at least one of them.
INSTANTIATE_TEST_SUITE_P(Controller, Jump,
                         ::testing::Values(JumpCase{2.0f, false, "Land", k_Dt},
                                           JumpCase{3.0f, false, "Land", k_Dt},
                                           JumpCase{2.0f, true, "RunLand", k_Dt},
                                           JumpCase{2.0f, false, "Land", 1.0f / 30.0f},
                                           JumpCase{2.0f, false, "Land", 1.0f / 144.0f},
                                           JumpCase{2.0f, true, "RunLand", 1.0f / 30.0f},
                                           JumpCase{2.0f, true, "RunLand", 1.0f / 144.0f}));

TEST_F(Controller, JumpInTheAirDoesNothing) {
    Step(2);
    Press("Jump");
    StepSeconds(0.3f);
    const float vy = body->Velocity().y;
    // Makes sure the dragon is still rising, so the second press really comes in mid-air.
    ASSERT_GT(vy, 0.0f);
    Press("Jump");
    // Gravity alone can only lower the upward speed, while a second jump would raise it.
    EXPECT_LT(body->Velocity().y, vy) << "no new upward push";
    Step(1);
    EXPECT_LT(body->Velocity().y, vy);
}

TEST_F(Controller, WithoutControlTheDragonIsStillMovedWithNothing) {
    Step(1);
    Press("Run");
    Stick(0.0f, 1.0f);
    StepSeconds(1.0f);
    // Confirms that it was really running, so that the stop below means something.
    ASSERT_GT(engine::math::Magnitude(HorizontalVelocity()), 3.0f);
    input->CanControl = false;
    Press("Jump");
    StepSeconds(1.0f);
    EXPECT_LT(engine::math::Magnitude(HorizontalVelocity()), 0.05f);
    EXPECT_NEAR(animator->GetFloat("Forward"), 0.0f, 0.01f) << "Move(zero) reached the animator each frame";
    EXPECT_TRUE(controller->IsGrounded()) << "still probed";
    const float z = Position().z;
    input->CanControl = true;
    // The stick was still pushed forward; it is centred so that the dragon does not simply walk on
    // once control returns.
    Stick(0.0f, 0.0f);
    StepSeconds(0.5f);
    EXPECT_NEAR(Position().y, 0.0f, 0.01f) << "the jump pressed without control is not remembered";
    EXPECT_NEAR(Position().z, z, 0.2f);
}

TEST_F(Controller, MissingGrounderIsReportedAndMoveDoesNothing) {
    controller->m_Grounder.reset();
    Stick(0.0f, 1.0f);
    StepSeconds(0.5f);
    EXPECT_TRUE(log.Contains("There is No Grounder Assign To this Object"));
    // The parameter is still at zero although the stick was pushed for half a second, so Move gave
    // up before writing to the animator.
    EXPECT_FLOAT_EQ(animator->GetFloat("Forward"), 0.0f);
}

TEST_F(Controller, DrivingFreezesTheController) {
    // Set before any input, so the stick and the jump press both reach a controller that is
    // already frozen.
    controller->SetDriving(true);
    Stick(0.0f, 1.0f);
    Press("Jump");
    StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(animator->GetFloat("Forward"), 0.0f);
    EXPECT_LT(Position().y, 0.1f) << "no jump";
    EXPECT_NEAR(Position().z, 0.0f, 0.05f);
}

TEST_F(Controller, RunHeldLastsWhileHeldAndSimpleControlsFlyAtFullSpeedWithoutIt) {
    Step(1);
    Stick(0.0f, 1.0f);
    Press("Run");
    Step(2);
    EXPECT_NEAR(controller->ForwardAmount(), 1.0f, 1e-4f) << "as designed one press toggles Run on";
    // The second press switches the toggle off again, and the forward amount falls back to the
    // halved walking stick.
    Press("Run");
    Step(2);
    EXPECT_NEAR(controller->ForwardAmount(), 0.5f, 1e-4f);

    game::Accessibility::Current().holdRun = true;
    // The button is set down directly and stays down across frames until it is released below,
    // which a toggle would not notice.
    Controls().SetButton("Run", true);
    Step(2);
    EXPECT_NEAR(controller->ForwardAmount(), 1.0f, 1e-4f) << "held";
    Controls().SetButton("Run", false);
    Step(2);
    EXPECT_NEAR(controller->ForwardAmount(), 0.5f, 1e-4f) << "let go";

    // Run is released at this point and hold-to-run is still on, so full speed after SetFly can
    // only come from the simple controls.
    game::Accessibility::Current().simpleControls = true;
    Step(2);
    EXPECT_NEAR(controller->ForwardAmount(), 0.5f, 1e-4f) << "on the ground Run still counts";
    controller->SetFly(true);
    Step(2);
    EXPECT_NEAR(controller->ForwardAmount(), 1.0f, 1e-4f) << "in flight: full speed without Run";
    // Back to defaults, or later tests in the same process would run with both options on.
    game::Accessibility::Current() = {};
}
