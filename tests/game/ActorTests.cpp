// Scripted actors: actions on a real villager's animator, snap and glide placement on markers.
#include "GameTestSupport.h"
#include "engine/anim/Animator.h"
#include "game/actors/VillagerModel.h"
#include "game/missions/HumanoidBehavior.h"

using engine::math::Vector3;

namespace {

// An elder with a real animator, a marker to be placed on and a "Wave" action bound to him. Tests
// change the action's fields before they call SetAction.
class Actors : public test::GameTest {
protected:
    void SetUp() override {
        hub = &MakeHub();
        engine::GameObject& go = rt.World().CreateGameObject("Elder");
        go.SetActive(false); // built as a scene builds it: every component first, then created
        go.AddComponent<game::VillagerModel>();
        animator = go.AddComponent<engine::anim::Animator>();
        actor = go.AddComponent<game::HumanoidBehavior>();
        go.SetActive(true);
        actor->CharacterName = "Elder";
        engine::GameObject& markerObject = rt.World().CreateGameObject("Marker");
        marker = &markerObject.GetTransform();
        // The marker lies 15 units along x and is turned to face +x, which gives the snap test a
        // direction to check and the glide test round numbers.
        marker->SetPosition({15.0f, 0.0f, 0.0f});
        marker->SetEulerAngles({0.0f, 90.0f, 0.0f});
        action = rt.World().CreateGameObject("Action").AddComponent<game::ActionTrigger>();
        action->Behavior = actor;
        action->ActionToPerform = "Wave";
    }
    /// The animator's current state name after its next update.
    bool InState(const char* state) const {
        // During a crossfade both the state being left and the one being entered match. A false
        // result for "Wave" therefore means that the transition out of it has ended.
        return animator->GetCurrentAnimatorStateInfo(0).IsName(state) ||
               animator->GetNextAnimatorStateInfo(0).IsName(state);
    }
    game::GameManager* hub = nullptr;
    engine::anim::Animator* animator = nullptr;
    game::HumanoidBehavior* actor = nullptr;
    engine::Transform* marker = nullptr;
    game::ActionTrigger* action = nullptr;
};

} // namespace

TEST_F(Actors, AnActionPlaysItsStateWithTheActionFlagAndStoppingReturnsToNone) {
    rt.Step(2);
    int starts = 0, stops = 0;
    action->OnActionStart.AddListener([&] { ++starts; });
    action->OnActionStop.AddListener([&] { ++stops; });
    action->SetAction();
    EXPECT_EQ(actor->CurrentTrigger.Get(), action);
    EXPECT_EQ(actor->ActionPerforming, "Wave");
    // Twelve frames, 0.2 s, let the crossfade finish: the next check wants "Wave" as the current
    // state, not merely the next one.
    rt.Step(12);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Wave"));
    EXPECT_TRUE(animator->GetBool("Action"));
    action->StopAction();
    rt.Step(12);
    EXPECT_TRUE(InState("None") || InState("Idle"));
    EXPECT_FALSE(InState("Wave"));
    EXPECT_FALSE(animator->GetBool("Action"));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 1);
    for (const std::string& line : log.Texts())
        EXPECT_EQ(line.find("Animator on"), std::string::npos) << line;
}

TEST_F(Actors, ActionEventsReachTheFirstMatchingEntryOfTheCurrentActionsTable) {
    auto* events = rt.World().CreateGameObject("Events").AddComponent<game::AnimationEventTriggers>();
    std::vector<int> fired;
    for (int i = 0; i < 2; ++i) {
        game::AnimationEvents entry;
        entry.EventCallBack = "Throw";
        // The index is captured by value, so each listener reports its own entry although both
        // entries share the callback name.
        entry.OnEventCallBack.AddListener([&fired, i] { fired.push_back(i); });
        events->AnimationCallBacks.push_back(std::move(entry));
    }
    action->ActionToPerform = "Throw";
    action->AnimationEvents = events;
    rt.Step(2);
    action->SetAction();
    EXPECT_EQ(actor->AnimationTriggers.Get(), events);
    rt.StepSeconds(1.0f); // the throw clip's own "Throw" event, at its release
    // One element with index 0: the second entry of that name is passed over, and the clip's event
    // came once in the second stepped.
    EXPECT_EQ(fired, (std::vector<int>{0}));
}

TEST_F(Actors, ASnapHoldsTheCharacterOnTheMarkerForHalfASecondThenLetsGo) {
    action->TeleportPosition = marker;
    rt.Step();
    // Taken before the action starts, so that joining the per-frame list and leaving it again show
    // as plus one and back.
    const size_t subscribers = hub->m_TickUpdate.Size();
    action->SetAction();
    EXPECT_EQ(hub->m_TickUpdate.Size(), subscribers + 1);
    const float dt = 1.0f / 30.0f;
    // Fourteen frames of 1/30 s are 0.47 s, inside the half second of holding; the two stepped
    // afterwards make 0.53 s and end it.
    for (int frame = 0; frame < 14; ++frame) {
        // Moved away before every frame, so the check passes only if the snap places him again
        // each time rather than once at the start.
        actor->GetTransform().SetPosition({0.0f, 0.0f, 3.0f}); // something pulls it off
        rt.Step(1, dt);
        ASSERT_NEAR(engine::math::Distance(actor->GetTransform().Position(), marker->Position()), 0.0f, 1e-4f)
            << "frame " << frame;
        EXPECT_NEAR(actor->GetTransform().Forward().x, 1.0f, 1e-4f);
    }
    EXPECT_TRUE(action->IsPlacing());
    rt.Step(2, dt);
    EXPECT_TRUE(action->PositionSet);
    EXPECT_FALSE(action->IsPlacing());
    EXPECT_EQ(hub->m_TickUpdate.Size(), subscribers) << "placed: the trigger leaves the per-frame list";
    // The same pull after the release now stays, which shows that nothing holds him any longer.
    actor->GetTransform().SetPosition({0.0f, 0.0f, 3.0f});
    rt.Step(1, dt);
    EXPECT_FLOAT_EQ(actor->GetTransform().Position().z, 3.0f);
}

TEST_F(Actors, AGlideCoversAFifteenthOfTheRestEachFrameAt30FpsAndStopsAfterTwoSeconds) {
    action->TeleportPosition = marker;
    action->Lerp = true;
    rt.Step();
    action->SetAction();
    action->SetAction(); // a second start does not make it tick twice a frame
    const float dt = 1.0f / 30.0f;
    float expected = 0.0f;
    for (int frame = 0; frame < 60; ++frame) {
        rt.Step(1, dt);
        // The same rule worked out beside the game: from 0 the first frame gives 1, the second 1 +
        // 14/15 = 1.93. Ticking twice a frame would already give 1.93 on the first.
        expected += (15.0f - expected) / 15.0f;
        ASSERT_NEAR(actor->GetTransform().Position().x, expected, 1e-3f) << "frame " << frame;
    }
    // Two seconds of 1/30 s frames add up to 2 within a float's rounding: one more frame at most.
    if (!action->PositionSet) {
        rt.Step(1, dt);
        expected += (15.0f - expected) / 15.0f;
    }
    EXPECT_TRUE(action->PositionSet);
    EXPECT_NEAR(actor->GetTransform().Position().x, expected, 1e-3f);
    // A fifteenth of the rest never closes the gap: after 60 frames 15 * (14/15)^60, about 0.24,
    // is left, so he stands near 14.76.
    EXPECT_LT(actor->GetTransform().Position().x, 14.8f) << "the glide stops short of the marker";
    const float stopped = actor->GetTransform().Position().x;
    rt.Step(5, dt);
    EXPECT_FLOAT_EQ(actor->GetTransform().Position().x, stopped);
}

TEST_F(Actors, APlayerActionWithNoCharacterActsOnThePlayerDragon) {
    auto* dragon = hub->Player->GetGameObject().AddComponent<game::HumanoidBehavior>();
    // With no character set and IsPlayer on, SetAction has to look up the behaviour on the hub's
    // player and store it in the action.
    action->Behavior = nullptr;
    action->IsPlayer = true;
    action->SetAction();
    EXPECT_EQ(action->Behavior.Get(), dragon);
    EXPECT_EQ(dragon->ActionPerforming, "Wave");
}

TEST_F(Actors, TheDefaultActionIsTakenOnTheFirstFrame) {
    auto* idle = rt.World().CreateGameObject("Idle").AddComponent<game::ActionTrigger>();
    idle->Behavior = actor;
    idle->ActionToPerform = "Talk";
    // Set before the first step and never started by the test, so the actor itself must start it.
    actor->DefaultAction = idle;
    rt.Step(10);
    EXPECT_EQ(actor->CurrentTrigger.Get(), idle);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Talk"));
}

namespace {

// The shore of level 6: Ylva's celebration takes up the fish lying beside her, and it stays in
// her right hand while she celebrates.
TEST(ShoreStaging, YlvasCelebrationTakesUpTheFishIntoHerRightHand) {
    engine::RuntimeConfig config;
    // The stored activity counts from 0, so 5 selects the objects under Activities/Level5.
    config.prefs = {{"Activity", 5}};
    test::GameRuntime rt(VELMORA_CONTENT, config);
    engine::io::LogCapture log;
    ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Gameplay"));
    const auto found = [&](const char* path) { return rt.World().Find(path); };
    // The shore is not there right after the scene load; stepping ends as soon as it is found, or
    // after 10 s, when the assertion below reports it.
    for (int frame = 0; frame < 60 * 10 && !found("Activities/Level5/Shore/Catch"); ++frame)
        rt.Step();
    engine::GameObject* fish = found("Activities/Level5/Shore/Catch");
    engine::GameObject* ylva = found("Activities/Level5/Shore/Ylva");
    engine::GameObject* celebrate = found("Activities/Level5/Shore/Actions/YlvaCelebrate");
    ASSERT_TRUE(fish && ylva && celebrate);
    const engine::Transform* hand = ylva->GetTransform().Find(game::villager::k_RightHand);
    ASSERT_NE(hand, nullptr);
    // Measured afresh on each call from world positions, as both the hand and the fish move during
    // the celebration.
    const auto fromHand = [&] {
        return engine::math::Magnitude(fish->GetTransform().Position() - hand->Position());
    };
    const Vector3 resting = fish->GetTransform().Position();
    // A second without the action: the fish must neither move by itself nor already be in her
    // hand, or the later closeness would prove nothing.
    rt.StepSeconds(1.0f);
    EXPECT_GT(fromHand(), 0.5f) << "the fish lies beside her before she celebrates";
    EXPECT_LT(engine::math::Magnitude(fish->GetTransform().Position() - resting), 1e-4f);

    celebrate->GetComponent<game::ActionTrigger>()->SetAction();
    rt.StepSeconds(1.0f);
    EXPECT_LT(fromHand(), 0.2f);
    rt.StepSeconds(1.0f);
    EXPECT_LT(fromHand(), 0.2f) << "held while the celebration moves her hand";
}

} // namespace
