/*
 * Checks how a cutscene object, the timeline manager, the controller and the player hand-over act
 * on each other, in a small world built in code. Showing a cutscene object starts it and hiding it
 * ends it, unless it is manual; the manager follows with its playing state and skip button, and a
 * preference named after the object remembers that it was seen. The controller tests add a parsed
 * timeline, so control runs from Play through the director to the bound objects. The last test
 * works on the hand-over alone, without a timeline.
 */
#include "GameTestSupport.h"
#include "engine/anim/Animator.h"
#include "engine/anim/FootGrounder.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineSystem.h"
#include "engine/ui/Widgets.h"
#include "game/camera/CameraManager.h"
#include "game/core/PrefKeys.h"
#include "game/cutscenes/TimelineController.h"
#include "game/cutscenes/TimelineEvents.h"
#include "game/cutscenes/TimelineHandler.h"
#include "game/cutscenes/TimelineManager.h"
#include "game/player/CharacterController.h"

namespace {

using engine::timeline::PlayableDirector;

// A scene with a hub, a manager with its skip button, and cutscene objects made on request.
class Cutscenes : public test::GameTest {
protected:
    Cutscenes() {
        MakeHub();
        engine::GameObject& skip = rt.World().CreateGameObject("Skip");
        skipButton = skip.AddComponent<engine::ui::Button>();
        engine::GameObject& go = rt.World().CreateGameObject("TimelineManager");
        // The object stays hidden while its component is filled in, so the manager is switched on
        // with its skip button and its InitFromGameManager choice already set.
        go.SetActive(false);
        manager = go.AddComponent<AS::TimelineManager>();
        manager->InitFromGameManager = false;
        manager->SkipButton = skipButton;
        go.SetActive(true);
        rt.Step();
    }

    // A cutscene object, hidden, with its events and (when `timeline` is given) its director.
    AS::TimelineEvents& MakeCutscene(const std::string& name, bool skipAble, bool manual = false,
                                     const std::string& timeline = "") {
        engine::GameObject& go = rt.World().CreateGameObject(name);
        // Hidden from the start, because showing the object is what starts a cutscene that is not
        // manual. The caller can attach listeners first and then choose the moment.
        go.SetActive(false);
        auto* events = go.AddComponent<AS::TimelineEvents>();
        events->SkipAble = skipAble;
        events->Manual = manual;
        if (!timeline.empty())
            go.AddComponent<PlayableDirector>()->playableAsset = timeline;
        return *events;
    }

    // Registers the timeline under the name that a director's playableAsset refers to, so call it
    // before the cutscene plays. A failed ASSERT here leaves only this helper; the calling test
    // would run on.
    void AddTimeline(const std::string& name, const std::string& text) {
        std::vector<std::string> errors;
        rt->GetTimelines().Add(engine::timeline::TimelineAsset::Parse(text, name, name, errors));
        ASSERT_TRUE(errors.empty()) << errors.front();
    }

    bool SkipShown() const { return skipButton->GetGameObject().ActiveSelf(); }

    engine::ui::Button* skipButton = nullptr;
    AS::TimelineManager* manager = nullptr;
};

TEST_F(Cutscenes, SkipOffersFollowTheSeenFlagOfTheObjectsName) {
    // The rows depend on their order, because the seen flag carries over from one to the next. The
    // first "Opening" finds no flag and gets no skip button, the second finds 1 and gets one, and
    // the third has been seen too but is not skippable. "Festival" starts again with a flag of its
    // own.
    struct Viewing {
        const char* object;
        bool skipAble;
        bool skipShown;
    };
    // The second "Opening" object shares the first one's flag.
    const Viewing viewings[] = {{"Opening", true, false},
                                {"Opening", true, true},
                                {"Opening", false, false},
                                {"Festival", true, false},
                                {"Festival", true, true}};
    std::vector<AS::TimelineEvents*> made;
    for (const Viewing& v : viewings) {
        AS::TimelineEvents& cutscene = MakeCutscene(v.object, v.skipAble);
        made.push_back(&cutscene);
        // Read before the object is shown, since showing it sets the flag and the failure message
        // needs the earlier value.
        const int before = game::Prefs::GetInt(v.object);
        cutscene.GetGameObject().SetActive(true);
        EXPECT_TRUE(manager->IsTimelinePlaying());
        EXPECT_EQ(SkipShown(), v.skipShown) << v.object << " seen=" << before;
        // The flag is 1 while the cutscene is still on, yet a first showing offers no skip. The
        // offer must therefore rest on the value from before this showing.
        EXPECT_EQ(game::Prefs::GetInt(v.object), 1);
        cutscene.GetGameObject().SetActive(false);
        EXPECT_FALSE(manager->IsTimelinePlaying());
        EXPECT_FALSE(SkipShown());
    }
}

TEST_F(Cutscenes, ManualCutsceneIgnoresShowAndHide) {
    AS::TimelineEvents& cutscene = MakeCutscene("Hatching", true, true);
    int starts = 0, ends = 0;
    cutscene.OnTimelineStart.AddListener([&] { ++starts; });
    cutscene.OnTimelineEnd.AddListener([&] { ++ends; });
    // For a manual cutscene neither call may fire an event or mark it as seen. Only OnActive and
    // OnDeactive, called directly below, start and end it.
    cutscene.GetGameObject().SetActive(true);
    cutscene.GetGameObject().SetActive(false);
    // Neither counter can go below zero, so a sum of zero means that both events stayed silent.
    EXPECT_EQ(starts + ends, 0);
    EXPECT_EQ(game::Prefs::GetInt("Hatching"), 0);
    cutscene.OnActive();
    EXPECT_TRUE(manager->IsTimelinePlaying());
    cutscene.OnDeactive();
    EXPECT_FALSE(manager->IsTimelinePlaying());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
}

TEST_F(Cutscenes, SkipLeavesATenthToPlayAndTheEndStepsStillRun) {
    // The cutscene object switches itself off at its end, which runs the end steps.
    AddTimeline("Short", R"({"duration": 5, "tracks": [
      {"kind": "activation", "name": "Self", "binding": "Intro", "post": "inactive",
       "clips": [{"start": 0, "duration": 5}]}]})");
    AS::TimelineEvents& cutscene = MakeCutscene("Intro", true, false, "Short");
    // Marks the cutscene as seen beforehand, so the skip button is offered on this first play.
    game::Prefs::SetInt("Intro", 1);
    // The controller sits on an object of its own, because the cutscene object is hidden until it
    // plays.
    auto* controller = rt.World().CreateGameObject("Play").AddComponent<AS::TimelineController>();
    controller->playableDirector = cutscene.GetComponent<PlayableDirector>();
    int ends = 0;
    cutscene.OnTimelineEnd.AddListener([&] { ++ends; });

    controller->Play();
    rt.StepSeconds(1.0f);
    ASSERT_TRUE(SkipShown());
    skipButton->onClick.Invoke();
    PlayableDirector* director = cutscene.GetComponent<PlayableDirector>();
    // The skip jumps to 0.1 s before the end, 5 - 0.1 = 4.9, whatever time had been reached. It
    // does not end the cutscene itself, so the end event has not fired yet.
    EXPECT_NEAR(director->Time(), 4.9, 1e-9);
    EXPECT_EQ(ends, 0);
    // 4.9 + 0.05 = 4.95 is still inside the timeline. The next 0.1 s passes 5, the activation
    // track leaves the object inactive, and hiding it fires the end event exactly once.
    rt.StepSeconds(0.05f);
    EXPECT_TRUE(manager->IsTimelinePlaying());
    rt.StepSeconds(0.1f);
    EXPECT_FALSE(manager->IsTimelinePlaying());
    EXPECT_FALSE(cutscene.GetGameObject().ActiveSelf());
    EXPECT_EQ(ends, 1);
}

TEST_F(Cutscenes, ControllerBindsPlayerAndCameraOnlyWhenAsked) {
    // The asset binds its tracks to "Stand" and "SceneBrain". With SetPlayer the controller must
    // replace these with the player's model and the camera manager's brain; without it they must
    // stay as written.
    AddTimeline("Bound", R"({"duration": 2, "tracks": [
      {"kind": "transform", "name": "Player", "binding": "Stand", "clips": [{"start": 0, "duration": 1, "position": [[0, 1, 1, 1]]}]},
      {"kind": "camera", "name": "Camera", "binding": "SceneBrain", "clips": []}]})");
    engine::GameObject& model = rt.World().CreateGameObject("Model");
    auto* player = game::GameManager::Instance()->Player.Get();
    // The model reaches the controller through m_Character of the game manager's player, so this
    // link has to exist before Play.
    player->GetGameObject().AddComponent<AS::CharacterController>()->m_Character = &model.GetTransform();
    rt.World().CreateGameObject("Stand");
    auto* sceneBrain = rt.World().CreateGameObject("SceneBrain").AddComponent<engine::rig::CameraBrain>();
    auto* gameBrain = rt.World().CreateGameObject("GameBrain").AddComponent<engine::rig::CameraBrain>();
    engine::GameObject& cameras = rt.World().CreateGameObject("CameraManager");
    cameras.SetActive(false);
    auto* cameraManager = cameras.AddComponent<AS::CameraManager>();
    cameraManager->InitFromGameManager = false;
    cameraManager->CameraBrain = gameBrain;
    cameras.SetActive(true);

    // Both passes play the same asset through a new cutscene, director and controller, so the
    // bindings of one pass cannot hide a mistake in the other.
    for (bool setPlayer : {false, true}) {
        AS::TimelineEvents& cutscene =
            MakeCutscene(setPlayer ? "WithPlayer" : "WithoutPlayer", false, false, "Bound");
        auto* director = cutscene.GetComponent<PlayableDirector>();
        auto* controller = rt.World().CreateGameObject("Play").AddComponent<AS::TimelineController>();
        controller->playableDirector = director;
        controller->SetPlayer = setPlayer;
        controller->Play();
        EXPECT_EQ(manager->playableDirector(), director);
        EXPECT_TRUE(director->IsPlaying());
        // The outputs come in the order of the tracks in the asset: the player first, then the
        // camera.
        const auto outputs = director->Outputs();
        ASSERT_EQ(outputs.size(), 2u);
        // The cast gives both branches of the conditional a common pointer type.
        EXPECT_EQ(outputs[0].object, setPlayer ? static_cast<engine::Object*>(&model.GetTransform())
                                               : &rt.World().Find("Stand")->GetTransform());
        EXPECT_EQ(outputs[1].object, setPlayer ? static_cast<engine::Object*>(gameBrain) : sceneBrain);
        // Stopping and hiding ends this cutscene before the next pass starts its own.
        director->Stop();
        cutscene.GetGameObject().SetActive(false);
    }
}

TEST_F(Cutscenes, HandOverDetachesTheModelThenPutsItBack) {
    engine::GameObject& hero = rt.World().CreateGameObject("Hero");
    hero.GetTransform().SetPosition({2, 0, 3});
    auto* animator = hero.AddComponent<engine::anim::Animator>();
    animator->SetController(rt->GetAnimation().LoadController("Dragon"));
    auto* grounder = hero.AddComponent<engine::anim::FootGrounder>();
    engine::GameObject& model = rt.World().CreateGameObject("Model");
    // The false argument keeps the local pose instead of the world pose, so the model lands on the
    // hero at (2, 0, 3).
    model.GetTransform().SetParent(&hero.GetTransform(), false);
    auto* handler = hero.AddComponent<AS::TimelineHandler>();
    handler->m_Character = &model.GetTransform();
    // Kept for the comparison at the end: the hand-over must give back this same controller
    // object, not load another.
    const auto* controller = animator->Controller();
    ASSERT_NE(controller, nullptr);

    // The hand-over takes away both things that would pose the character, the animator's
    // controller and the foot grounder. The model moves to the root but keeps its world position.
    handler->IsTimeLine(true);
    EXPECT_EQ(model.GetTransform().Parent(), nullptr);
    EXPECT_EQ(animator->Controller(), nullptr);
    EXPECT_FALSE(grounder->IsEnabled());
    EXPECT_NEAR(glm::distance(model.GetTransform().Position(), engine::math::Vector3(2, 0, 3)), 0.0f, 1e-5f);

    // While the model is at the root, a second hand-over puts it back under the character.
    model.GetTransform().SetPosition({5, 0, 5});
    handler->IsTimeLine(true);
    EXPECT_EQ(model.GetTransform().Parent(), &hero.GetTransform());
    // This is the world position, so putting the model back under the hero must not shift it from
    // where it was left.
    EXPECT_NEAR(glm::distance(model.GetTransform().Position(), engine::math::Vector3(5, 0, 5)), 0.0f, 1e-5f);
    EXPECT_TRUE(hero.ActiveSelf());

    // The model is already back under the hero, so this call must restore the controller and the
    // grounder without detaching it again.
    handler->IsTimeLine(false);
    EXPECT_EQ(animator->Controller(), controller);
    EXPECT_TRUE(grounder->IsEnabled());
    EXPECT_EQ(model.GetTransform().Parent(), &hero.GetTransform());
}

} // namespace
