/*
 * Runs controllers parsed from inline JSON through fixed time steps and checks the parameters,
 * state info, poses, event calls and root motion that result. Clips go into the system before the
 * controller is parsed, because the parser looks each clip up by name at that moment; behaviour
 * types are registered even earlier for the same reason. Behaviours and receivers all append to
 * one static journal, which the fixture clears for each test, so the order of calls across
 * different objects can be compared as a plain list. Time moves either through Step, which updates
 * the whole world, or through one animator's own Update where others must stand still.
 */
#include "AnimTestSupport.h"
#include "engine/anim/StateMachineBehaviour.h"

#include <cstdio>

using namespace animtest;
using engine::anim::AnimatorStateInfo;
using engine::anim::StateMachineBehaviour;

namespace {

/// Writes every callback to the journal as "label:enter" and so on.
class JournalBehaviour : public StateMachineBehaviour {
public:
    // Filled from the "fields" object of a controller's JSON through Bind, so several behaviours
    // of this type can be told apart in the journal. "?" stays if the JSON gives no label.
    std::string label = "?";
    static void Bind(engine::TypeBuilder<JournalBehaviour>& t) { t.Field("label", &JournalBehaviour::label); }

    void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override {
        Journal().push_back(label + ":enter");
    }
    void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override {
        Journal().push_back(label + ":update");
    }
    void OnStateMove(Animator&, const AnimatorStateInfo&, int) override {
        Journal().push_back(label + ":move");
    }
    void OnStateExit(Animator&, const AnimatorStateInfo&, int) override {
        Journal().push_back(label + ":exit");
    }
};

/// Counts its own updates, so shared instances would show.
class CountingBehaviour : public StateMachineBehaviour {
public:
    // Incremented before it is written, so the first update of an instance reads 1. An instance
    // shared by two animators would count on across both.
    int updates = 0;
    void OnStateUpdate(Animator& a, const AnimatorStateInfo&, int) override {
        Journal().push_back(a.GetGameObject().GetName() + ":" + std::to_string(++updates));
    }
};

/// Receives animation events by operation name.
class EventReceiver : public engine::Behaviour {
public:
    // Clip events find their method by these strings, not by the C++ names, so they must match the
    // function names in the clips. Step takes an int and therefore needs an event with an integer
    // argument.
    static void Bind(engine::TypeBuilder<EventReceiver>& t) {
        t.Operation("Begin", &EventReceiver::Begin).Operation("Step", &EventReceiver::Step);
    }
    void Begin() { Journal().push_back("begin"); }
    void Step(int foot) { Journal().push_back("step:" + std::to_string(foot)); }
};

/// Takes the root motion itself.
class Mover : public engine::Behaviour, public engine::anim::RootMotionReceiver {
public:
    // Sum of the deltas read inside the callback. It comes out right only if the animator has
    // stored this update's DeltaPosition before it calls OnRootMoved.
    Vector3 received{0.0f};
    int calls = 0;
    void OnRootMoved() override {
        ++calls;
        received += GetComponent<Animator>()->DeltaPosition();
        Journal().push_back("rootMoved");
    }
};

/// A type with OnRootMoved that does not declare itself a receiver.
class Bystander : public engine::Behaviour {
public:
    // The override compiles against engine::Behaviour alone, so merely having the method does not
    // make a component a receiver. The count is expected to stay 0.
    int calls = 0;
    void OnRootMoved() override { ++calls; }
};

// Has to run before a controller naming these types is parsed. The fixture is built anew for each
// test, so within one process the same names are registered again and again.
void RegisterTestTypes() {
    engine::anim::RegisterStateBehaviour<JournalBehaviour>("JournalBehaviour");
    engine::anim::RegisterStateBehaviour<CountingBehaviour>("CountingBehaviour");
    engine::RegisterType<EventReceiver, engine::Behaviour>("EventReceiver");
}

// The base constructor runs first, so the engine and animation types are in place before the test
// types that build on them.
class AnimatorTest : public AnimFixture {
protected:
    AnimatorTest() { RegisterTestTypes(); }
};

// --- Parameters --------------------------------------------------------------------------------

TEST_F(AnimatorTest, DampedFloatFollowsSmoothDampAndSettlesOnTarget) {
    // The layer has no states: the damping works in SetFloat itself, and no animation step is run.
    Animator& a =
        MakeAnimator(Controller(R"({"parameters": [{"name": "Forward"}], "layers": [{"states": []}]})"));
    // A reference filter runs beside the animator. It carries its own velocity from frame to
    // frame, as the animator must do per parameter for the two to stay equal.
    float expected = 0.0f;
    float velocity = 0.0f;
    for (int frame = 0; frame < 90; ++frame) {
        // Frame lengths alternate so that damping which ignored dt would drift from the reference.
        // The 30 long and 60 short frames add up to 2 s, twenty times the damping time.
        const float dt = frame % 3 == 0 ? 1.0f / 30.0f : 1.0f / 60.0f;
        a.SetFloat("Forward", 1.0f, 0.1f, dt);
        expected = engine::math::SmoothDamp(expected, 1.0f, velocity, 0.1f, engine::math::k_Infinity, dt);
        ASSERT_FLOAT_EQ(a.GetFloat("Forward"), expected) << "frame " << frame;
        // After six frames 2/30 + 4/60 = 0.133 s have passed. The value must be on its way here,
        // which rules out that both sides jump straight to 1 or stay at 0.
        if (frame == 5) {
            EXPECT_GT(a.GetFloat("Forward"), 0.3f);
            EXPECT_LT(a.GetFloat("Forward"), 0.95f);
        }
    }
    EXPECT_NEAR(a.GetFloat("Forward"), 1.0f, 1e-3f);
}

TEST_F(AnimatorTest, UnknownOrMistypedParameterLogsOneLinePerName) {
    Animator& a =
        MakeAnimator(Controller(R"({"parameters": [{"name": "Forward"}], "layers": [{"states": []}]})"));
    // Opened after the animator is built, so the list below holds only what the five faulty calls
    // write: one line for 'Nope', shared by setter and getter, and one for 'Forward'.
    engine::io::LogCapture log;
    a.SetFloat("Nope", 1.0f);
    a.SetFloat("Nope", 2.0f);
    EXPECT_FALSE(a.GetBool("Nope"));
    a.SetBool("Forward", true); // a Float, not a Bool
    a.SetBool("Forward", false);
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{"Animator on 'Dragon': no parameter 'Nope'",
                                        "Animator on 'Dragon': parameter 'Forward' is not a Bool"}));
    // A write of the wrong type is dropped, so the Float keeps its default.
    EXPECT_EQ(a.GetFloat("Forward"), 0.0f);
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionThatUsesIt) {
    Animator& a = MakeAnimator(Controller(R"({
        "parameters": [{"name": "Hit", "type": "Trigger"}],
        "layers": [{"states": [{"name": "Idle"},
                               {"name": "Flinch", "behaviours": [{"type": "JournalBehaviour", "fields": {"label": "flinch"}}]}],
                    "transitions": [{"from": "Any State", "to": "Flinch", "duration": 0,
                                     "conditions": [{"parameter": "Hit", "mode": "If"}]}]}]})"));
    // Enters the starting state, so the trigger meets a machine that is already running in Idle.
    Step(1);
    a.SetTrigger("Hit");
    // Setting a trigger only stores it. It is used up in an update, when a transition takes it.
    EXPECT_TRUE(a.IsTriggerSet("Hit"));
    // One frame would be enough for the transition; the other four give a trigger that was not
    // consumed the chance to enter Flinch again.
    Step(5);
    EXPECT_FALSE(a.IsTriggerSet("Hit"));
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Flinch"));
    // Any State may restart Flinch, so a trigger left set would have re-entered it every frame.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "flinch:enter"), 1);

    // Set and reset without an update in between, so no transition ever sees the trigger and the
    // count stays at 1.
    a.SetTrigger("Hit");
    a.ResetTrigger("Hit");
    Step(2);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "flinch:enter"), 1);
}

// --- Transitions -------------------------------------------------------------------------------

struct ConditionCase {
    const char* parameterType;
    const char* mode;
    float threshold;
    // The first letter picks the setter and the text from the third character on is the number:
    // "i=3" calls SetInteger with 3, "b=1" calls SetBool with true.
    const char* setValue; ///< "f=…", "i=…", "b=…"
    bool fires;
};

TEST_F(AnimatorTest, ConditionModesDecideWhetherTheTransitionStarts) {
    // Rows whose value equals the threshold pin down that Greater and Less are strict: 0.5 against
    // 0.5 fires neither. The threshold has no part in the Bool rows, where If and IfNot look at
    // the value alone.
    const ConditionCase cases[] = {
        {"Float", "Greater", 0.5f, "f=0.6", true},
        {"Float", "Greater", 0.5f, "f=0.5", false},
        {"Float", "Less", 0.5f, "f=0.4", true},
        {"Float", "Less", 0.5f, "f=0.5", false},
        {"Int", "Greater", 2, "i=3", true},
        {"Int", "Less", 2, "i=2", false},
        {"Int", "Equals", 2, "i=2", true},
        {"Int", "Equals", 2, "i=3", false},
        {"Int", "NotEqual", 2, "i=3", true},
        {"Int", "NotEqual", 2, "i=2", false},
        {"Bool", "If", 0, "b=1", true},
        {"Bool", "If", 0, "b=0", false},
        {"Bool", "IfNot", 0, "b=0", true},
        {"Bool", "IfNot", 0, "b=1", false},
    };
    for (const ConditionCase& c : cases) {
        // The filled template has to fit: snprintf cuts the text at the buffer's size, and parsing
        // a cut document would throw instead of testing the condition.
        char json[512];
        std::snprintf(json, sizeof json, R"({"parameters": [{"name": "p", "type": "%s"}],
            "layers": [{"states": [{"name": "A"}, {"name": "B"}],
                        "transitions": [{"from": "A", "to": "B", "duration": 0.5,
                                         "conditions": [{"parameter": "p", "mode": "%s", "threshold": %g}]}]}]})",
                      c.parameterType, c.mode, static_cast<double>(c.threshold));
        // Every case adds another "Dragon" to the same world. The animator is therefore updated
        // directly below, which leaves those of earlier cases alone.
        Animator& a = MakeAnimator(Controller(json));
        const float value = std::stof(c.setValue + 2);
        if (c.setValue[0] == 'f')
            a.SetFloat("p", value);
        else if (c.setValue[0] == 'i')
            a.SetInteger("p", static_cast<int>(value));
        else
            a.SetBool("p", value != 0.0f);
        // A single update must both enter A and test the condition. The duration of 0.5 is longer
        // than this 0.1 step, so a transition that started is still running when it is checked.
        a.Update(0.1f);
        EXPECT_EQ(a.IsInTransition(0), c.fires) << c.parameterType << " " << c.mode << " " << c.setValue;
        if (c.fires) {
            EXPECT_TRUE(a.GetNextAnimatorStateInfo(0).IsName("B"));
        }
    }
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheNormalisedTimeAndComesRoundEachLoop) {
    // The clip is one second long and loops, so normalised time and seconds are the same number in
    // this test.
    system.AddClip(HoldClip("Loop", "Hips", Vector3(0.0f)));
    // Both animators share this controller, while parameters and playing time belong to each
    // animator.
    const auto controller = Controller(R"({
        "parameters": [{"name": "Go", "type": "Bool"}],
        "layers": [{"states": [{"name": "A", "clip": "Loop"}, {"name": "B"}],
                    "transitions": [{"from": "A", "to": "B", "hasExitTime": true, "exitTime": 0.5, "duration": 0.2,
                                     "conditions": [{"parameter": "Go", "mode": "If"}]}]}]})");
    // The condition holds from the start, so only the exit time delays the transition. The last
    // step goes from 0.4 to 0.55 instead of landing on 0.5, where rounding could decide the
    // result.
    Animator& early = MakeAnimator(controller, "Early");
    early.SetBool("Go", true);
    for (int i = 0; i < 4; ++i)
        early.Update(0.1f); // 0.4
    EXPECT_FALSE(early.IsInTransition(0));
    early.Update(0.15f); // crosses 0.5
    EXPECT_TRUE(early.IsInTransition(0));

    // A condition that turns true after this loop's exit time waits for the next loop's.
    Animator& late = MakeAnimator(controller, "Late");
    // Passes 0.5 while the condition is still false, so that chance is lost. The next one is at
    // 1.5, halfway through the second loop, which is why 1.4 is too early and 1.55 is enough.
    for (int i = 0; i < 7; ++i)
        late.Update(0.1f); // 0.7
    late.SetBool("Go", true);
    for (int i = 0; i < 7; ++i)
        late.Update(0.1f); // 1.4
    EXPECT_FALSE(late.IsInTransition(0));
    late.Update(0.15f); // 1.55
    EXPECT_TRUE(late.IsInTransition(0));
}

TEST_F(AnimatorTest, CrossFadeInFixedTimeBlendsHalfwayAtHalfTime) {
    system.AddClip(HoldClip("AtZero", "Hips", Vector3(0.0f)));
    system.AddClip(HoldClip("AtTwo", "Hips", Vector3(2.0f, 0.0f, 0.0f)));
    Animator& a = MakeAnimator(Controller(R"({"layers": [{"defaultState": "A",
        "states": [{"name": "A", "clip": "AtZero"}, {"name": "B", "clip": "AtTwo"}]}]})"));
    // Gives the fade a playing state A to start from.
    Step(1);
    a.CrossFadeInFixedTime("B", 1.0f);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("A")) << "requests apply at the next update";
    // The request is taken up at the start of this update and the whole 0.5 s counts towards the
    // fade of 1 s, which makes the progress 0.5.
    Step(1, 0.5f);
    ASSERT_TRUE(a.IsInTransition(0));
    EXPECT_FLOAT_EQ(a.GetAnimatorTransitionInfo(0).normalizedTime, 0.5f);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("A"));
    EXPECT_TRUE(a.GetNextAnimatorStateInfo(0).IsName("B"));
    // Half of A's 0 and half of B's 2 give 1.
    EXPECT_NEAR(Bone(a, "Hips").LocalPosition().x, 1.0f, 1e-5f);
    // The progress reaches 1 in this frame, so B turns from the next state into the current one
    // within the same update.
    Step(1, 0.5f);
    EXPECT_FALSE(a.IsInTransition(0));
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("B"));
    EXPECT_NEAR(Bone(a, "Hips").LocalPosition().x, 2.0f, 1e-5f);
}

TEST_F(AnimatorTest, NormalisedTimeCountsLoopsWithEverySpeedFactor) {
    system.AddClip(HoldClip("TwoSeconds", "Hips", Vector3(0.0f), 2.0f));
    // The state's own speed and the parameter's default both scale time. Mul is never set, so its
    // default of 0.5 has to take effect.
    Animator& a = MakeAnimator(Controller(R"({"parameters": [{"name": "Mul", "default": 0.5}],
        "layers": [{"name": "Base", "states": [{"name": "Walk", "clip": "TwoSeconds", "speed": 2, "speedParameter": "Mul"}]}]})"));
    Step(10, 0.1f); // 1 s at state speed 2 x multiplier 0.5 over a 2 s clip
    AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo(0);
    // 1 s x 2 x 0.5 plays 1 s of the clip, half of its 2 s.
    EXPECT_NEAR(info.normalizedTime, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(info.length, 2.0f);
    EXPECT_TRUE(info.loop);
    EXPECT_TRUE(info.IsName("Walk"));
    // A state answers to its bare name and to the name with its layer in front. A matching layer
    // alone is not enough, as "Base.Run" shows.
    EXPECT_TRUE(info.IsName("Base.Walk"));
    EXPECT_FALSE(info.IsName("Run"));
    EXPECT_FALSE(info.IsName("Base.Run"));

    // The animator's speed multiplies the other two factors: 1 s x 3 x 2 x 0.5 plays 3 s, or 1.5
    // loops, and 0.5 + 1.5 = 2. The time goes on counting loops and does not wrap back to 0.
    a.speed = 3.0f;
    Step(10, 0.1f);
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 2.0f, 1e-4f);
    // Speed 0 freezes the time where it is, while updates go on.
    a.speed = 0.0f;
    Step(10, 0.1f);
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 2.0f, 1e-4f);
}

TEST_F(AnimatorTest, OneDimensionalBlendTreeWeighsNeighbouringThresholds) {
    engine::anim::BlendTree tree;
    tree.children.resize(3);
    // The children stand in rising order of threshold here, since the tree is filled by hand and
    // does not pass through the JSON reader.
    tree.children[0].threshold = 0.0f;
    tree.children[1].threshold = 1.0f;
    tree.children[2].threshold = 3.0f;
    // Outside the thresholds the nearest end child gets everything, as at -1 and 9. Between two of
    // them the weight follows the distance: 2 lies midway between 1 and 3, so each gets (3 - 2) /
    // (3 - 1) = 0.5.
    const struct {
        float x;
        std::vector<float> weights;
    } cases[] = {{-1.0f, {1, 0, 0}},      {0.0f, {1, 0, 0}}, {0.25f, {0.75f, 0.25f, 0}},
                 {2.0f, {0, 0.5f, 0.5f}}, {3.0f, {0, 0, 1}}, {9.0f, {0, 0, 1}}};
    // One buffer serves all cases, so Weights must overwrite what the previous call left. The size
    // is asserted before the entries are read.
    std::vector<float> weights;
    for (const auto& c : cases) {
        tree.Weights(c.x, 0.0f, weights);
        ASSERT_EQ(weights.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(weights[i], c.weights[i], 1e-6f) << "x = " << c.x << ", child " << i;
    }

    // Through an animator the pose is the same blend of the children's poses.
    system.AddClip(HoldClip("Zero", "Hips", Vector3(0.0f)));
    system.AddClip(HoldClip("One", "Hips", Vector3(1.0f, 0.0f, 0.0f)));
    system.AddClip(HoldClip("Three", "Hips", Vector3(3.0f, 0.0f, 0.0f)));
    // The JSON lists the thresholds as 3, 0, 1, so the result also shows that the order in the
    // file does not matter.
    Animator& a = MakeAnimator(Controller(R"({"parameters": [{"name": "Speed"}],
        "layers": [{"states": [{"name": "Move", "blendTree": {"type": "1D", "parameter": "Speed",
            "children": [{"clip": "Three", "threshold": 3}, {"clip": "Zero", "threshold": 0},
                         {"clip": "One", "threshold": 1}]}}]}]})"));
    a.SetFloat("Speed", 2.0f);
    Step(1);
    // At Speed 2 the clips at 1 and 3 weigh 0.5 each: 0.5 + 1.5 = 2.
    EXPECT_NEAR(Bone(a, "Hips").LocalPosition().x, 2.0f, 1e-5f);
}

TEST_F(AnimatorTest, FreeformBlendGivesEachSampleFullWeightAtItsPosition) {
    engine::anim::BlendTree tree;
    tree.type = engine::anim::BlendTreeType::FreeformCartesian2D;
    // Child 0 keeps its default position, which the checks below take to be the origin.
    tree.children.resize(3);
    tree.children[1].position = {1.0f, 0.0f};
    tree.children[2].position = {0.0f, 1.0f};
    std::vector<float> weights;
    for (size_t i = 0; i < 3; ++i) {
        tree.Weights(tree.children[i].position.x, tree.children[i].position.y, weights);
        for (size_t j = 0; j < 3; ++j)
            EXPECT_NEAR(weights[j], i == j ? 1.0f : 0.0f, 1e-6f);
    }
    // Midway between child 0 at the origin and child 1 at (1, 0). Child 2 at (0, 1) must get
    // nothing, although it is not far from this point.
    tree.Weights(0.5f, 0.0f, weights);
    EXPECT_NEAR(weights[0], 0.5f, 1e-6f);
    EXPECT_NEAR(weights[1], 0.5f, 1e-6f);
    EXPECT_NEAR(weights[2], 0.0f, 1e-6f);
}

// --- State behaviours --------------------------------------------------------------------------

TEST_F(AnimatorTest, BehavioursSeeEnterUpdateExitInOrderAcrossATransition) {
    Animator& a = MakeAnimator(Controller(R"({
        "parameters": [{"name": "Go", "type": "Trigger"}],
        "layers": [{"states": [
            {"name": "A", "behaviours": [{"type": "JournalBehaviour", "fields": {"label": "A"}}]},
            {"name": "B", "behaviours": [{"type": "JournalBehaviour", "fields": {"label": "B"}}]}],
          "transitions": [{"from": "A", "to": "B", "duration": 0.2,
                           "conditions": [{"parameter": "Go", "mode": "If"}]}]}]})"));
    // The first frame only enters A, and the second is A's first update. A state gets no update in
    // the frame that enters it, which also holds for B below.
    Step(2, 0.1f);
    a.SetTrigger("Go");
    // The first of these frames only starts the transition; the two after it cover its 0.2 s. A is
    // still updated while it fades out, but in the last frame it gets its exit instead.
    Step(3, 0.1f); // starts, runs, ends
    Step(1, 0.1f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"A:enter", "A:update",  // first two frames
                                                   "B:enter", "A:update",  // the transition starts
                                                   "A:update", "B:update", // both play
                                                   "A:exit", "B:update",   // it ends
                                                   "B:update"}));
}

TEST_F(AnimatorTest, EachAnimatorHasItsOwnBehaviourInstances) {
    // Parsed once and given to both animators, so the separate instances must come from the
    // animators and not from the parser.
    auto controller = Controller(
        R"({"layers": [{"states": [{"name": "A", "behaviours": [{"type": "CountingBehaviour"}]}]}]})");
    MakeAnimator(controller, "One");
    MakeAnimator(controller, "Two");
    Step(3); // entered in the first update, updated in the next two
    // A shared instance would have written One:1, Two:2, One:3, Two:4.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"One:1", "Two:1", "One:2", "Two:2"}));
}

// --- Animation events --------------------------------------------------------------------------

TEST_F(AnimatorTest, EventsFireOncePerCrossingAlsoAcrossLoops) {
    auto clip = HoldClip("Steps", "Hips", Vector3(0.0f));
    // An event exactly at the start of the clip has to fire in the very first frame and again at
    // each new loop.
    clip->events.push_back({0.0f, "Begin", {}});
    // The argument is typed as int32_t to match the int that Step takes; Begin's empty braces
    // stand for no argument.
    clip->events.push_back({0.5f, "Step", int32_t{7}});
    system.AddClip(clip);
    Animator& a = MakeAnimator(Controller(R"({"layers": [{"states": [{"name": "S", "clip": "Steps"}]}]})"));
    a.GetGameObject().AddComponent<EventReceiver>();
    // Begin falls at 0, 1 and 2, Step at 0.5 and 1.5. The frame that ends at 2.5 leaves the event
    // there to the frame that starts with it.
    Step(25, 0.1f); // 2.5 loops
    EXPECT_EQ(Journal(), (std::vector<std::string>{"begin", "step:7", "begin", "step:7", "begin"}));

    // One long frame that spans more than a loop crosses each event once per loop.
    Journal().clear();
    Step(1, 1.2f); // 2.5 -> 3.7: step at 2.5, begin at 3.0, step at 3.5
    EXPECT_EQ(Journal(), (std::vector<std::string>{"step:7", "begin", "step:7"}));
}

TEST_F(AnimatorTest, EventWithoutReceiverLogsOnce) {
    auto clip = HoldClip("Shout", "Hips", Vector3(0.0f));
    clip->events.push_back({0.2f, "Shout", {}});
    system.AddClip(clip);
    MakeAnimator(Controller(R"({"layers": [{"states": [{"name": "S", "clip": "Shout"}]}]})"));
    engine::io::LogCapture log;
    // Three seconds over a looping clip of one second cross the event at 0.2 three times, yet only
    // one line may appear.
    Step(30, 0.1f);
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{
                  "Animator on 'Dragon': animation event 'Shout' of clip 'Shout' has no receiver"}));
}

// --- Root motion -------------------------------------------------------------------------------

class RootMotionTest : public AnimatorTest {
protected:
    // Builds the shared set-up: a looping clip that moves the object itself 2 units along +Z per
    // second, with a behaviour that journals its move calls. The clip is added before the
    // controller that names it is parsed, and applyRootMotion is left at its default for the tests
    // to change.
    Animator& Walker() {
        auto clip = std::make_shared<AnimationClip>();
        clip->name = "Forward";
        clip->loop = true;
        // The curve with the empty path moves the animator's own object and not a bone below it,
        // so it is what root motion is taken from.
        clip->Curve("").position = {{0.0f, Vector3(0.0f)}, {1.0f, Vector3(0.0f, 0.0f, 2.0f)}};
        system.AddClip(clip);
        Animator& a = MakeAnimator(Controller(R"({"layers": [{"states": [{"name": "Walk", "clip": "Forward",
            "behaviours": [{"type": "JournalBehaviour", "fields": {"label": "walk"}}]}]}]})"));
        // Root motion follows the object's facing, so the clip's +Z has to come out as world +X.
        // Motion added without that rotation would show up in z.
        a.GetTransform().SetRotation(engine::math::Euler(0.0f, 90.0f, 0.0f)); // facing +X
        return a;
    }
};

TEST_F(RootMotionTest, AppliedToTheTransformInItsOwnFrameAcrossLoops) {
    Animator& a = Walker();
    a.applyRootMotion = true;
    // Fifteen frames of 0.2 units make 3.0 over one and a half loops. Taking plain differences of
    // the curve would jump back by 2 when the clip wraps.
    Step(15, 0.1f);
    // The delta covers the last frame alone: 2 units/s x 0.1 s = 0.2. The velocity is that delta
    // divided by the frame time.
    EXPECT_NEAR(a.DeltaPosition().x, 0.2f, 1e-4f);
    EXPECT_NEAR(a.Velocity().x, 2.0f, 1e-3f);
    const Vector3 p = a.GetTransform().Position();
    EXPECT_NEAR(p.x, 3.0f, 1e-3f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    // The move call comes in each of the frames, including the first, which gives the state its
    // enter and no update.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "walk:move"), 15);
}

TEST_F(RootMotionTest, LeftInPlaceWhenApplyRootMotionIsOff) {
    Animator& a = Walker();
    auto* bystander = a.GetGameObject().AddComponent<Bystander>();
    // applyRootMotion keeps its default, which has to be off for the position to stay at the
    // origin.
    Step(5, 0.1f);
    EXPECT_NEAR(a.DeltaPosition().x, 0.2f, 1e-4f) << "the motion is still measured";
    EXPECT_EQ(a.GetTransform().Position(), Vector3(0.0f));
    EXPECT_EQ(bystander->calls, 0) << "only RootMotionReceiver components are called";
    // Without applied root motion the behaviours get no move calls either.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "walk:move"), 0);
}

TEST_F(RootMotionTest, DeliveredToTheReceiverInsteadOfApplied) {
    Animator& a = Walker();
    a.applyRootMotion = true;
    auto* mover = a.GetGameObject().AddComponent<Mover>();
    // Five deltas of 0.2 add up to the 1.0 received, while the transform does not move: a receiver
    // replaces the built-in application and does not add to it.
    Step(5, 0.1f);
    EXPECT_EQ(mover->calls, 5);
    EXPECT_NEAR(mover->received.x, 1.0f, 1e-4f);
    EXPECT_EQ(a.GetTransform().Position(), Vector3(0.0f));
    // The behaviours' move calls come before the root-moved callback of the same update.
    ASSERT_GE(Journal().size(), 3u);
    // The size check above ends the test before size() - 2 could wrap round on a short journal.
    EXPECT_EQ(Journal()[Journal().size() - 2], "walk:move");
    EXPECT_EQ(Journal().back(), "rootMoved");

    // The position ends at 1.0, not 2.0: motion already delivered to the receiver is not applied
    // afterwards.
    mover->SetEnabled(false);
    Step(5, 0.1f);
    EXPECT_NEAR(a.GetTransform().Position().x, 1.0f, 1e-4f) << "a disabled receiver hands the motion back";
}

} // namespace
