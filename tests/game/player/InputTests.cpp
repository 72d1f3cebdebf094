/*
 * Tests the step from raw input to intent: how stick and camera combine into the move vector, how
 * keys toggle running and flight, and how touches and held keys become swipes. The player tests
 * read the result from the input component after a stepped frame. The swipe tests need no dragon;
 * they feed touches or keys to the engine's input and compare the log lines, so the log is cleared
 * before each measurement.
 */
#include "PlayerTestSupport.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "game/player/Swipe.h"

#include <cmath>

using namespace playertest;

namespace {

// Sets nothing up by itself, because the tests need different worlds; one of them has to run
// without a camera.
class Input : public PlayerWorld {};

} // namespace

TEST_F(Input, StickIsCameraRelativeAndHalvedWhileWalking) {
    struct Case {
        Vector3 cameraEuler;
        float h, v;
        bool run;
        Vector3 move;
    };
    const float s = std::sqrt(0.5f);
    // The move vector is not shortened to length 1: a full diagonal stick gives (1, 0, 1) when
    // running and half of that when walking. Looking straight down leaves no horizontal forward
    // direction, so the stick's vertical part yields nothing while the sideways part still works.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, false, {0.5f, 0.0f, 0.5f}},
        {{0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, true, {1.0f, 0.0f, 1.0f}},
        {{0.0f, 90.0f, 0.0f}, 0.0f, 1.0f, true, {1.0f, 0.0f, 0.0f}},
        {{20.0f, 45.0f, 0.0f}, 0.0f, 1.0f, true, {s, 0.0f, s}},      // pitch is flattened away
        {{90.0f, 0.0f, 0.0f}, 0.0f, 1.0f, true, {0.0f, 0.0f, 0.0f}}, // looking straight down
        {{90.0f, 0.0f, 0.0f}, 1.0f, 0.0f, true, {1.0f, 0.0f, 0.0f}},
    };
    MakeGround();
    camera = &MakeCamera();
    hub = &MakeHubOnly();
    MakeDragon(Vector3(0.0f));
    Step(1);
    for (const Case& c : cases) {
        camera->GetTransform().SetRotation(engine::math::Euler(c.cameraEuler));
        // Run is a toggle, so it is pressed only when the state differs; a press for each case
        // would switch it back off.
        if (input->m_Run != c.run)
            Press("Run");
        Stick(c.h, c.v);
        Step(1);
        EXPECT_LT(engine::math::Distance(input->m_Move, c.move), 1e-3f)
            << c.cameraEuler.x << "/" << c.cameraEuler.y << " stick " << c.h << "," << c.v;
    }
}

TEST_F(Input, WithoutACameraTheStickFollowsTheWorldAxes) {
    MakeGround();
    hub = &MakeHubOnly();
    MakeDragon(Vector3(0.0f));
    // Full stick to the right gives x = 0.5, since the dragon is walking and the stick is halved.
    Stick(1.0f, 0.0f);
    Step(2);
    EXPECT_TRUE(log.Contains("Warning: no main camera found. Third person character needs a Camera tagged "
                             "\"MainCamera\", for camera-relative controls."));
    EXPECT_LT(engine::math::Distance(input->m_Move, Vector3(0.5f, 0.0f, 0.0f)), 1e-4f);
}

TEST_F(Input, RunAndFlightKeysToggleOnTheirPressOnly) {
    MakeWorld();
    Step(1);
    // The buttons are set by hand instead of through Press so that they stay down over the ten
    // frames below.
    Controls().SetButton("Run", true);
    Controls().SetButton("E", true);
    Step(1);
    EXPECT_TRUE(input->m_Run);
    EXPECT_TRUE(controller->Fly());
    EXPECT_TRUE(animator->GetBool("IsFlying")) << "the new flight state is already in that frame's Move";
    Step(10); // held: nothing more
    EXPECT_TRUE(input->m_Run);
    EXPECT_TRUE(controller->Fly());
    // The button must be up for a frame before it can count as pressed again.
    Controls().SetButton("Run", false);
    Controls().SetButton("E", false);
    Step(1);
    Press("Run");
    EXPECT_FALSE(input->m_Run) << "a second press walks again";
    EXPECT_TRUE(controller->Fly());
}

// The screen size is shared by the whole process, so it is saved here and put back in TearDown,
// which also runs after a failed test.
class SwipeTest : public PlayerWorld {
protected:
    void SetUp() override {
        m_width = engine::Screen::Width();
        m_height = engine::Screen::Height();
        // Set before the component exists, because the drag distance comes from the screen: 15 %
        // of 1080 is 162.
        engine::Screen::Set(1920, 1080, 0.0f);
        swipe = rt.World().CreateGameObject("Swipe").AddComponent<Swipe>();
        Step(1);
    }
    void TearDown() override { engine::Screen::Set(m_width, m_height, 0.0f); }
    int m_width = 0;
    int m_height = 0;
    /// A one-finger swipe from `from` to `to` over three frames.
    void Drag(glm::vec2 from, glm::vec2 to) {
        // Each phase gets a frame of its own, so the component sees the touch begin, move and end
        // in turn.
        rt->SetEventSource(
            [&](engine::input::Input& i) { i.InjectTouch(0, from, engine::input::TouchPhase::Began); });
        Step(1);
        rt->SetEventSource(
            [&](engine::input::Input& i) { i.InjectTouch(0, to, engine::input::TouchPhase::Moved); });
        Step(1);
        rt->SetEventSource(
            [&](engine::input::Input& i) { i.InjectTouch(0, to, engine::input::TouchPhase::Ended); });
        Step(1);
        // The last source refers to this function's parameters and must be gone before they are.
        rt->SetEventSource(nullptr);
    }
    Swipe* swipe = nullptr;
};

TEST_F(SwipeTest, DirectionFollowsTheLargerTravelBeyondDragDistance) {
    EXPECT_FLOAT_EQ(swipe->dragDistance, 162.0f);
    struct Case {
        glm::vec2 delta;
        const char* line; // nullptr: a tap
    };
    // With equal travel on both axes the vertical one wins, so (200, 200) is an upward swipe.
    // Travel of exactly 162 is not beyond the drag distance and stays a tap.
    const Case cases[] = {
        {{300.0f, 10.0f}, "Right Swipe"}, {{-300.0f, 10.0f}, "Left Swipe"}, {{10.0f, 300.0f}, "Up Swipe"},
        {{10.0f, -300.0f}, "Down Swipe"}, {{200.0f, 200.0f}, "Up Swipe"},   {{162.0f, 162.0f}, nullptr},
    };
    for (const Case& c : cases) {
        log.Clear();
        const glm::vec2 start(800.0f, 500.0f);
        Drag(start, start + c.delta);
        if (c.line) {
            // Comparing the whole log also proves that a swipe is reported just once.
            EXPECT_EQ(log.Texts(), std::vector<std::string>{c.line}) << c.delta.x << "," << c.delta.y;
        } else {
            EXPECT_TRUE(log.Texts().empty()) << c.delta.x << "," << c.delta.y;
        }
    }
}

TEST_F(SwipeTest, HeldKeysFireEveryFrameInOrder) {
    int ups = 0;
    swipe->OnSwipeUp.AddListener([&ups] { ++ups; });
    rt->GetInput().InjectKey(engine::input::Key::W, true);
    rt->GetInput().InjectKey(engine::input::Key::A, true);
    log.Clear();
    Step(3);
    EXPECT_EQ(ups, 3);
    // Two keys over three frames give six lines, W before A in each frame. Lines from keys read
    // "Swipe Up", those from touches "Up Swipe".
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Swipe Up", "Swipe Left", "Swipe Up", "Swipe Left",
                                                     "Swipe Up", "Swipe Left"}));
}
