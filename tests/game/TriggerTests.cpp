// Tag-filtered volumes, lifecycle and delay events, countdowns, the one-shot button and named
// animation events, on a real runtime.
#include "GameTestSupport.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/flow/UIManager.h"
#include "game/missions/EventTriggers.h"
#include "game/missions/TriggerEvents.h"

using engine::math::Vector3;

namespace {

// Most tests here call a volume's OnTriggerEnter and OnTriggerExit by hand, so they need no
// physics step. Only the raft test lets real overlaps report themselves.
class Triggers : public test::GameTest {
protected:
    /// An object carrying a box collider, tagged `tag`.
    engine::BoxCollider& Body(const std::string& name, const std::string& tag, Vector3 at = Vector3(0.0f)) {
        engine::GameObject& go = rt.World().CreateGameObject(name);
        go.SetTag(tag);
        go.GetTransform().SetPosition(at);
        return *go.AddComponent<engine::BoxCollider>();
    }
    // Gives the volume a trigger box first and then the component under test, which is returned.
    // The object gets no tag of its own.
    template <class T> T& Volume(const std::string& name) {
        engine::GameObject& go = rt.World().CreateGameObject(name);
        go.AddComponent<engine::BoxCollider>()->SetIsTrigger(true);
        return *go.AddComponent<T>();
    }
    int enters = 0, exits = 0;
    // Counts event invocations, not colliders, so one collider can add more than one. Volumes
    // passed in within a test share the same two counters.
    template <class T> void Count(T& volume) {
        volume.OnTriggerEnterEvent.AddListener([this] { ++enters; });
        volume.OnTriggerExitEvent.AddListener([this] { ++exits; });
    }
};

} // namespace

TEST_F(Triggers, OnlyListedTagsCountAndATagListedTwiceFiresTwice) {
    auto& volume = Volume<game::TriggerEvents>("Zone");
    Count(volume);
    // The default list is pinned first because the checks below rely on it without setting it.
    ASSERT_EQ(volume.TriggerTags, (std::vector<std::string>{"Player"}));
    auto& player = Body("Dragon", "Player");
    auto& sheep = Body("Sheep", "Untagged");
    volume.OnTriggerEnter(sheep);
    volume.OnTriggerExit(sheep);
    // Both counters only go up, so a zero sum means that neither moved.
    EXPECT_EQ(enters + exits, 0);
    volume.OnTriggerEnter(player);
    volume.OnTriggerExit(player);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
    // Each matching entry fires once: "Player" stands here twice and "Respawn" matches nobody, so
    // one enter takes the count from 1 to 3.
    volume.TriggerTags = {"Player", "Respawn", "Player"};
    volume.OnTriggerEnter(player);
    EXPECT_EQ(enters, 3);
}

TEST_F(Triggers, LeavingAVolumeHidesTheButtonOfItsObjectArmedOrNot) {
    auto& volume = Volume<game::TriggerEvents>("Lever");
    auto* assign = volume.GetGameObject().AddComponent<game::ButtonEventsAssign>();
    engine::GameObject& buttonObject = rt.World().CreateGameObject("Button");
    assign->Button = buttonObject.AddComponent<engine::ui::Button>();
    auto& sheep = Body("Sheep", "Untagged");
    // The sheep's tag is not in the default list and nothing is armed yet, so this exit shows that
    // hiding depends on neither.
    volume.OnTriggerExit(sheep);
    EXPECT_FALSE(buttonObject.ActiveSelf()) << "the exit hides the button whoever leaves";
    int clicks = 0;
    assign->OnButtonClick.AddListener([&] { ++clicks; });
    // Arming shows the button again, which gives the next exit something to hide.
    assign->AssignEvents();
    EXPECT_TRUE(buttonObject.ActiveSelf());
    volume.OnTriggerExit(Body("Dragon", "Player"));
    EXPECT_FALSE(buttonObject.ActiveSelf());
    EXPECT_EQ(clicks, 0) << "hiding fires nothing";
}

TEST_F(Triggers, AMovingPlatformCarriesThePlayerAndDropsItAtTheSceneRoot) {
    // Real physics: a dynamic player body standing in a kinematic platform's volume.
    auto& platform = Volume<game::MakeChildEvent>("Raft");
    Count(platform);
    // The volume is centred on the origin, where the player also starts, so the two overlap from
    // the first physics step.
    platform.GetGameObject().GetComponent<engine::BoxCollider>()->SetSize({4.0f, 2.0f, 4.0f});
    auto* raftBody = platform.GetGameObject().AddComponent<engine::Rigidbody>();
    raftBody->SetIsKinematic(true);
    auto& player = Body("Dragon", "Player", {0.0f, 0.0f, 0.0f});
    // Without gravity the dynamic body cannot fall out of the volume during the thirty frames
    // below.
    player.GetGameObject().AddComponent<engine::Rigidbody>()->SetUseGravity(false);
    // These steps let physics report the overlap. Nobody calls OnTriggerEnter here, so the single
    // enter comes from the engine.
    rt.Step(2);
    ASSERT_EQ(enters, 1);
    EXPECT_EQ(player.GetTransform().Parent(), &platform.GetTransform());
    // The last position is 0.02 * 30 = 0.6. The player started at the raft's own position, so as
    // its child it must end at 0.6 too.
    for (int i = 0; i < 30; ++i) {
        platform.GetTransform().SetPosition({0.02f * static_cast<float>(i + 1), 0.0f, 0.0f});
        rt.Step();
    }
    EXPECT_NEAR(player.GetTransform().Position().x, 0.6f, 1e-3f) << "the rider moves with the raft";
    // The rider stays inside the moving volume, so the exit is called by hand. The count of 1
    // below also shows that no exit came on its own.
    platform.OnTriggerExit(player);
    EXPECT_EQ(player.GetTransform().Parent(), nullptr);
    EXPECT_EQ(exits, 1);
    EXPECT_NEAR(player.GetTransform().Position().x, 0.6f, 1e-3f) << "detaching keeps the world pose";
}

TEST_F(Triggers, LookersTurnTowardWhoeverEntersOnlyWhenTheEnterEventIsWired) {
    auto& trigger = Volume<game::LookAtTrigger>("Square");
    engine::GameObject& villager = rt.World().CreateGameObject("Villager");
    trigger.Looker.emplace_back(&villager.GetTransform());
    // The player stands along +x from a villager who faces +z, so a full turn moves the 1 from
    // Forward().z to Forward().x.
    auto& player = Body("Dragon", "Player", {10.0f, 0.0f, 0.0f});
    rt.Step();
    trigger.OnTriggerEnter(player);
    EXPECT_NEAR(villager.GetTransform().Forward().z, 1.0f, 1e-4f) << "unwired: nobody turns";
    int entered = 0;
    // The listener's presence is what switches the turning on: the same enter did nothing before
    // it was added.
    trigger.OnTriggerEnterEvent.AddListener([&] { ++entered; });
    trigger.OnTriggerEnter(player);
    EXPECT_EQ(entered, 1);
    EXPECT_NEAR(villager.GetTransform().Forward().x, 1.0f, 1e-4f) << "the looker faces the player";
}

TEST_F(Triggers, ACountdownShowsTheRoundedSecondsLeftFrameByFrameThenHidesAndFires) {
    auto& delay = *rt.World().CreateGameObject("Delay").AddComponent<game::DelayTriggerEvent>();
    engine::GameObject& textObject = rt.World().CreateGameObject("Timer");
    // Hidden beforehand, so the first check in the loop proves that the countdown itself shows the
    // text.
    textObject.SetActive(false);
    delay.TimerText = textObject.AddComponent<engine::ui::Text>();
    int fired = 0;
    delay.Events.AddListener([&] { ++fired; });
    const float dt = 0.25f;
    // The countdown already takes a frame's time off inside the call, so a quarter-second frame
    // has to come first for 3.0 to start at 2.75.
    rt.Step(1, dt);
    delay.TriggerEvent(3.0f);
    // 2.75 left at the call, then a quarter second less each frame; halves round up, and the
    // last half second shows 0.
    const std::vector<std::string> expected{"3", "3", "2", "2", "2", "2", "1", "1", "1", "1", "0", "0"};
    std::vector<std::string> shown;
    // The text is read before each step, so entry n is what shows after n steps: 2.5 left still
    // reads "3" and 2.25 reads "2". The twelfth step, 12 * 0.25 = 3 seconds after the call, hides
    // the text and fires.
    for (size_t frame = 0; frame < expected.size(); ++frame) {
        EXPECT_TRUE(textObject.ActiveSelf());
        shown.push_back(delay.TimerText->text);
        EXPECT_EQ(fired, 0);
        rt.Step(1, dt);
    }
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(textObject.ActiveSelf());
    EXPECT_EQ(fired, 1);
}

TEST_F(Triggers, AVisibleCountdownLastsLongerWithTheRelaxedAssistAndAtALowerGameSpeed) {
    using Assist = game::Accessibility::Assist;
    struct Case {
        Assist assist;
        float speed;
        float seconds; ///< game time a 4-second countdown with a timer text lasts
    };
    // The length is 4 divided by the game speed, and half as long again when relaxed: 4 / 0.5 *
    // 1.5 = 12 in the last case.
    const std::vector<Case> cases = {{Assist::Standard, 1.0f, 4.0f},
                                     {Assist::Relaxed, 1.0f, 6.0f},
                                     {Assist::Standard, 0.5f, 8.0f},
                                     {Assist::Relaxed, 0.5f, 12.0f}};
    auto& delay = *rt.World().CreateGameObject("Delay").AddComponent<game::DelayTriggerEvent>();
    delay.TimerText = rt.World().CreateGameObject("Timer").AddComponent<engine::ui::Text>();
    int fired = 0;
    delay.Events.AddListener([&] { ++fired; });
    const float dt = 0.25f;
    rt.Step(1, dt);
    for (const Case& c : cases) {
        // These settings are shared state outside the component, so each case sets both before it
        // starts its countdown.
        game::Accessibility::Current().assist = c.assist;
        game::Accessibility::Current().gameSpeed = c.speed;
        fired = 0;
        delay.TriggerEvent(4.0f);
        // Brackets the end within two frames: the 6-second case must still be silent after 5.5
        // seconds and must have fired after 6.
        rt.StepSeconds(c.seconds - 2.0f * dt, dt);
        EXPECT_EQ(fired, 0) << c.seconds << " s countdown";
        rt.StepSeconds(2.0f * dt, dt);
        EXPECT_EQ(fired, 1) << c.seconds << " s countdown";
    }
    // A delay without a timer text is the designer's timing, not a window: as written.
    game::Accessibility::Current() = {};
    // Stretched like the cases above, one second would become 1 / 0.5 * 1.5 = 3, so firing within
    // 1.1 seconds proves that the settings are ignored.
    game::Accessibility::Current().assist = Assist::Relaxed;
    game::Accessibility::Current().gameSpeed = 0.5f;
    delay.TimerText = {};
    fired = 0;
    delay.TriggerEvent(1.0f);
    rt.StepSeconds(1.1f);
    EXPECT_EQ(fired, 1);
}

TEST_F(Triggers, TwoCountdownsWithoutTextFireTwiceAndAZeroCountdownSkipsTheLoop) {
    auto& delay = *rt.World().CreateGameObject("Delay").AddComponent<game::DelayTriggerEvent>();
    int fired = 0;
    delay.Events.AddListener([&] { ++fired; });
    delay.TriggerEvent(1.0f);
    // A second call does not replace or restart the first. Both run side by side and both end
    // between 0.9 and 1.1 seconds.
    delay.TriggerEvent(1.0f);
    rt.StepSeconds(0.9f);
    EXPECT_EQ(fired, 0);
    rt.StepSeconds(0.2f);
    EXPECT_EQ(fired, 2);

    engine::GameObject& textObject = rt.World().CreateGameObject("Timer");
    delay.TimerText = textObject.AddComponent<engine::ui::Text>();
    delay.TimerText->text = "untouched";
    // A zero countdown fires inside the call, with no step in between. The text is never written,
    // yet its object still ends up hidden.
    delay.TriggerEvent(0.0f);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(delay.TimerText->text, "untouched");
    EXPECT_FALSE(textObject.ActiveSelf());
}

TEST_F(Triggers, SwitchingTheObjectOffDropsTheDelayAndTheNextEnableWaitsAfresh) {
    engine::GameObject& go = rt.World().CreateGameObject("Delayed");
    // Switched off before the component is added, so the delay and the listener are in place
    // before the first enable.
    go.SetActive(false);
    auto* delay = go.AddComponent<game::EventTriggersDelay>();
    delay->EnableDelay = 1.0f;
    int fired = 0;
    delay->OnEnableEvent.AddListener([&] { ++fired; });
    go.SetActive(true);
    rt.StepSeconds(0.6f);
    go.SetActive(false);
    // 0.6 + 1.0 seconds have now passed since the enable, more than the delay, so silence here
    // means that being off stopped the wait.
    rt.StepSeconds(1.0f);
    EXPECT_EQ(fired, 0);
    go.SetActive(true);
    // A wait that had merely paused would have 0.4 seconds left and would fire in this stretch.
    rt.StepSeconds(0.9f);
    EXPECT_EQ(fired, 0) << "a fresh enable waits the whole delay";
    rt.StepSeconds(0.2f);
    EXPECT_EQ(fired, 1);
    // Toggling the component alone, with its object still on, starts a new wait as well.
    delay->SetEnabled(false);
    delay->SetEnabled(true);
    rt.StepSeconds(1.1f);
    EXPECT_EQ(fired, 2);
}

TEST_F(Triggers, TheButtonActsOncePerArmingAndDefaultsToTheHudActionButton) {
    MakeHub();
    engine::GameObject& actionObject = rt.World().CreateGameObject("ActionButton");
    auto* ui = rt.World().CreateGameObject("UI").AddComponent<game::UIManager>();
    ui->ActionButton = actionObject.AddComponent<engine::ui::Button>();
    rt.Step();
    ASSERT_FALSE(actionObject.ActiveSelf());
    auto* assign = rt.World().CreateGameObject("Assign").AddComponent<game::ButtonEventsAssign>();
    auto* conditional = rt.World().CreateGameObject("Cond").AddComponent<game::ConditionalTriggerEvents>();
    int clicks = 0, conditions = 0;
    assign->OnButtonClick.AddListener([&] { ++clicks; });
    conditional->OnTriggerEvent.AddListener([&] { ++conditions; });
    // A listener that does nothing, there only to be displaced: the count of 1 after arming shows
    // that it was replaced, not joined.
    ui->ActionButton->onClick.AddListener([] {});
    assign->AddConditionalEvent(conditional);
    assign->AssignEvents();
    EXPECT_EQ(assign->Button.Get(), ui->ActionButton.Get());
    EXPECT_TRUE(actionObject.ActiveSelf());
    EXPECT_EQ(ui->ActionButton->onClick.ListenerCount(), 1u) << "arming leaves its handler the only listener";
    rt->GetUi().Click(*ui->ActionButton);
    EXPECT_FALSE(rt->GetUi().Click(*ui->ActionButton)) << "the second click finds a hidden button";
    // Invoke goes round the hidden-button check that stopped the second click, so the unchanged
    // counts prove that the handler itself is spent.
    ui->ActionButton->onClick.Invoke();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(conditions, 1);
    EXPECT_FALSE(actionObject.ActiveSelf());
    // With the conditional event taken off, arming again must raise the clicks alone.
    assign->RemoveConditionalEvent();
    assign->AssignEvents();
    rt->GetUi().Click(*ui->ActionButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(conditions, 1);

    auto* invoker = rt.World().CreateGameObject("Invoker").AddComponent<game::ButtonInvoker>();
    // The action button is hidden again after its last click, which is the state the invoker has
    // to cope with.
    invoker->Button = ui->ActionButton;
    int invoked = 0;
    ui->ActionButton->onClick.AddListener([&] { ++invoked; });
    invoker->OnClickInvokeButtton();
    EXPECT_EQ(invoked, 1) << "the invoker fires a hidden button's listeners";
}

TEST_F(Triggers, AnAnimationEventFiresOnlyTheFirstEntryOfItsExactName) {
    auto& events = *rt.World().CreateGameObject("Clip").AddComponent<game::AnimationEventTriggers>();
    std::vector<int> fired;
    for (int i = 0; i < 3; ++i) {
        game::AnimationEvents entry;
        // Entries 0 and 1 share the name "Grab" and entry 2 is "Throw", so the recorded index
        // tells which of the two namesakes fired.
        entry.EventCallBack = i == 2 ? "Throw" : "Grab";
        entry.OnEventCallBack.AddListener([&fired, i] { fired.push_back(i); });
        events.AnimationCallBacks.push_back(std::move(entry));
    }
    events.EventTrigger("Grab");
    // Names are compared with their case, and an unknown name is ignored, so this call and "Wave"
    // add nothing to the list.
    events.EventTrigger("grab");
    events.EventTrigger("Throw");
    events.EventTrigger("Wave");
    EXPECT_EQ(fired, (std::vector<int>{0, 2}));
}

TEST_F(Triggers, LifecycleEventsFollowTheirObject) {
    engine::GameObject& go = rt.World().CreateGameObject("Life");
    // The object is off while the component is added, so awake and enable wait until the listeners
    // can hear them.
    go.SetActive(false);
    auto* events = go.AddComponent<game::EventTriggers>();
    std::vector<std::string> heard;
    events->OnAwakeEvent.AddListener([&] { heard.push_back("awake"); });
    events->OnEnableEvent.AddListener([&] { heard.push_back("enable"); });
    events->OnStartEvent.AddListener([&] { heard.push_back("start"); });
    events->OnDisableEvents.AddListener([&] { heard.push_back("disable"); });
    go.SetActive(true);
    // A frame has to run while the object is on, so that start is heard before the disable.
    rt.Step();
    go.SetActive(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"awake", "enable", "start", "disable"}));
}
