/*
 * Tests the "Dragon" animator controller in two ways. The first tests read the loaded asset: its
 * parameters, states, motions and ways out. The others run it on dragons that no game code drives,
 * set the parameters a character controller would set, and step until a named state is reached or
 * the time limit runs out. Along the way they check the flags that the states themselves raise and
 * clear, such as "Interacting", "Jumping" and "FreezeRotation".
 */
#include "DragonTestSupport.h"
#include "engine/anim/AnimatorController.h"

#include <map>
#include <set>

using namespace dragontest;
using engine::anim::AnimatorController;
using engine::anim::ParameterType;
using engine::math::Vector3;

namespace {

using DragonControllerFile = DragonFixture;

TEST_F(DragonControllerFile, HasTheControllersParametersAndStatesAndEveryMotion) {
    // The clips are registered before the controller is loaded, so that its states can find their
    // motions by then.
    game::dragon::RegisterClips(system);
    auto controller = system.LoadController("Dragon");
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 0u) << ::testing::PrintToString(log.Texts());

    const std::map<std::string, ParameterType> expected = {
        {"Forward", ParameterType::Float},     {"Turn", ParameterType::Float},
        {"FlyForward", ParameterType::Float},  {"JumpHeight", ParameterType::Float},
        {"JumpForward", ParameterType::Float}, {"AngleDeltaRad", ParameterType::Float},
        {"OnGround", ParameterType::Bool},     {"CanMove", ParameterType::Bool},
        {"IsFlying", ParameterType::Bool},     {"Jumping", ParameterType::Bool},
        {"Interacting", ParameterType::Bool},  {"FreezeRotation", ParameterType::Bool},
        {"Catch", ParameterType::Bool}};
    // Gathered by name, so the order in the asset does not matter. The comparison is exact both
    // ways: a parameter that is missing, added or of another type fails it.
    std::map<std::string, ParameterType> actual;
    for (const auto& p : controller->parameters)
        actual[p.name] = p.type;
    EXPECT_EQ(actual, expected);
    // A dragon nobody drives (a cutscene or mini-game model) stands on the ground.
    EXPECT_TRUE(
        controller->parameters[static_cast<size_t>(controller->FindParameter("OnGround"))].defaultBool);

    ASSERT_EQ(controller->layers.size(), 1u);
    const auto& layer = controller->layers[0];
    std::set<std::string> states;
    for (const auto& state : layer.states) {
        states.insert(state.name);
        SCOPED_TRACE(state.name);
        // A state takes its motion from a single clip or from a blend tree, and in a tree each
        // child needs a clip. A state with neither would have nothing to play.
        ASSERT_TRUE(state.clip || state.tree);
        if (state.clip) {
            EXPECT_GE(state.clip->length, 0.3f);
        }
        if (state.tree) {
            for (const auto& child : state.tree->children)
                EXPECT_TRUE(child.clip);
        }
    }
    EXPECT_EQ(states, (std::set<std::string>{"Locomotion", "Jump", "Fall", "Land", "RunLand", "TakeOff",
                                             "Fly", "Glide", "Attack1", "Catch"}));
    // The default state is stored as an index into the states, so it is turned into a name before
    // the comparison.
    EXPECT_EQ(layer.states[static_cast<size_t>(layer.defaultState)].name, "Locomotion");
}

TEST_F(DragonControllerFile, EveryStateCanBeLeft) {
    game::dragon::RegisterClips(system);
    auto controller = system.LoadController("Dragon");
    ASSERT_NE(controller, nullptr);
    // A state without transitions would hold the dragon until code forced it out.
    for (const auto& state : controller->layers[0].states)
        EXPECT_FALSE(state.transitions.empty()) << state.name;
}

using DragonLocomotion = DragonFixture;

/// Ground speed the locomotion blend gives for a forward amount, in units per second along the
/// dragon's facing (here turned to face +X).
TEST_F(DragonLocomotion, RootMotionMovesAtWalkAndRunSpeeds) {
    struct Case {
        float forward;
        float speed;
    };
    for (const Case c :
         {Case{0.0f, 0.0f}, Case{0.5f, game::dragon::k_WalkSpeed}, Case{1.0f, game::dragon::k_RunSpeed}}) {
        SCOPED_TRACE(c.forward);
        // The amount is part of the name because the dragons of earlier cases stay in the same
        // world.
        Animator& a = MakeDragon("Dragon" + std::to_string(c.forward));
        // A yaw of 90 degrees turns forward from +Z to +X. The travel must then appear in x alone,
        // which shows that root motion follows the facing.
        a.GetTransform().SetEulerAngles(Vector3(0.0f, 90.0f, 0.0f));
        a.SetFloat("Forward", c.forward);
        // Gives the blend time to settle, so the start-up does not lower the measured speed.
        Step(0.5f);
        Vector3 moved(0.0f);
        const float dt = 1.0f / 60.0f;
        for (int i = 0; i < 120; ++i) {
            system.Update(world, dt);
            // The delta covers the last update only, so it has to be added up after each one. 120
            // frames of 1/60 s make two seconds, hence the division by 2 below.
            moved += a.DeltaPosition();
        }
        EXPECT_NEAR(moved.x / 2.0f, c.speed, 0.05f);
        EXPECT_NEAR(moved.z, 0.0f, 1e-3f);
        EXPECT_NEAR(moved.y, 0.0f, 1e-3f);
    }
}

using DragonStates = DragonFixture;

TEST_F(DragonStates, LeavingTheGroundFallsAndLandingReturnsToLocomotion) {
    Animator& a = MakeDragon();
    Step(0.2f);
    a.SetBool("OnGround", false);
    ASSERT_TRUE(StepUntil(a, "Fall", 1.0f));
    a.SetBool("OnGround", true);
    ASSERT_TRUE(StepUntil(a, "Land", 1.0f));
    // The standing landing raises "Interacting", which has to be down again once the dragon is
    // back in locomotion.
    EXPECT_TRUE(a.GetBool("Interacting"));
    ASSERT_TRUE(StepUntil(a, "Locomotion", 2.0f));
    EXPECT_FALSE(a.GetBool("Interacting"));
    EXPECT_FALSE(a.GetBool("Jumping"));
}

TEST_F(DragonStates, FallingWhileMovingLandsRunning) {
    Animator& a = MakeDragon();
    a.SetBool("OnGround", false);
    ASSERT_TRUE(StepUntil(a, "Fall", 1.0f));
    // Both values are set before the next step, so the landing sees the forward amount at the
    // moment it picks between "Land" and "RunLand".
    a.SetFloat("Forward", 1.0f);
    a.SetBool("OnGround", true);
    ASSERT_TRUE(StepUntil(a, "RunLand", 1.0f));
    // Unlike the standing landing, the running one does not raise "Interacting".
    EXPECT_FALSE(a.GetBool("Interacting"));
    EXPECT_TRUE(StepUntil(a, "Locomotion", 2.0f));
}

TEST_F(DragonStates, FlyingTakesOffFliesGlidesAndFallsWhenItStops) {
    Animator& a = MakeDragon();
    Step(0.2f);
    a.SetBool("IsFlying", true);
    ASSERT_TRUE(StepUntil(a, "TakeOff", 1.0f));
    ASSERT_TRUE(StepUntil(a, "Fly", 2.0f));
    // Full forward flight glides, and half of it goes back to "Fly".
    a.SetFloat("FlyForward", 1.0f);
    ASSERT_TRUE(StepUntil(a, "Glide", 1.0f));
    a.SetFloat("FlyForward", 0.5f);
    ASSERT_TRUE(StepUntil(a, "Fly", 1.0f));
    // Flight keeps "OnGround" set; switching flight off drops the dragon into the fall.
    a.SetBool("IsFlying", false);
    // No controller updates the ground flag here, so the test clears it along with "IsFlying".
    a.SetBool("OnGround", false);
    ASSERT_TRUE(StepUntil(a, "Fall", 1.0f));
}

TEST_F(DragonStates, JumpSetsJumpingUntilTheLandingTheControllerCrossFadesTo) {
    Animator& a = MakeDragon();
    Step(0.2f);
    // The jump is entered by a cross-fade from code; no parameter is set to ask for it.
    a.CrossFadeInFixedTime("Jump", 0.1f);
    a.SetBool("OnGround", false);
    ASSERT_TRUE(StepUntil(a, "Jump", 0.5f));
    EXPECT_TRUE(a.GetBool("Jumping"));
    ASSERT_TRUE(StepUntil(a, "Fall", 1.0f));
    // "Jumping" must survive the change from "Jump" to "Fall", because the landing rule below
    // depends on it.
    EXPECT_TRUE(a.GetBool("Jumping"));

    // The controller's landing rule, applied each frame: while "Jumping" is set on the ground and
    // the current state is not "Land", cross-fade to "Land". One cross-fade must settle it.
    a.SetBool("OnGround", true);
    int crossFades = 0;
    for (int frame = 0; frame < 60; ++frame) {
        // Checked before each update. If the fade neither made "Land" the current state nor
        // cleared "Jumping" by the next frame, the rule would fire again and restart the fade, and
        // the count would go above 1.
        if (a.GetBool("Jumping") && !a.GetCurrentAnimatorStateInfo(0).IsName("Land")) {
            a.CrossFadeInFixedTime("Land", 0.1f);
            ++crossFades;
        }
        system.Update(world, 1.0f / 60.0f);
    }
    EXPECT_EQ(crossFades, 1);
    EXPECT_FALSE(a.GetBool("Jumping"));
    EXPECT_TRUE(StepUntil(a, "Locomotion", 2.0f));
}

TEST_F(DragonStates, ACatchDuringTheJumpBitesAndClearsTheCatchFlag) {
    Animator& a = MakeDragon();
    Step(0.2f);
    a.CrossFadeInFixedTime("Jump", 0.1f);
    ASSERT_TRUE(StepUntil(a, "Jump", 0.5f));
    a.SetBool("Catch", true);
    ASSERT_TRUE(StepUntil(a, "Catch", 0.5f));
    // The flag stays up during the bite and must be down once the dragon is standing again, or it
    // could set off another catch.
    EXPECT_TRUE(a.GetBool("Catch"));
    // Nobody drives this dragon: it stays "on the ground" and goes back to standing.
    ASSERT_TRUE(StepUntil(a, "Locomotion", 2.0f));
    EXPECT_FALSE(a.GetBool("Catch"));
}

TEST_F(DragonStates, AttackFiresOnceHoldsTheHeadingAndReturnsToWhereItWas) {
    struct Case {
        bool flying;
        const char* back;
    };
    for (const Case c : {Case{false, "Locomotion"}, Case{true, "Fly"}}) {
        SCOPED_TRACE(c.back);
        // The list of attacks is shared between the cases, so it is emptied for each to count only
        // its own.
        Attacks().clear();
        Animator& a = MakeDragon(std::string("Attacker") + c.back);
        // Set before the attack, because this flag decides whether the dragon returns to
        // "Locomotion" or to "Fly".
        a.SetBool("IsFlying", c.flying);
        if (c.flying) {
            ASSERT_TRUE(StepUntil(a, "Fly", 2.0f));
        }
        a.CrossFadeInFixedTime("Attack1", 0.1f);
        ASSERT_TRUE(StepUntil(a, "Attack1", 0.5f));
        EXPECT_TRUE(a.GetBool("FreezeRotation"));
        ASSERT_TRUE(StepUntil(a, c.back, 2.0f));
        EXPECT_FALSE(a.GetBool("FreezeRotation"));
        // Exactly one entry is allowed, made of the object's name and the attack, for example
        // "AttackerFly:Attack1". A second would mean that the event fired twice in one swing.
        EXPECT_EQ(Attacks(), std::vector<std::string>{a.GetGameObject().GetName() + ":Attack1"});
    }
}

} // namespace
