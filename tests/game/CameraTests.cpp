// The camera manager's stick step and blend switches, and staged camera shots.
#include "GameTestSupport.h"
#include "engine/input/Input.h"
#include "engine/input/InputDriver.h"
#include "engine/input/TouchControls.h"
#include "game/camera/CameraFocus.h"
#include "game/camera/CameraManager.h"
#include "game/flow/UIManager.h"

namespace {

// Wires a hub, a camera brain and a camera manager by hand and lets the tests drive them frame by
// frame. The pointers are borrowed from the test world and hold only as long as it does.
class Cameras : public test::GameTest {
protected:
    // The brain and the orbits are in place before the step at the end, because the manager is
    // initialised in that step. Build(0) leaves the orbit list empty, a case the manager has to
    // bear.
    void Build(int orbits) {
        hub = &MakeHub();
        auto& brainObject = rt.World().CreateGameObject("Brain");
        brainObject.AddComponent<engine::render::Camera>();
        brain = brainObject.AddComponent<engine::rig::CameraBrain>();
        manager = rt.World().CreateGameObject("CameraManager").AddComponent<AS::CameraManager>();
        manager->CameraBrain = brain;
        for (int i = 0; i < orbits; ++i)
            manager->MainCamera.emplace_back(rt.World()
                                                 .CreateGameObject("Orbit" + std::to_string(i))
                                                 .AddComponent<engine::rig::FreeLookCamera>());
        rt.Step(); // the hub's first frame initialises the manager
    }
    game::GameManager* hub = nullptr;
    engine::rig::CameraBrain* brain = nullptr;
    AS::CameraManager* manager = nullptr;
};

TEST_F(Cameras, TheStickReachesEveryOrbitOnlyWhileThePlayerHasControl) {
    Build(2);
    for (auto& orbit : manager->MainCamera)
        EXPECT_TRUE(orbit->m_XAxis.InputAxisName.empty()) << "the rig must not poll input itself";
    rt->GetTouchControls().SetAxis("Mouse X", 0.5f);
    rt->GetTouchControls().SetAxis("Mouse Y", -0.25f);
    rt.Step();
    for (auto& orbit : manager->MainCamera) {
        EXPECT_FLOAT_EQ(orbit->m_XAxis.InputAxisValue, 0.5f);
        EXPECT_FLOAT_EQ(orbit->m_YAxis.InputAxisValue, -0.25f);
    }
    // The test does not centre the stick here. The orbits held 0.5 and -0.25 a frame ago, so
    // reading zero shows that losing control clears the values; frozen ones would keep the view
    // turning.
    hub->SetControlls(false);
    rt.Step();
    for (auto& orbit : manager->MainCamera) {
        EXPECT_FLOAT_EQ(orbit->m_XAxis.InputAxisValue, 0.0f);
        EXPECT_FLOAT_EQ(orbit->m_YAxis.InputAxisValue, 0.0f);
    }
}

TEST_F(Cameras, TheWheelZoomsEveryOrbitWithinItsLimitsWhileThePlayerHasControl) {
    Build(2);
    const engine::math::Vector3 before = manager->MainCamera[0]->OrbitOffset();
    struct Wheel : engine::input::InputDriver {
        float notches = 0.0f;
        // The notches are cleared once injected, so one call of wheel() counts for a single frame.
        void Feed(engine::input::Input& input, engine::input::TouchControls&, double) override {
            input.InjectMouseWheel({0.0f, notches});
            notches = 0.0f;
        }
    };
    // Static because the runtime goes on using the driver in later frames and, as part of the
    // fixture, outlives the locals of the test body.
    static Wheel driver;
    rt->AddInputDriver(&driver);
    auto wheel = [&](float notches) {
        driver.notches = notches;
        rt.Step();
    };
    wheel(2.0f); // two notches away: closer by 10 % each
    for (auto& orbit : manager->MainCamera)
        EXPECT_NEAR(orbit->zoom, 0.81f, 1e-4f);
    EXPECT_NEAR(engine::math::Magnitude(manager->MainCamera[0]->OrbitOffset()),
                engine::math::Magnitude(before) * 0.81f, 1e-3f);
    // Fifty more notches at 0.9 each would bring the zoom from 0.81 to about 0.004, so the value
    // found here comes from the lower limit. The turn the other way runs into the upper one.
    wheel(50.0f);
    EXPECT_FLOAT_EQ(manager->MainCamera[0]->zoom, manager->MainCamera[0]->minZoom);
    wheel(-80.0f);
    EXPECT_FLOAT_EQ(manager->MainCamera[0]->zoom, manager->MainCamera[0]->maxZoom);
    hub->SetControlls(false);
    // Zooming in from the upper limit is the telling direction: zooming out would stay at maxZoom
    // even with control.
    wheel(3.0f);
    EXPECT_FLOAT_EQ(manager->MainCamera[0]->zoom, manager->MainCamera[0]->maxZoom)
        << "no zoom while a cutscene or dialogue has the camera";
}

TEST_F(Cameras, TheLastBlendOfAFrameIsTheOneTheNextSwitchUses) {
    Build(0);
    rt.Step(); // an empty orbit list: the stick step does nothing
    engine::rig::BlendDefinition cut;
    cut.style = engine::rig::BlendStyle::Cut;
    engine::rig::BlendDefinition linear;
    linear.style = engine::rig::BlendStyle::Linear;
    linear.duration = 0.5f;
    manager->BlendModeChange(cut);
    manager->BlendModeChange(linear);
    EXPECT_EQ(brain->defaultBlend.style, engine::rig::BlendStyle::Linear);
    EXPECT_FLOAT_EQ(brain->defaultBlend.duration, 0.5f);
}

// Adds the UI manager and one staged shot to the camera rig. The counters tell a shot that ends
// once from one that ends twice.
class Shots : public Cameras {
protected:
    void BuildShot() {
        Build(1);
        ui = rt.World().CreateGameObject("UI").AddComponent<game::UIManager>();
        auto& shotCamera = rt.World().CreateGameObject("ShotCamera");
        focus = rt.World().CreateGameObject("Focus").AddComponent<AS::CameraFocus>();
        focus->VirtualCameraFocus = shotCamera.AddComponent<engine::rig::VirtualCamera>();
        focus->On_VirtualCameraFocus_Start.AddListener([this] { ++starts; });
        focus->On_VirtualCameraFocus_End.AddListener([this] { ++ends; });
        rt.Step(2);
    }
    bool CameraLive() const { return focus->VirtualCameraFocus->GetGameObject().ActiveSelf(); }
    bool PlayerHasControl() const { return hub->Controller->CanControl; }
    game::UIManager* ui = nullptr;
    AS::CameraFocus* focus = nullptr;
    int starts = 0, ends = 0;
};

TEST_F(Shots, AShotRaisesItsCameraTakesControlAndGivesItBack) {
    BuildShot();
    EXPECT_FALSE(CameraLive());
    focus->FocusTimer = 1.0f;
    focus->Focus();
    rt.Step(2);
    EXPECT_TRUE(CameraLive());
    EXPECT_EQ(focus->VirtualCameraFocus->priority, 11);
    EXPECT_FALSE(PlayerHasControl());
    EXPECT_TRUE(ui->isFocus);
    EXPECT_EQ(starts, 1);
    rt.StepSeconds(1.2f);
    EXPECT_FALSE(CameraLive());
    EXPECT_EQ(focus->VirtualCameraFocus->priority, 0);
    EXPECT_TRUE(PlayerHasControl());
    EXPECT_FALSE(ui->isFocus);
    EXPECT_EQ(ends, 1);
}

TEST_F(Shots, WithoutTakingControlsAndWithZeroTimesTheShotStillLastsATenthOfASecond) {
    BuildShot();
    focus->FocusTimer = 0.0f;
    focus->OffControls = false;
    focus->Focus();
    // Three frames have to fit inside the tenth of a second that a zero timer still gets; the 0.2
    // seconds after them go past it.
    rt.Step(3);
    EXPECT_TRUE(CameraLive());
    EXPECT_TRUE(PlayerHasControl());
    rt.StepSeconds(0.2f);
    EXPECT_FALSE(CameraLive());
    EXPECT_EQ(ends, 1);
}

TEST_F(Shots, AnEarlyManualEndDropsTheCameraAtOnceAndTheShotGoesOnToItsOwnEnd) {
    BuildShot();
    focus->FocusTimer = 1.0f;
    focus->DisableAtEnd = false;
    focus->Focus();
    rt.Step(3);
    // Ending by hand drops the camera but does not stop the shot's own timer. ends becomes 1 from
    // this call and 2 when the 1-second timer runs out during the 1.5 seconds below, so a listener
    // on the end event must bear two calls for one shot.
    focus->FocusEnd();
    EXPECT_FALSE(CameraLive());
    rt.Step(2);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(brain->defaultBlend.style, focus->BlendModeStart.style);
    rt.StepSeconds(1.5f);
    EXPECT_EQ(ends, 2); // the running shot ends a second time
    EXPECT_TRUE(focus->GetGameObject().ActiveSelf());
}

} // namespace
