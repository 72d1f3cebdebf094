// Typed conversations: the typing, the next request, the end and the camera and control hand-back.
#include "GameTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/rig/CameraBrain.h"
#include "engine/rig/FreeLookCamera.h"
#include "engine/time/Clock.h"
#include "game/camera/CameraManager.h"
#include "game/flow/UIManager.h"
#include "game/missions/Dialogue.h"

namespace {

// Gives each test a small hand-built world holding what a conversation touches: hub, camera brain,
// orbit camera, UI, text box, speaker and close-up. The tests fill `talk` through AddLine, pass it
// to StartDialogue, then either step frames or call DisplayNextSentence. Listeners turn the
// outcome into plain values: `shown` lists the lines in the order they came up, `rests` counts
// starts of the speaker's default action and `ends` counts firings of the end event.
class Dialogues : public test::GameTest {
protected:
    // Wiring comes first and the frames are stepped last, because the hub initialises everything
    // during those frames and must find the objects and their references already in place.
    void SetUp() override {
        hub = &MakeHub();
        auto& brainObject = rt.World().CreateGameObject("Brain");
        brainObject.AddComponent<engine::render::Camera>();
        brain = brainObject.AddComponent<engine::rig::CameraBrain>();
        auto* cameras = rt.World().CreateGameObject("CameraManager").AddComponent<AS::CameraManager>();
        cameras->CameraBrain = brain;
        orbit = rt.World().CreateGameObject("Orbit").AddComponent<engine::rig::FreeLookCamera>();
        cameras->MainCamera.emplace_back(orbit);
        ui = rt.World().CreateGameObject("UI").AddComponent<game::UIManager>();

        engine::GameObject& box = rt.World().CreateGameObject("Box");
        boxRect = box.AddComponent<engine::ui::RectTransform>();
        // Both slides sit on the same object and differ only by id: IsOpen brings the box from y
        // -300 up to 0, IsClose takes it from 0 back to -300. Tests read the box's y against these
        // two ends.
        for (const char* id : {"IsOpen", "IsClose"}) {
            auto* tween = box.AddComponent<engine::tween::TweenAnimation>();
            tween->id = id;
            tween->kind = engine::tween::TweenKind::Slide;
            tween->from =
                std::string(id) == "IsOpen" ? engine::math::Vector3(0, -300, 0) : engine::math::Vector3(0);
            tween->to =
                std::string(id) == "IsOpen" ? engine::math::Vector3(0) : engine::math::Vector3(0, -300, 0);
            tween->duration = 0.3f;
        }
        manager = rt.World().CreateGameObject("Dialogue").AddComponent<AS::DialogueManager>();
        // This refers to just one of the box's two tweens; the other is reached through the game
        // object they share, as BoxTween does.
        manager->DialogueBox = box.GetComponent<engine::tween::TweenAnimation>();
        manager->nameText = rt.World().CreateGameObject("Name").AddComponent<engine::ui::Text>();
        manager->dialogueText = rt.World().CreateGameObject("Line").AddComponent<engine::ui::Text>();

        speaker = rt.World().CreateGameObject("Elder").AddComponent<game::HumanoidBehavior>();
        speaker->CharacterName = "Elder Maren";
        auto* rest = rt.World().CreateGameObject("Rest").AddComponent<game::ActionTrigger>();
        rest->Behavior = speaker;
        rest->OnActionStart.AddListener([this] { ++rests; });
        speaker->DefaultAction = rest;
        auto* closeUp = rt.World().CreateGameObject("CloseUp").AddComponent<engine::rig::VirtualCamera>();
        closeUp->GetGameObject().SetActive(false); // as its DialogueTrigger leaves it
        talk.Human = speaker;
        talk.Focus = closeUp;
        // The start blend is marked by its duration and the end blend by its style, so the
        // close-up test can tell from the brain's defaultBlend which of the two was applied.
        talk.BlendModeStart.duration = 1.5f;
        talk.BlendModeEnd.style = engine::rig::BlendStyle::Linear;
        talk.DialogueEndEvent.AddListener([this] { ++ends; });
        rt.Step(2); // the hub initialises everything; the speaker takes its default action once
        // Without this reset the default action taken during set-up would make every later `rests`
        // expectation one too low. `ends` and `shown` need none, since no conversation has run
        // yet.
        rests = 0;
    }
    // Call it before StartDialogue. The listener keeps its own copy of the text because it fires
    // long after this call returns, and it records a line when the line comes up, not when it has
    // been typed out.
    void AddLine(const std::string& text, game::ActionTrigger* action = nullptr) {
        AS::Dialogue line;
        line.sentences = text;
        line.Actions = action;
        line.TriggerEvents.AddListener([this, text] { shown.push_back(text); });
        talk.dialogue.push_back(std::move(line));
    }
    const std::string& Typed() const { return manager->dialogueText->text; }
    engine::GameObject& CloseUp() const { return talk.Focus->GetGameObject(); }
    // An id that no tween carries also gives false, so an EXPECT_FALSE on this means something
    // only when the id is spelled exactly as in SetUp.
    bool BoxTween(const char* id) const {
        for (auto* tween :
             manager->DialogueBox->GetGameObject().GetComponents<engine::tween::TweenAnimation>())
            if (tween->id == id)
                return tween->IsPlaying();
        return false;
    }

    game::GameManager* hub = nullptr;
    engine::ui::RectTransform* boxRect = nullptr;
    engine::rig::CameraBrain* brain = nullptr;
    engine::rig::FreeLookCamera* orbit = nullptr;
    game::UIManager* ui = nullptr;
    AS::DialogueManager* manager = nullptr;
    game::HumanoidBehavior* speaker = nullptr;
    AS::Dialogues talk;
    std::vector<std::string> shown;
    int rests = 0, ends = 0;
};

} // namespace

// Only the two set-up frames have passed, about 0.03 s of a 0.3 s slide. Finding the box already
// at -300 with IsClose not playing shows that it was placed there and did not travel.
TEST_F(Dialogues, TheBoxStartsClosedAtOnceSoItNeverSlidesOverTheLoadingScreen) {
    EXPECT_EQ(boxRect->anchoredPosition, engine::math::Vector2(0, -300));
    EXPECT_FALSE(BoxTween("IsClose"));
}

TEST_F(Dialogues, ALineTypesOneUtf16UnitPerFrameStartingInTheFrameOfTheCall) {
    AddLine("Hi\xF0\x9F\x90\x89!"); // a dragon outside the basic plane: two units
    manager->StartDialogue(talk);
    EXPECT_EQ(manager->nameText->text, "Elder Maren");
    // "Hi" appears twice because the third unit is the first half of a surrogate pair, which
    // cannot be shown alone; the dragon appears whole once its second half is reached. Five units
    // therefore take five frames.
    const std::vector<std::string> frames{"H", "Hi", "Hi", "Hi\xF0\x9F\x90\x89", "Hi\xF0\x9F\x90\x89!"};
    // The text is checked before stepping, so frame 0 is the state StartDialogue itself leaves
    // behind. IsTyping is left open for the last frame and settled after the loop.
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(Typed(), frames[i]) << "frame " << i;
        EXPECT_TRUE(manager->IsTyping() || i + 1 == frames.size());
        rt.Step();
    }
    EXPECT_FALSE(manager->IsTyping());
    EXPECT_EQ(Typed(), frames.back());
}

TEST_F(Dialogues, NextSkipsAnUnfinishedLineAndTheRequestAfterTheLastEndsAndGivesEverythingBack) {
    auto* point = rt.World().CreateGameObject("Point").AddComponent<game::ActionTrigger>();
    point->Behavior = speaker;
    point->ActionToPerform = "Point";
    AddLine("Welcome to the village, little one.");
    AddLine("Over there.", point);
    manager->StartDialogue(talk);
    EXPECT_TRUE(manager->isDialoging);
    EXPECT_TRUE(ui->isFocus);
    EXPECT_FALSE(hub->Controller->CanControl);
    EXPECT_TRUE(BoxTween("IsOpen"));
    EXPECT_EQ(shown, (std::vector<std::string>{"Welcome to the village, little one."}));
    rt.Step(3);
    // One character from the call and one from each of three frames make four.
    EXPECT_EQ(Typed(), "Welc");
    manager->DisplayNextSentence();
    EXPECT_EQ(Typed(), "O") << "the unfinished line is replaced, not completed";
    EXPECT_EQ(speaker->ActionPerforming, "Point");
    // Ten more frames finish the eleven characters. Twenty also bring the total since the start to
    // 23 frames, about 0.38 s, enough for the 0.3 s opening slide.
    rt.Step(20);
    EXPECT_EQ(Typed(), "Over there.");
    EXPECT_FLOAT_EQ(boxRect->anchoredPosition.y, 0.0f) << "the box has slid open";
    EXPECT_EQ(rests, 0);
    manager->DisplayNextSentence();
    EXPECT_EQ(rests, 1) << "the speaker goes back to its default action";
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(manager->isDialoging);
    EXPECT_TRUE(BoxTween("IsClose"));
    EXPECT_FALSE(BoxTween("IsOpen"));
    EXPECT_FALSE(ui->isFocus);
    EXPECT_TRUE(hub->Controller->CanControl);
    rt.StepSeconds(0.4f);
    EXPECT_FLOAT_EQ(boxRect->anchoredPosition.y, -300.0f) << "and shut";
    manager->DisplayNextSentence(); // after the end: everything repeats
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(rests, 2);
}

TEST_F(Dialogues, TheCloseUpTakesOverWithTheStartBlendAndHandsBackWithTheEndBlend) {
    AddLine("Hello.");
    // Lets the brain settle on the orbit camera first, so the later switch is a real change.
    rt.Step(2);
    EXPECT_EQ(brain->ActiveVirtualCamera(), orbit);
    manager->StartDialogue(talk);
    EXPECT_TRUE(CloseUp().ActiveSelf());
    EXPECT_EQ(talk.Focus->priority, 20);
    EXPECT_FLOAT_EQ(talk.Focus->lens.fieldOfView, 22.0f);
    EXPECT_FLOAT_EQ(brain->defaultBlend.duration, 1.5f);
    // StartDialogue sets the camera's state and the blend at once, but the brain picks its camera
    // when a frame runs. It then names the close-up as active although the 1.5 s blend has barely
    // begun.
    rt.Step();
    EXPECT_EQ(brain->ActiveVirtualCamera(), talk.Focus.Get());
    rt.Step(10);
    manager->DisplayNextSentence();
    EXPECT_FALSE(CloseUp().ActiveSelf());
    EXPECT_EQ(talk.Focus->priority, 0);
    EXPECT_EQ(brain->defaultBlend.style, engine::rig::BlendStyle::Linear);
    rt.Step();
    EXPECT_EQ(brain->ActiveVirtualCamera(), orbit) << "the orbit camera is back";
}

TEST_F(Dialogues, WithoutACloseUpNothingStartsAndAnEmptyConversationOpensAndClosesAtOnce) {
    AS::Dialogues broken = talk;
    broken.Focus = nullptr;
    AddLine("never shown");
    // The copy was taken before AddLine, so it gets the line here. With a line to show, an empty
    // `shown` must come from the missing Focus and not from an empty conversation.
    broken.dialogue = talk.dialogue;
    manager->StartDialogue(broken);
    EXPECT_TRUE(log.Contains("There is No Focus For Dialogue"));
    EXPECT_FALSE(manager->isDialoging);
    EXPECT_FALSE(ui->isFocus);
    EXPECT_TRUE(shown.empty());

    // With no first line to show, StartDialogue runs straight into the ending: the end event, the
    // default action, the lowered close-up and the returned control all happen within the call.
    talk.dialogue.clear();
    manager->StartDialogue(talk);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(rests, 1);
    EXPECT_FALSE(manager->isDialoging);
    EXPECT_FALSE(CloseUp().ActiveSelf());
    EXPECT_TRUE(hub->Controller->CanControl);
}

// Starting a conversation does not end the one in progress: its end event stays silent and its
// close-up keeps its raised priority. Code that relies on the first one's ending has to end it
// before starting another.
TEST_F(Dialogues, ASecondConversationReplacesTheFirstWhoseEndNeverFires) {
    AddLine("First.");
    manager->StartDialogue(talk);
    AS::Dialogues other;
    other.Human = speaker;
    other.Focus = rt.World().CreateGameObject("OtherCloseUp").AddComponent<engine::rig::VirtualCamera>();
    int otherEnds = 0;
    other.DialogueEndEvent.AddListener([&] { ++otherEnds; });
    AS::Dialogue line;
    line.sentences = "Second.";
    other.dialogue.push_back(std::move(line));
    manager->StartDialogue(other);
    EXPECT_EQ(Typed(), "S");
    manager->DisplayNextSentence();
    EXPECT_EQ(otherEnds, 1);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(CloseUp().ActiveSelf()) << "the first close-up is left raised";
    EXPECT_EQ(talk.Focus->priority, 20);
}

// Slow shows 15 characters a second but at most one a frame, hence 8 at 8 frames a second. Normal
// shows one a frame. Fast shows 90 a second but at least one a frame, hence 256 at 256 frames a
// second.
TEST_F(Dialogues, TheTypingSpeedSetsTheCharactersShownPerSecondOfRealTime) {
    using Speed = game::Accessibility::TypingSpeed;
    struct Case {
        Speed speed;
        float dt;
        size_t afterOneSecond; ///< the first character shows in the frame of the call
    };
    // Frame times that binary fractions hold exactly, so no rounding decides a count.
    const std::vector<Case> cases = {
        {Speed::Slow, 1.0f / 64.0f, 1 + 15},     {Speed::Normal, 1.0f / 64.0f, 1 + 64},
        {Speed::Fast, 1.0f / 64.0f, 1 + 90},     {Speed::Slow, 1.0f / 256.0f, 1 + 15},
        {Speed::Normal, 1.0f / 256.0f, 1 + 256}, {Speed::Fast, 1.0f / 256.0f, 1 + 256},
        {Speed::Slow, 1.0f / 8.0f, 1 + 8},       {Speed::Instant, 1.0f / 64.0f, 400},
    };
    // Longer than the largest timed count, 257, so the line's end never cuts a measurement short.
    AddLine(std::string(400, 'a'));
    for (const Case& c : cases) {
        // Set before StartDialogue, since Instant has to take effect within that call.
        game::Accessibility::Current().typing = c.speed;
        manager->StartDialogue(talk);
        if (c.speed == Speed::Instant)
            EXPECT_EQ(Typed().size(), 400u) << "instant: the whole line in the frame of the call";
        rt.Step(static_cast<int>(1.0f / c.dt + 0.5f), c.dt);
        EXPECT_EQ(Typed().size(), c.afterOneSecond)
            << "speed " << static_cast<int>(c.speed) << " at 1/" << 1.0f / c.dt;
        manager->EndDialogue();
    }
}

TEST_F(Dialogues, AutoAdvanceMovesOnAfterTheReadingTimeAndNextIsNeededWithoutIt) {
    AddLine("First line, fifteen"); // 19 characters: 1 + 19/15 s of reading
    AddLine("Second");
    const float reading = game::Accessibility::ReadingSeconds(19);
    EXPECT_FLOAT_EQ(reading, 1.0f + 19.0f / 15.0f);
    EXPECT_FLOAT_EQ(game::Accessibility::ReadingSeconds(15), 2.0f); // never under two seconds
    EXPECT_FLOAT_EQ(game::Accessibility::ReadingSeconds(16), 1.0f + 16.0f / 15.0f);
    manager->StartDialogue(talk);
    rt.StepSeconds(10.0f);
    EXPECT_EQ(shown, (std::vector<std::string>{"First line, fifteen"})) << "off: the line waits for Next";
    manager->EndDialogue();

    game::Accessibility::Current().autoAdvance = true;
    shown.clear();
    ends = 0;
    manager->StartDialogue(talk);
    // The call shows the first character and 18 frames the rest, leaving one frame to spare.
    // Reading then takes about 2.27 s: the line must hold at 0.1 s short of that, gain nothing
    // from the paused 5 s, and give way within the next 0.2 s.
    rt.Step(19); // typed out at one a frame
    rt.StepSeconds(reading - 0.1f);
    EXPECT_EQ(shown.size(), 1u) << "still reading";
    // A paused game holds the line.
    engine::Time::SetTimeScale(0.0f);
    rt.StepSeconds(5.0f);
    EXPECT_EQ(shown.size(), 1u) << "paused";
    engine::Time::SetTimeScale(1.0f);
    rt.StepSeconds(0.2f);
    EXPECT_EQ(shown, (std::vector<std::string>{"First line, fifteen", "Second"}));
    // Six characters would give 1.4 s, so the two-second minimum applies; the extra half second
    // covers typing them.
    rt.StepSeconds(game::Accessibility::ReadingSeconds(6) + 0.5f);
    EXPECT_EQ(ends, 1) << "the last line ends the conversation by itself";
    EXPECT_FALSE(manager->isDialoging);
}

TEST_F(Dialogues, TheBoxsNextTakesNoPressFromTheEndUntilTheNextConversationOpensIt) {
    engine::GameObject& next = rt.World().CreateGameObject("Next");
    // The manager is never handed this button. It hangs under the box, and the test expects its
    // `interactable` to follow the conversation.
    next.GetTransform().SetParent(&manager->DialogueBox->GetTransform(), false);
    auto* button = next.AddComponent<engine::ui::Button>();
    button->shortcuts = {"Jump"};
    button->onClick.AddListener<&AS::DialogueManager::DisplayNextSentence>(manager);
    AddLine("Hello.");
    manager->StartDialogue(talk);
    rt.Step(10);
    EXPECT_TRUE(button->interactable);
    // The only line is already up, so this press ends the conversation. A further
    // DisplayNextSentence would fire the end event again, which is why the button must refuse the
    // next press.
    EXPECT_TRUE(rt->GetUi().Click(*button));
    EXPECT_EQ(ends, 1);
    // The box is still sliding out (an ad holding game time keeps it there): a press on its Next
    // ends nothing a second time.
    EXPECT_FALSE(rt->GetUi().Click(*button));
    EXPECT_EQ(ends, 1);
    manager->StartDialogue(talk);
    EXPECT_TRUE(button->interactable);
}
