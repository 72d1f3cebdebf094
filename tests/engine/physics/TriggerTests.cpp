/*
 * Checks which trigger callbacks a physics step or an object change sends, to whom and in what
 * order. Recorders on the objects append each call to one shared journal in the fixture, so the
 * order between objects can be compared too. A test builds its scene, steps whole frames and
 * compares what Take() hands back, which also empties the journal for the next stage. In the
 * expected pairs the trigger's side comes before the other collider's side.
 */
#include "PhysicsFixture.h"

using engine::Collider;
using engine::GameObject;
using engine::math::Vector3;
using test::PhysicsTest;

namespace {

/// Writes every trigger call it hears as "owner:call:other".
class Recorder : public engine::Behaviour {
public:
    // Borrowed from the fixture and dereferenced without a null check, so it must be set before
    // the first step can deliver a call; Listen() does this as it adds the component.
    std::vector<std::string>* journal = nullptr;
    void OnTriggerEnter(Collider& other) override { Note("enter", other); }
    void OnTriggerStay(Collider& other) override { Note("stay", other); }
    void OnTriggerExit(Collider& other) override { Note("exit", other); }

private:
    void Note(const char* call, Collider& other) {
        journal->push_back(GetGameObject().GetName() + ":" + call + ":" + other.GetGameObject().GetName());
    }
};

class Triggers : public PhysicsTest {
protected:
    std::vector<std::string> journal;

    Recorder* Listen(GameObject& go) {
        auto* r = go.AddComponent<Recorder>();
        r->journal = &journal;
        return r;
    }
    /// A static trigger cube of side 2 at the origin.
    GameObject& Zone() {
        GameObject& zone = Make("Zone", {0.0f, 0.0f, 0.0f});
        Box(zone, {2.0f, 2.0f, 2.0f}, true);
        Listen(zone);
        return zone;
    }
    /// A ball on a body, without gravity, at `x` on the X axis.
    GameObject& Ball(float x) {
        GameObject& ball = Make("Ball", {x, 0.0f, 0.0f});
        Sphere(ball, 0.25f);
        Body(ball, 1.0f, false);
        Listen(ball);
        return ball;
    }
    // Leaves the journal empty, so the next expectation sees only calls made since this one.
    // Calling it without using the result discards the setup's enter calls.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }
};

} // namespace

TEST_F(Triggers, BothObjectsHearEnterStayAndExitInOrder) {
    Zone();
    GameObject& ball = Ball(-3.0f);
    ball.GetComponent<engine::Rigidbody>()->SetVelocity({5.0f, 0.0f, 0.0f});
    // The ball's front reaches the zone at x = -1.25: after 35 steps of 0.1 m.
    StepFrames(17);
    EXPECT_TRUE(Take().empty());
    // The ball covers 0.1 m a frame. After 17 frames it is at x = -1.3 with its front at -1.05,
    // just short of the zone's face at -1; frame 18 brings it to -1.2 and overlaps.
    StepFrames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone:enter:Ball", "Ball:enter:Zone"}));
    StepFrames(2);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone:stay:Ball", "Ball:stay:Zone", "Zone:stay:Ball",
                                                "Ball:stay:Zone"}));
    // Inside from x = -1.25 to 1.25: 25 steps of 0.1 m in all.
    StepFrames(22);
    auto lines = Take();
    // Each frame inside adds one stay for each side, so 22 frames give 44 lines.
    ASSERT_EQ(lines.size(), 44u);
    EXPECT_EQ(lines.back(), "Ball:stay:Zone");
    StepFrames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone:exit:Ball", "Ball:exit:Zone"}));
    StepFrames(5);
    EXPECT_TRUE(Take().empty());
}

// Disabling the listener silences only that component: the pair still forms, and the ball hears
// its enter and then its stay.
TEST_F(Triggers, DisabledComponentHearsNothing) {
    GameObject& zone = Zone();
    zone.GetComponent<Recorder>()->SetEnabled(false);
    Ball(0.0f);
    StepFrames(2);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Ball:enter:Zone", "Ball:stay:Zone"}));
}

TEST_F(Triggers, DestroyedSideEndsThePairWithExitToTheSurvivorOnly) {
    Zone();
    GameObject& ball = Ball(0.0f);
    StepFrames(1);
    EXPECT_EQ(Take().size(), 2u);
    world.Destroy(ball);
    StepFrames(1); // the frame's last stay, then the destroy at its end
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone:stay:Ball", "Ball:stay:Zone", "Zone:exit:Ball"}));
    StepFrames(3);
    EXPECT_TRUE(Take().empty());
}

// DestroyImmediate sends the exit during the call itself, so it is in the journal before any
// further step. The destroyed zone gets no exit of its own.
TEST_F(Triggers, DestroyedTriggerTellsTheBodyItLeft) {
    GameObject& zone = Zone();
    Ball(0.0f);
    StepFrames(1);
    Take();
    world.DestroyImmediate(zone);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Ball:exit:Zone"}));
    StepFrames(2);
    EXPECT_TRUE(Take().empty());
}

// Deactivation also ends the pair at once, and the inactive ball is not told. Coming back counts
// as a new meeting, so the next step sends enter rather than stay.
TEST_F(Triggers, DeactivatedObjectEndsThePairAndReentersWhenBack) {
    Zone();
    GameObject& ball = Ball(0.0f);
    StepFrames(1);
    Take();
    ball.SetActive(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone:exit:Ball"}));
    StepFrames(2);
    EXPECT_TRUE(Take().empty());
    ball.SetActive(true);
    StepFrames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone:enter:Ball", "Ball:enter:Zone"}));
}

// Here the ball's object and its Recorder stay active, so unlike deactivation both sides hear the
// exit, again without a step.
TEST_F(Triggers, SwitchingOffOnlyTheColliderTellsBothSides) {
    Zone();
    GameObject& ball = Ball(0.0f);
    StepFrames(1);
    Take();
    ball.GetComponent<engine::SphereCollider>()->SetEnabled(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone:exit:Ball", "Ball:exit:Zone"}));
}

// The rock spans x = 0 to 1 and so overlaps the zone, but neither object has a body, and such a
// pair sends nothing.
TEST_F(Triggers, StaticTriggerIgnoresStaticColliders) {
    Zone();
    GameObject& rock = Make("Rock", {0.5f, 0.0f, 0.0f});
    Box(rock, {1.0f, 1.0f, 1.0f});
    Listen(rock);
    StepFrames(3);
    EXPECT_TRUE(Take().empty());
}

TEST_F(Triggers, KinematicBodyTeleportedInsideEntersAtThatStep) {
    Zone();
    GameObject& cart = Make("Cart", {10.0f, 0.0f, 0.0f});
    Box(cart, {0.5f, 0.5f, 0.5f});
    Body(cart)->SetIsKinematic(true);
    Listen(cart);
    StepFrames(2);
    EXPECT_TRUE(Take().empty());
    // Setting the transform alone sends no call; the overlap is found in the next step, both on
    // the way in and on the way out.
    cart.GetTransform().SetPosition({0.0f, 0.0f, 0.0f});
    StepFrames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone:enter:Cart", "Cart:enter:Zone"}));
    cart.GetTransform().SetPosition({10.0f, 0.0f, 0.0f});
    StepFrames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone:exit:Cart", "Cart:exit:Zone"}));
}

TEST_F(Triggers, ColliderOnAChildAlsoTellsTheBodysObject) {
    Zone();
    GameObject& dragon = Make("Dragon", {0.0f, 5.0f, 0.0f});
    Body(dragon, 1.0f, false);
    Listen(dragon);
    GameObject& tail = world.CreateGameObject("Tail");
    tail.GetTransform().SetParent(&dragon.GetTransform(), false);
    // The body sits at y = 5, so a local offset of -5 puts the tail at the origin, inside the
    // zone. The zone is told of the collider's own object, Tail, while the listener on the body's
    // object hears the other half.
    tail.GetTransform().SetLocalPosition({0.0f, -5.0f, 0.0f});
    Sphere(tail, 0.25f);
    StepFrames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone:enter:Tail", "Dragon:enter:Zone"}));
}

TEST_F(Triggers, TriggerOnAMovingBodyFindsStaticColliders) {
    GameObject& rock = Make("Rock", {0.0f, 0.0f, 0.0f});
    Box(rock, {1.0f, 1.0f, 1.0f});
    Listen(rock);
    GameObject& sensor = Make("Sensor", {-3.0f, 0.0f, 0.0f});
    Sphere(sensor, 0.5f, true);
    Body(sensor, 1.0f, false)->SetVelocity({10.0f, 0.0f, 0.0f});
    Listen(sensor);
    StepFrames(10);
    // How many stays follow the first contact is left open; only the opening pair is pinned. The
    // sensor is created after the rock yet hears first, because it is the trigger.
    const auto lines = Take();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Sensor:enter:Rock");
    EXPECT_EQ(lines[1], "Rock:enter:Sensor");
}

TEST_F(Triggers, IgnoredLayersNeverMeet) {
    GameObject& zone = Zone();
    zone.SetLayer(8);
    GameObject& ball = Ball(0.0f);
    ball.SetLayer(9);
    physics.IgnoreLayerCollision(8, 9);
    StepFrames(2);
    EXPECT_TRUE(Take().empty());
}

TEST_F(Triggers, HandlerThatDestroysTheOtherSideStopsFurtherCalls) {
    class Crusher : public engine::Behaviour {
    public:
        void OnTriggerEnter(Collider& other) override {
            engine::World::Current().DestroyImmediate(other.GetGameObject());
        }
    };
    GameObject& zone = Zone();
    // Added after the Recorder that Zone() attaches, so the enter is written down before the ball
    // is destroyed in the middle of the dispatch.
    zone.AddComponent<Crusher>();
    Ball(0.0f);
    StepFrames(3);
    // The zone heard the enter, then its crusher removed the ball: the ball heard nothing, and
    // the zone's exit came at once.
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone:enter:Ball", "Zone:exit:Ball"}));
}
