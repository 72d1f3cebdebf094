// The mini-games' sequences on a real runtime: the ring course, the fish referee's result and
// slow motion, the fireball game's crosshair and sweep, the egg's hatch, each game on a HUD of its
// own with no UI manager in the scene, and a thrown fish and fireballs played out the same at
// frame times longer and shorter than the physics step.
#include "GameTestSupport.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/input/TouchControls.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Clock.h"
#include "engine/ui/NavigationIndicator.h"
#include "game/actors/VillagerModel.h"
#include "game/camera/CameraFocus.h"
#include "game/core/Layers.h"
#include "game/cutscenes/TimelineManager.h"
#include "game/flow/UIManager.h"
#include "game/minigames/EggHatch.h"
#include "game/minigames/FireDragon.h"
#include "game/minigames/FireballShooting.h"
#include "game/minigames/RingCollector.h"
#include "game/minigames/ThrowFishes.h"
#include "game/missions/Activity.h"
#include "game/missions/FocusHud.h"
#include "game/missions/MiniGameHud.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

using engine::math::Vector3;

namespace {

// Fixture for games built from bare objects in code instead of loaded scenes. A test creates and
// wires its objects, steps the runtime once so that the components can start, and then calls the
// game's methods directly. `ui` stays null until MakeUi has run, so a test that reads a widget
// through it must call that first.
class MiniGames : public test::GameTest {
protected:
    /// A 2 m target board 20 m down +Z and a fireball game whose aim point is the `point`
    /// (on the board at the origin, off it at x = 5).
    struct Aim {
        engine::GameObject& point;
        game::FireballShooting* shooting;
    };
    // The board covers x and y from -1 to 1, with its near face at z = 19.75. The aim point starts
    // at the origin facing +Z, so its ray meets the board; moved to x = 5 it passes 4 m beside the
    // edge.
    Aim MakeAimAtABoard() {
        engine::GameObject& board = rt.World().CreateGameObject("Board");
        board.SetLayer(game::layers::k_Targets);
        board.GetTransform().SetPosition(Vector3(0, 0, 20));
        board.AddComponent<engine::BoxCollider>()->SetSize(Vector3(2, 2, 0.5f));
        engine::GameObject& point = rt.World().CreateGameObject("Aim");
        auto* shooting = rt.World().CreateGameObject("Shooting").AddComponent<game::FireballShooting>();
        shooting->TargetPoint = &point.GetTransform();
        // The mask holds the target layer alone, the same layer the board was put on above; a test
        // can swap it to make the board invisible to the aim.
        shooting->layerMask = engine::physics::LayerMask(game::layers::Bit(game::layers::k_Targets));
        return {point, shooting};
    }
    /// A hub and a UI manager with the texts, buttons and bar the mini-games use.
    game::UIManager& MakeUi() {
        // The hub is made before the UI manager. Afterwards each widget gets an object of its own,
        // so a test can check one widget's text or active state without touching another's.
        MakeHub();
        ui = rt.World().CreateGameObject("UI").AddComponent<game::UIManager>();
        auto text = [&](const char* name) {
            return rt.World().CreateGameObject(name).AddComponent<engine::ui::Text>();
        };
        ui->CollectTxt = text("Collect");
        ui->RingTxtBG = &rt.World().CreateGameObject("RingBG");
        ui->TotalCatchTxt = text("TotalCatch");
        ui->currentCatchTxt = text("CurrentCatch");
        ui->TotalFishesBucketTxt = text("Bucket");
        ui->AlertTxt = text("Alert");
        ui->ProgressSlider = rt.World().CreateGameObject("Progress").AddComponent<engine::ui::Slider>();
        ui->EggUIHolder = &rt.World().CreateGameObject("EggUI");
        ui->CrossHair = rt.World().CreateGameObject("CrossHair").AddComponent<engine::ui::Image>();
        ui->CatchResultTxt = text("Result");
        ui->TargetsLeftTxt = text("TargetsLeft");
        ui->TutorialTxt = text("Tutorial");
        ui->FireHintTxt = text("Hint");
        return *ui;
    }
    game::UIManager* ui = nullptr;
};

/// A course of `n` rings, each with a mesh child and a marker.
game::RingCollector& Course(engine::World& world, int n) {
    auto* collector = world.CreateGameObject("Collector").AddComponent<game::RingCollector>();
    // The two materials get different emission colours, so the current ring's material can be told
    // from the other rings' material.
    collector->ActiveMaterial.emission = engine::math::Color{1, 1, 0, 1};
    collector->DeactiveMaterial.emission = engine::math::Color{0, 0, 1, 1};
    for (int i = 0; i < n; ++i) {
        engine::GameObject& ring = world.CreateGameObject("Ring" + std::to_string(i));
        engine::GameObject& mesh = world.CreateGameObject("Mesh");
        // The mesh has to be the ring's first child: the tests read a ring's material through
        // GetChild(0).
        mesh.GetTransform().SetParent(&ring.GetTransform());
        mesh.AddComponent<engine::render::MeshRenderer>();
        ring.AddComponent<engine::ui::NavigationIndicator>();
        ring.AddComponent<game::PickRing>();
        // The order in this list is the order of the course; index 0 is the first ring to fly
        // through.
        collector->Rings.emplace_back(&ring);
    }
    return *collector;
}

// Returns the indices of the rings switched on, in course order, so that one comparison checks
// both which rings are visible and that no others are.
std::vector<int> Shown(const game::RingCollector& c) {
    std::vector<int> shown;
    for (size_t i = 0; i < c.Rings.size(); ++i)
        if (c.Rings[i]->ActiveSelf())
            shown.push_back(static_cast<int>(i));
    return shown;
}

// Goes by the marker's enabled flag, independently of whether the ring is shown: with rings 0 and
// 1 shown, the result can still be just 0.
std::vector<int> Marked(const game::RingCollector& c) {
    std::vector<int> marked;
    for (size_t i = 0; i < c.Rings.size(); ++i)
        if (c.Rings[i]->GetComponentInChildren<engine::ui::NavigationIndicator>(true)->IsEnabled())
            marked.push_back(static_cast<int>(i));
    return marked;
}

/// A HUD that is no UI manager: it writes down what the games ask of it, and hands out widgets
/// of its own.
class JournalHud : public engine::Behaviour,
                   public game::RingHud,
                   public game::FishHud,
                   public game::EggHud,
                   public game::FireballHud,
                   public game::FocusHud {
public:
    // The methods that show or set something write one line each, and the expected lists in the
    // test hold the same wording, so a line changed here must be changed there too.
    void ShowRingCounter(const std::string& text) override { Note("ring counter shown " + text); }
    void SetRingCounter(const std::string& text) override { Note("ring counter " + text); }
    // The getters for widgets write nothing to the journal, so how often a game asks for a widget
    // does not affect the expected lists.
    engine::ui::CanvasGroup* RingMarkerGroup() override { return markers.Get(); }
    void ShowFishPanel(bool shown) override { Note(shown ? "fish panel on" : "fish panel off"); }
    void SetCatchGoal(const std::string& text) override { Note("goal " + text); }
    void SetThrowsLeft(const std::string& text) override { Note("throws left " + text); }
    void SetCatchAlert(const std::string& text) override { Note("alert " + text); }
    void SetCatchCount(const std::string& text) override { Note("caught " + text); }
    void ShowCatchResult(const std::string& text) override { Note("result " + text); }
    engine::ui::Button* FishStartButton() override { return fishStart.Get(); }
    engine::ui::Button* DragonJumpButton() override { return jump.Get(); }
    void ShowEggPanel(bool shown) override { Note(shown ? "egg panel on" : "egg panel off"); }
    engine::ui::Slider* HatchProgressBar() override { return bar.Get(); }
    // The HUD keeps no panel state, so the answer stays false even after the panel was asked to
    // show.
    bool EggPanelShown() const override { return false; }
    void ShowFireballPanel(bool shown) override { Note(shown ? "fireball panel on" : "fireball panel off"); }
    void SetTargetsLeft(int left) override { Note("targets left " + std::to_string(left)); }
    void HideFireballTutorial() override { Note("tutorial hidden"); }
    void ShowFireButton() override { Note("fire button on"); }
    engine::ui::Image* FireballCrosshair() override { return crosshair.Get(); }
    engine::ui::Button* FireballStartButton() override { return fireStart.Get(); }
    void Focus(bool focus) override { Note(focus ? "focus on" : "focus off"); }

    /// What was asked since the last call, in order.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }

    engine::Ref<engine::ui::CanvasGroup> markers;
    engine::Ref<engine::ui::Button> fishStart;
    engine::Ref<engine::ui::Button> fireStart;
    engine::Ref<engine::ui::Button> jump;
    engine::Ref<engine::ui::Slider> bar;
    engine::Ref<engine::ui::Image> crosshair;

private:
    // Appends at the end; the journal's order is therefore the order of the calls, which the tests
    // compare exactly.
    void Note(std::string line) { journal.push_back(std::move(line)); }
    std::vector<std::string> journal;
};

} // namespace

// Walks a course of three rings by calling RingPicked directly, without a dragon or physics. After
// each pick it compares the counter, the shown rings and the marked ring, so a step that updates
// one of the three and forgets another is caught.
TEST_F(MiniGames, RingCourseShowsTwoRingsMarksTheCurrentOneAndCompletesOnce) {
    MakeUi();
    game::RingCollector& course = Course(rt.World(), 3);
    int completions = 0;
    course.OnComplete.AddListener([&] { ++completions; });
    // Assigned before StartTraining, which has to hand this group to the rings' markers for the
    // loop below to find it.
    ui->HUDIndicatorGroup = rt.World().CreateGameObject("HUD").AddComponent<engine::ui::CanvasGroup>();
    rt.Step();
    course.StartTraining();
    EXPECT_EQ(ui->CollectTxt->text, "0/3");
    // The markers fade with the HUD group.
    for (const auto& ring : course.Rings)
        EXPECT_EQ(ring->GetComponent<engine::ui::NavigationIndicator>()->group.Get(),
                  ui->HUDIndicatorGroup.Get());
    // The current ring and the next one are shown, but the marker is on the current one alone.
    EXPECT_EQ(Shown(course), (std::vector<int>{0, 1}));
    EXPECT_EQ(Marked(course), (std::vector<int>{0}));

    course.Rings[0]->GetComponent<game::PickRing>()->RingPicked(nullptr);
    EXPECT_EQ(ui->CollectTxt->text, "1/3");
    EXPECT_EQ(Shown(course), (std::vector<int>{1, 2}));
    EXPECT_EQ(Marked(course), (std::vector<int>{1}));
    // After the second-to-last pick the last ring is current and shown alone.
    course.Rings[1]->GetComponent<game::PickRing>()->RingPicked(nullptr);
    EXPECT_EQ(Shown(course), (std::vector<int>{2}));
    EXPECT_EQ(Marked(course), (std::vector<int>{2}));
    auto* current = course.Rings[2]
                        ->GetTransform()
                        .GetChild(0)
                        .GetGameObject()
                        .GetComponent<engine::render::MeshRenderer>();
    // The last ring has moved from being the next one to being the current one, so its mesh must
    // now carry the active material.
    EXPECT_EQ(current->GetSharedMaterial(), course.ActiveMaterial.Get());
    // Two of three picks are in; completing on the second-to-last ring would show up here.
    EXPECT_EQ(completions, 0);

    course.Rings[2]->GetComponent<game::PickRing>()->RingPicked(nullptr);
    EXPECT_EQ(ui->CollectTxt->text, "3/3");
    EXPECT_TRUE(Shown(course).empty());
    EXPECT_TRUE(Marked(course).empty());
    EXPECT_EQ(completions, 1);
    // A ring passed over earlier and flown through now counts nothing and completes nothing.
    course.ShowRings();
    EXPECT_EQ(ui->CollectTxt->text, "3/3");
    EXPECT_EQ(completions, 1);
}

// Plays the same referee logic twice with three fish and a goal of two: two catches must complete,
// one must fail. The steps of time are chosen around the referee's own waits, so changing a wait
// there moves the checks here.
TEST_F(MiniGames, FishGameWinsWithExactlyTheCatchesNeededAndFailsWithOneFewer) {
    struct Case {
        std::vector<bool> picks;
        bool completes;
    };
    const Case cases[] = {{{true, false, true}, true}, {{false, true, false}, false}};
    // One UI serves both cases; the referee is made anew for each, because a round uses up its
    // chances.
    MakeUi();
    for (const Case& c : cases) {
        auto* referee = rt.World().CreateGameObject("Referee").AddComponent<game::ThrowFishes>();
        referee->TotalFishesInBucket = 3;
        referee->TotalFishesCatch = 2;
        int completes = 0, fails = 0;
        // Both outcomes are counted, not just flagged, so a result that is raised twice or raised
        // together with the other one fails the test.
        referee->OnComplete.AddListener([&] { ++completes; });
        referee->OnFailed.AddListener([&] { ++fails; });
        rt.Step();
        EXPECT_EQ(ui->TotalCatchTxt->text, "/ 2");
        EXPECT_EQ(ui->AlertTxt->text, "You have to catch atleast 2 fishes");
        referee->ThrowFish();
        std::vector<std::string> bucket;
        for (size_t i = 0; i < c.picks.size(); ++i) {
            // 1.05 s is just over the wait, so the throw has begun and the bucket text has been
            // updated when it is read.
            rt.StepSeconds(1.05f); // the throw's 1-second wait
            // Read before the fish is scored: the text counts the fish now being thrown, which
            // gives 3, 2, 1 and not 2, 1, 0.
            bucket.push_back(ui->TotalFishesBucketTxt->text);
            EXPECT_FALSE(ui->CatchResultTxt->GetGameObject().ActiveSelf()) << "the last fish's word is gone";
            referee->ScoreChecker(c.picks[i]);
            EXPECT_TRUE(ui->CatchResultTxt->GetGameObject().ActiveSelf());
            EXPECT_EQ(ui->CatchResultTxt->text, c.picks[i] ? "Caught!" : "Missed");
            // No pause after the last fish, because the steps below measure the wait that follows
            // its score from the moment it was scored.
            if (i + 1 < c.picks.size())
                rt.StepSeconds(2.0f); // the pause before the next throw
        }
        EXPECT_EQ(bucket, (std::vector<std::string>{"3", "2", "1"}));
        // 0.9 s falls short of the one-second wait and the next 0.2 s brings it to 1.1 s, so the
        // result is pinned to that window.
        rt.StepSeconds(0.9f);
        EXPECT_EQ(completes + fails, 0);
        rt.StepSeconds(0.2f); // the last score's 1-second wait is over
        EXPECT_EQ(completes, c.completes ? 1 : 0);
        EXPECT_EQ(fails, c.completes ? 0 : 1);
        EXPECT_EQ(referee->totalChances, 0);
        // Removes this round's referee before the next case creates its own, so two of them do not
        // write to the same widgets.
        rt.World().DestroyImmediate(referee->GetGameObject());
    }
}

// The slow motion is timed in game time, which itself runs at 0.3 while it lasts: 0.2 game seconds
// take about 0.67 s of stepping.
TEST_F(MiniGames, CatchSlowsTheGameForAFifthOfAGameSecond) {
    MakeUi();
    auto* referee = rt.World().CreateGameObject("Referee").AddComponent<game::ThrowFishes>();
    rt.Step();
    referee->CatchPause();
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.3f);
    rt.StepSeconds(0.6f); // 0.18 s of game time
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.3f);
    // Brings the stepping to 0.7 s, which is 0.21 s of game time and so past the 0.2 s.
    rt.StepSeconds(0.1f);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(MiniGames, CrosshairIsAGreenLockedRingOverATargetAndARedOpenRingOffIt) {
    MakeUi();
    auto [point, shooting] = MakeAimAtABoard();
    rt.Step(2);
    EXPECT_EQ(ui->CrossHair->color, (engine::math::Color{0, 1, 0, 1}));
    EXPECT_EQ(ui->CrossHair->sprite, "ring-locked") << "the shape tells it too, not the colour alone";
    // Five metres to the side, while the board ends at x = 1.
    point.GetTransform().SetPosition(Vector3(5, 0, 0));
    rt.Step();
    EXPECT_EQ(ui->CrossHair->color, (engine::math::Color{1, 0, 0, 1}));
    EXPECT_EQ(ui->CrossHair->sprite, "ring");
    // A target off the mask does not count.
    point.GetTransform().SetPosition(Vector3(0, 0, 0));
    // The aim is back on the board, so a red crosshair can now come only from the mask, which no
    // longer holds the board's layer.
    shooting->layerMask = engine::physics::LayerMask(game::layers::Bit(game::layers::k_Props));
    rt.Step();
    EXPECT_EQ(ui->CrossHair->color, (engine::math::Color{1, 0, 0, 1}));
}

// Wires two targets to one counter as a group and reports the fireballs by calling OnTriggerEnter
// directly, without flight or collision. This separates the question of how often a target reports
// a hit from whether a ball reaches it.
TEST_F(MiniGames, ABrokenTargetBreaksOnceSoItsGroupCountsTargetsNotFireballs) {
    MakeHub();
    auto fireball = [&] {
        engine::GameObject& ball = rt.World().CreateGameObject("Fireball");
        // The tag is what marks the object as a fireball; the sphere collider is merely what the
        // trigger call takes as its argument.
        ball.SetTag(game::layers::k_FireBallTag);
        return ball.AddComponent<engine::SphereCollider>();
    };
    auto* counter = rt.World().CreateGameObject("Group").AddComponent<game::TaskCount>();
    counter->TotalCount = 2;
    int groupsDown = 0;
    counter->OnTaskCOmplete.AddListener([&] { ++groupsDown; });
    std::vector<game::Targets*> targets;
    for (int i = 0; i < 2; ++i) {
        engine::GameObject& board = rt.World().CreateGameObject("Target" + std::to_string(i));
        board.AddComponent<engine::BoxCollider>()->SetIsTrigger(true);
        auto* target = board.AddComponent<game::Targets>();
        // Both targets report to the same counter, so a target that reported twice would bring the
        // group to its total of 2 with one target still standing.
        target->OnHit.AddListener<&game::TaskCount::CheckCount>(counter);
        targets.push_back(target);
    }
    rt.Step();
    int hits = 0;
    // A second listener on the first target counts its reports directly, beside the count kept by
    // the group.
    targets[0]->OnHit.AddListener([&] { ++hits; });

    // Two fireballs into the first target before it is cleared away: one hit, the group waits.
    targets[0]->OnTriggerEnter(*fireball());
    targets[0]->OnTriggerEnter(*fireball());
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(groupsDown, 0);
    // Its collider is off, so neither the crosshair ray nor a later fireball stops on it.
    EXPECT_FALSE(targets[0]->GetComponent<engine::BoxCollider>()->IsEnabled());
    targets[1]->OnTriggerEnter(*fireball());
    EXPECT_EQ(groupsDown, 1);
}

// The expected colours come from the same settings object that the game reads, so the test holds
// for whatever colours a palette defines; what it fixes is that the crosshair follows the palette
// and the aim.
TEST_F(MiniGames, TheCrosshairTakesThePalettesTwoColoursAndTheBotReadsTheSame) {
    using Palette = game::Accessibility::Palette;
    MakeUi();
    auto [point, shooting] = MakeAimAtABoard();
    rt.Step();
    for (Palette palette :
         {Palette::Standard, Palette::Deuteranopia, Palette::Protanopia, Palette::Tritanopia}) {
        game::Accessibility& access = game::Accessibility::Current();
        access.palette = palette;
        const engine::math::Color on = access.CrosshairColour(true);
        const engine::math::Color off = access.CrosshairColour(false);
        // If a palette gave both states the same colour, the two checks below would pass without
        // telling on from off.
        EXPECT_NE(on, off);
        // Puts the aim back on the board, as the previous palette's round left it at x = 5.
        point.GetTransform().SetPosition(Vector3(0, 0, 0));
        rt.Step();
        EXPECT_EQ(ui->CrossHair->color, on) << static_cast<int>(palette);
        point.GetTransform().SetPosition(Vector3(5, 0, 0));
        rt.Step();
        EXPECT_EQ(ui->CrossHair->color, off) << static_cast<int>(palette);
    }
}

TEST_F(MiniGames, WithTheSpeedOverlayOffADashShowsNothing) {
    auto* course = rt.World().CreateGameObject("Collector").AddComponent<game::RingCollector>();
    engine::GameObject& overlay = rt.World().CreateGameObject("Dash");
    engine::GameObject& volume = rt.World().CreateGameObject("Volume");
    // The overlay starts hidden and the volume shown; a dash swaps the two and then swaps them
    // back.
    overlay.SetActive(false);
    course->DashEffect = &overlay;
    course->MainVolume = &volume;
    rt.Step();
    course->ShowDashEffect();
    rt.Step();
    EXPECT_TRUE(overlay.ActiveSelf());
    EXPECT_FALSE(volume.ActiveSelf());
    // The dash is over within 1.1 s, and both objects must be back as they were before it.
    rt.StepSeconds(1.1f);
    EXPECT_FALSE(overlay.ActiveSelf());
    EXPECT_TRUE(volume.ActiveSelf());

    game::Accessibility::Current().dashOverlay = false;
    // The same call as before, now with the setting off: neither object may change, so the volume
    // must not be switched off for an overlay that does not appear.
    course->ShowDashEffect();
    rt.Step();
    EXPECT_FALSE(overlay.ActiveSelf());
    EXPECT_TRUE(volume.ActiveSelf());
}

// Covers two settings that meet in the fish game: the game speed, which sets the time scale while
// the character is active, and the assist, which delays the decision that a fish was missed. The
// fish are handed to the mouth directly, so no throw is needed.
TEST_F(MiniGames, GameSpeedPacesTheFishCatchAndTheRelaxedAssistWaitsForALateJump) {
    MakeUi();
    auto* referee = rt.World().CreateGameObject("Referee").AddComponent<game::ThrowFishes>();
    auto* mouth = rt.World().CreateGameObject("Mouth").AddComponent<game::CatchFish>();
    // The fish tag marks a fish that can still be caught; a missed one is given the dash tag,
    // which is how the checks below tell the two apart.
    const auto fish = [&] {
        engine::GameObject& go = rt.World().CreateGameObject("Fish");
        go.SetTag(game::layers::k_FishTag);
        return &go;
    };
    rt.Step();
    // Activating the character applies the chosen game speed, so the settings changed below take
    // effect with another call.
    referee->ActiveChar(true);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f) << "the default leaves time alone";
    // No jump under way: as designed the fish is missed the moment it reaches the mouth.
    engine::GameObject* early = fish();
    mouth->PickFish(*early);
    EXPECT_TRUE(early->CompareTag(game::layers::k_DashTag));

    game::Accessibility::Current().gameSpeed = 0.7f;
    game::Accessibility::Current().assist = game::Accessibility::Assist::Relaxed;
    referee->ActiveChar(true);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.7f);
    engine::GameObject* late = fish();
    mouth->PickFish(*late);
    EXPECT_FALSE(late->CompareTag(game::layers::k_DashTag)) << "relaxed: a jump may still come";
    // The grace runs in game time, so the stepping is divided by the speed: at 0.7, one game
    // second takes about 1.43 s. This stops 0.05 game seconds before the grace ends.
    rt.StepSeconds((game::CatchFish::k_RelaxedGrace - 0.05f) / 0.7f);
    EXPECT_FALSE(late->CompareTag(game::layers::k_DashTag));
    // Another 0.1 game seconds, which ends 0.05 past the grace.
    rt.StepSeconds(0.1f / 0.7f);
    EXPECT_TRUE(late->CompareTag(game::layers::k_DashTag)) << "no jump within the grace: missed";
    // The catch's slow motion returns to the chosen speed, not to full speed.
    referee->CatchPause();
    // Long enough for the slow motion to be over, so the scale read next is the one it returned
    // to.
    rt.StepSeconds(1.0f);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 0.7f);
    // Leaving the game must put the time scale back to 1, or the chosen speed would carry on
    // outside it.
    referee->ActiveChar(false);
    EXPECT_FLOAT_EQ(engine::Time::TimeScale(), 1.0f);
}

// Builds two groups, with two targets and one, and follows the counter from 3 to 0 through a
// repeated hit, the clearing of a broken target and the showing of the second group.
TEST_F(MiniGames, TheCounterShowsTheTargetsOfBothGroupsLeftAndDropsOncePerBrokenTarget) {
    MakeUi();
    auto* shooting = rt.World().CreateGameObject("Shooting").AddComponent<game::FireballShooting>();
    std::vector<game::Targets*> targets;
    for (int g = 0; g < 2; ++g) {
        engine::GameObject& group = rt.World().CreateGameObject("Targets" + std::to_string(g + 1));
        auto* tween = group.AddComponent<engine::tween::TweenAnimation>();
        (g == 0 ? shooting->Targets1 : shooting->Targets2) = tween;
        // Two boards in the first group and one in the second, so targets[0] and targets[1] belong
        // to the first and targets[2] to the second.
        for (int i = 0; i < (g == 0 ? 2 : 1); ++i) {
            engine::GameObject& board = group.CreateChild("T" + std::to_string(i));
            board.AddComponent<engine::BoxCollider>()->SetIsTrigger(true);
            targets.push_back(board.AddComponent<game::Targets>());
        }
        group.SetActive(g == 0); // the second group waits hidden for its lever
    }
    engine::GameObject& ball = rt.World().CreateGameObject("Fireball");
    ball.SetTag(game::layers::k_FireBallTag);
    auto* fireball = ball.AddComponent<engine::SphereCollider>();
    rt.Step();
    // The hidden group is counted too: 2 shown and 1 hidden make 3.
    EXPECT_EQ(ui->TargetsLeftTxt->text, "Targets left: 3");
    targets[0]->OnTriggerEnter(*fireball);
    // A second hit on a broken target must not lower the count again, which would give 1 instead
    // of 2.
    targets[0]->OnTriggerEnter(*fireball);
    rt.Step();
    EXPECT_EQ(ui->TargetsLeftTxt->text, "Targets left: 2");
    // Cleared away two seconds after its hit, a broken target still counts as burnt.
    rt.StepSeconds(2.5f);
    EXPECT_EQ(ui->TargetsLeftTxt->text, "Targets left: 2");
    // The second group is shown before its target is hit, as it would be in play once the lever
    // has been used.
    shooting->Targets2->GetGameObject().SetActive(true);
    targets[1]->OnTriggerEnter(*fireball);
    targets[2]->OnTriggerEnter(*fireball);
    rt.Step();
    EXPECT_EQ(ui->TargetsLeftTxt->text, "Targets left: 0");
}

TEST_F(MiniGames, TheFireballPanelNamesWhatFiresForTheControlsInUse) {
    MakeUi();
    engine::input::TouchControls* controls = engine::input::TouchControls::Current();
    ASSERT_NE(controls, nullptr);
    // Remembered and put back at the end, because the controls belong to the runtime and not to
    // this test.
    const bool shown = controls->WidgetsShown();
    for (const bool touch : {false, true}) {
        controls->SetWidgetsShown(touch);
        // The panel is shown again after each change, so the text is taken for the controls now in
        // use.
        ui->ShowFireballPanel(true);
        const std::string expected = touch ? "Tap Fire" : "Left-click or press F";
        // rfind from position 0 finds the text just at the very start, so this checks the opening
        // words and leaves the rest of the line free.
        EXPECT_EQ(ui->TutorialTxt->text.rfind(expected, 0), 0u) << ui->TutorialTxt->text;
        EXPECT_EQ(ui->FireHintTxt->text, ui->TutorialTxt->text) << "one line, kept while the game runs";
    }
    controls->SetWidgetsShown(shown);
}

// First checks the sweep formula on its own, then the moving aim point against that formula,
// including a stop and a restart. The sweep is (sin(speed * time) + 1) / 2, a share of the way
// from P1 to P2.
TEST_F(MiniGames, AimSweepsOnTheSineFromTheMidpointAndResumesWhereItStopped) {
    EXPECT_FLOAT_EQ(game::FireballShooting::SweepFraction(5, 0), 0.5f);
    // At speed 5 a time of pi/10 gives sin(pi/2) = 1, the P2 end; the line below gives sin(3pi/2)
    // = -1, the P1 end.
    EXPECT_NEAR(game::FireballShooting::SweepFraction(5, 3.14159265f / 10), 1.0f, 1e-5f);
    EXPECT_NEAR(game::FireballShooting::SweepFraction(5, 3.14159265f * 3 / 10), 0.0f, 1e-5f);
    MakeUi();
    engine::GameObject& a = rt.World().CreateGameObject("P1");
    engine::GameObject& b = rt.World().CreateGameObject("P2");
    b.GetTransform().SetPosition(Vector3(10, 0, 0));
    engine::GameObject& point = rt.World().CreateGameObject("Aim");
    auto* shooting = rt.World().CreateGameObject("Shooting").AddComponent<game::FireballShooting>();
    shooting->TargetPoint = &point.GetTransform();
    shooting->P1 = &a.GetTransform();
    shooting->P2 = &b.GetTransform();
    rt.Step();
    shooting->StartTask();
    rt.Step(6, 0.05f); // 0.3 s of sweep
    // sin(1.5) is about 0.997, so the point is at x = 9.99 of 10, almost at P2.
    EXPECT_NEAR(point.GetTransform().Position().x, 10 * (std::sin(5 * 0.3f) + 1) / 2, 1e-3f);
    // Stops the aim the way the game does; the half second stepped next must not count towards the
    // sweep.
    shooting->StartMove = false;
    rt.Step(10, 0.05f);
    const float held = point.GetTransform().Position().x;
    EXPECT_NEAR(held, 10 * (std::sin(5 * 0.3f) + 1) / 2, 1e-3f);
    shooting->StartMove = true;
    rt.Step(1, 0.05f);
    // One more frame makes 0.35 s of sweep. Had the time gone on during the stop it would be 0.85
    // s, and the aim would jump.
    EXPECT_NEAR(point.GetTransform().Position().x, 10 * (std::sin(5 * 0.35f) + 1) / 2, 1e-3f);
}

// Taps until the bar is full and checks the order of events inside the last tap: the egg is marked
// hatched, then the listeners run, then the log line is written. Further taps must do nothing.
TEST_F(MiniGames, EggHatchesOnTheTapThatFillsTheBarAndIgnoresLaterTaps) {
    struct Case {
        float progress;
        int tapsToHatch;
    };
    MakeUi();
    // Twenty taps of 5 reach 100 exactly. With 30 a tap, three taps make 90 and the fourth would
    // make 120, which the bar holds at 100.
    for (const Case c : {Case{5, 20}, Case{30, 4}}) {
        // Emptied for each case, so that the count of the log line at the end belongs to this egg
        // alone.
        log.Clear();
        auto* game = rt.World().CreateGameObject("Egg game").AddComponent<game::EggHatch>();
        game->Progress = c.progress;
        engine::GameObject& eggObject = rt.World().CreateGameObject("Egg");
        auto* wobble = eggObject.AddComponent<engine::tween::TweenAnimation>();
        auto* egg = eggObject.AddComponent<game::EggTap>();
        // The game and the egg refer to each other, so both links must be set before the first
        // step.
        egg->eggHatch = game;
        game->eggTap = egg;
        int completes = 0;
        // Runs in the middle of the tap that fills the bar, which makes it possible to check what
        // has and has not happened by then.
        game->OnComplete.AddListener([&] {
            ++completes;
            EXPECT_TRUE(egg->IsHatched); // the hatch's immediate steps come first
            EXPECT_FALSE(log.Contains("Complete"));
        });
        rt.Step();
        game->StartHatching();
        EXPECT_TRUE(ui->EggUIHolder->ActiveSelf());
        // Counts from 1, so the loop stops one tap short of hatching.
        for (int i = 1; i < c.tapsToHatch; ++i)
            egg->Tap();
        EXPECT_EQ(completes, 0);
        EXPECT_FALSE(egg->IsHatched);
        egg->Tap();
        EXPECT_FLOAT_EQ(ui->ProgressSlider->Value(), 100.0f);
        EXPECT_EQ(completes, 1);
        EXPECT_TRUE(log.Contains("Complete"));
        EXPECT_FALSE(ui->EggUIHolder->ActiveSelf());
        EXPECT_TRUE(wobble->IsPlaying());
        // Finishes the hatch's own wobble; otherwise it would still be playing and hide whether
        // the later taps start a new one.
        wobble->Complete();
        egg->Tap();
        egg->Tap();
        EXPECT_FALSE(wobble->IsPlaying()); // no wobble after the hatch
        EXPECT_EQ(completes, 1);
        EXPECT_EQ(log.Count("Complete"), 1u);
        // Both objects go before the next case, which creates its own pair under the same names.
        rt.World().DestroyImmediate(game->GetGameObject());
        rt.World().DestroyImmediate(egg->GetGameObject());
    }
}

// Finds out whether a shot was fired from what the bar lost, so no fireball has to be looked for.
// Then checks the refill with the bar shown and hidden.
TEST_F(MiniGames, FireNeedsHalfABarAndCostsFortyAndAHiddenBarDoesNotRefill) {
    MakeUi();
    engine::GameObject& barObject = rt.World().CreateGameObject("PowerBar");
    auto* bar = barObject.AddComponent<engine::ui::Slider>();
    bar->SetMaxValue(100.0f);
    engine::GameObject& dragonObject = rt.World().CreateGameObject("Dragon");
    auto* dragon = dragonObject.AddComponent<game::FireDragon>();
    dragon->FireballPowerBar = bar;
    dragon->target = &dragonObject.GetTransform(); // aim fixed, no camera needed
    rt.Step();
    auto& controls = rt->GetTouchControls();
    struct Case {
        float before;
        bool fires;
    };
    // One value just under half a bar, one exactly at it and one full: 49.5 does not fire, 50 does
    // and leaves 10, 100 leaves 60.
    for (const Case c : {Case{49.5f, false}, Case{50.0f, true}, Case{100.0f, true}}) {
        SCOPED_TRACE(c.before);
        bar->SetValue(c.before);
        controls.SetButton(engine::input::TouchControls::k_Pointer0, true);
        rt.Step(1, 0.001f); // a frame short enough that the refill is negligible
        // Released for a frame, so the next case begins with a new press and not with a held
        // button.
        controls.SetButton(engine::input::TouchControls::k_Pointer0, false);
        rt.Step(1, 0.001f);
        // The tolerance covers the refill during the two short frames, at most about 0.04 with the
        // gap at 90.
        EXPECT_NEAR(bar->Value(), c.fires ? c.before - 40.0f : c.before, 0.1f);
    }
    // Shown, the bar closes a fifth of the gap per second; hidden, it stays.
    bar->SetValue(10.0f);
    rt.Step(1, 0.5f);
    // Half a second at a fifth per second closes a tenth of the gap of 90, which takes the bar
    // from 10 to 19.
    EXPECT_NEAR(bar->Value(), 10.0f + 90.0f * 0.1f, 0.5f);
    barObject.SetActive(false);
    const float held = bar->Value();
    // A full second: a bar that was still filling would have closed close to a fifth of its gap.
    rt.Step(10, 0.1f);
    EXPECT_FLOAT_EQ(bar->Value(), held);
}

// Checks the launch direction by flying the throw on paper instead of comparing angles: the
// direction is put into the equations of motion and must pass through the target.
TEST(FishThrowAim, LaunchDirectionCarriesTheFishToTheTargetOnTheFlatterArc) {
    struct Case {
        Vector3 to;
        float speed, gravity;
        bool reachable;
    };
    const Vector3 from(1, 2, 3);
    // On level ground the reach is speed squared over gravity: 10 m/s gives about 10.2 m, enough
    // for the first two at 9.5 m, and 12.6 m/s gives 16.2 m for the third at 15.5 m. The last lies
    // 37 m away and is out of reach.
    const Case cases[] = {{{-6.1f, 2, 9.3f}, 10, 9.81f, true},
                          {{-6.1f, 2.5f, 9.3f}, 10, 9.81f, true},
                          {{1, 2, 18.5f}, 12.6f, 9.81f, true},
                          {{1, 2, 40}, 10, 9.81f, false}};
    for (const Case& c : cases) {
        const Vector3 dir = game::ThrowAim::LaunchDirection(from, c.to, c.speed, c.gravity);
        EXPECT_NEAR(glm::length(dir), 1.0f, 1e-4f);
        const Vector3 delta = c.to - from;
        const float d = glm::length(Vector3(delta.x, 0, delta.z));
        // The horizontal part of the unit direction, so speed times this is how fast the fish
        // covers ground.
        const float across = glm::length(Vector3(dir.x, 0, dir.z));
        // The direction over the ground must agree with that to the target; the factor 0.99 allows
        // about 8 degrees.
        EXPECT_GT(glm::dot(Vector3(dir.x, 0, dir.z), Vector3(delta.x, 0, delta.z)), 0.99f * across * d);
        const float elevation = std::atan2(dir.y, across) * 57.29578f;
        if (!c.reachable) {
            // A target out of reach still gets a usable direction, at 45 degrees.
            EXPECT_NEAR(elevation, 45.0f, 1e-3f);
            continue;
        }
        EXPECT_LT(elevation, 45.0f); // the flatter of the two arcs
        // The time needed to cover the ground distance; the height reached by then must equal the
        // target's height above the hand.
        const float t = d / (c.speed * across);
        EXPECT_NEAR(c.speed * dir.y * t - 0.5f * c.gravity * t * t, delta.y, 1e-3f);
    }
    // Without gravity it aims straight at the target.
    const Vector3 straight = game::ThrowAim::LaunchDirection(from, Vector3(4, 6, 3), 10, 0);
    // From (1, 2, 3) to (4, 6, 3) is (3, 4, 0), of length 5, so the expected direction is (0.6,
    // 0.8, 0).
    EXPECT_NEAR(glm::distance(straight, glm::normalize(Vector3(3, 4, 0))), 0.0f, 1e-5f);
}

TEST_F(MiniGames, ThrowAimPutsTheFishInTheVillagersRightHandAndTurnsItAlongTheLaunch) {
    MakeUi();
    engine::GameObject& villager = rt.World().CreateGameObject("Villager");
    villager.AddComponent<game::VillagerModel>();
    engine::GameObject& target = rt.World().CreateGameObject("Target");
    target.GetTransform().SetPosition(Vector3(0, 1.5f, 9));
    engine::GameObject& thrower = rt.World().CreateGameObject("Thrower");
    auto* throwObject = thrower.AddComponent<game::ThrowObject>();
    throwObject->Fish = "Fish";
    auto* aim = thrower.AddComponent<game::ThrowAim>();
    aim->Character = &villager.GetTransform();
    aim->Target = &target.GetTransform();
    // The thrower's pick point is not set by the test; it must have been found on the villager's
    // model by the end of this step.
    rt.Step();
    engine::Transform* hand = villager.GetTransform().Find(game::villager::k_RightHand);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(throwObject->FishPickPoint.Get(), hand);
    throwObject->PickFish();
    ASSERT_NE(throwObject->fish.Get(), nullptr);
    engine::Transform& fish = throwObject->fish->GetTransform();
    // The fish hangs on the hand, so it follows the villager's arm until it is thrown.
    EXPECT_EQ(fish.Parent(), hand);
    aim->Aim();
    // Worked out from where the fish is in the hand, because that is where the flight starts, not
    // at the thrower's own position.
    const Vector3 expected = game::ThrowAim::LaunchDirection(
        fish.Position(), target.GetTransform().Position(), throwObject->Speed, 9.81f);
    // The fish is turned so that its up axis, not its forward axis, lies along the launch.
    EXPECT_LT(glm::distance(fish.Up(), expected), 1e-3f);
    // Makes sure the launch rises clearly; a direction close to level would make the comparison
    // above say less.
    EXPECT_GT(expected.y, 0.1f);
}

// Runs the ring, fish, egg and fireball games and then the focus shots against one HUD component
// that writes down its calls. Take empties the journal, so each expected list covers what happened
// since the list before it; a step added between two of them changes the next list.
TEST_F(MiniGames, EachGameDrivesAHudOfItsOwnWithoutAUIManager) {
    using Lines = std::vector<std::string>;
    engine::World& world = rt.World();
    auto* hud = world.CreateGameObject("Journal HUD").AddComponent<JournalHud>();
    hud->markers = world.CreateGameObject("Markers").AddComponent<engine::ui::CanvasGroup>();
    hud->fishStart = world.CreateGameObject("Fish start").AddComponent<engine::ui::Button>();
    hud->fireStart = world.CreateGameObject("Fire start").AddComponent<engine::ui::Button>();
    hud->jump = world.CreateGameObject("Jump").AddComponent<engine::ui::Button>();
    hud->bar = world.CreateGameObject("Bar").AddComponent<engine::ui::Slider>();
    hud->crosshair = world.CreateGameObject("Crosshair").AddComponent<engine::ui::Image>();
    game::RingCollector& course = Course(world, 2);
    auto* referee = world.CreateGameObject("Referee").AddComponent<game::ThrowFishes>();
    referee->TotalFishesInBucket = 1;
    referee->TotalFishesCatch = 1;
    auto* egg = world.CreateGameObject("Egg game").AddComponent<game::EggHatch>();
    // Two taps hatch the egg: the first brings 60 and the second goes past the end of the bar.
    egg->Progress = 60.0f;
    auto* shooting = world.CreateGameObject("Shooting").AddComponent<game::FireballShooting>();
    auto* shot = world.CreateGameObject("Shot").AddComponent<AS::CameraFocus>();
    shot->FocusTimer = 1.0f;
    auto* cutscenes = world.CreateGameObject("Cutscenes").AddComponent<AS::TimelineManager>();
    rt.Step();
    // An assertion, because with a UI manager present the rest would not show that the games can
    // do without one.
    ASSERT_EQ(engine::FindObjectOfType<game::UIManager>(true), nullptr);
    // These lines come from the referee as it starts; the other games have not asked for anything
    // yet.
    EXPECT_EQ(hud->Take(), (Lines{"goal / 1", "throws left 1", "alert You have to catch atleast 1 fishes"}));

    course.StartTraining();
    course.Rings[0]->GetComponent<game::PickRing>()->RingPicked(nullptr);
    EXPECT_EQ(hud->Take(), (Lines{"ring counter shown 0/2", "ring counter 1/2"}));
    // The second ring's marker fades with the group that this HUD supplied.
    EXPECT_EQ(course.Rings[1]->GetComponent<engine::ui::NavigationIndicator>()->group.Get(),
              hud->markers.Get());

    referee->ActiveChar(true);
    // Writes nothing to the journal. Had it been wired to the throw, the lines of a throw would
    // appear twice in the list below.
    hud->jump->onClick.Invoke(); // wired to the jump, not to a throw
    hud->fishStart->onClick.Invoke();
    rt.StepSeconds(1.05f);
    referee->ScoreChecker(true);
    EXPECT_EQ(hud->Take(),
              (Lines{"fish panel on", "result ", "throws left 1", "caught 1", "result Caught!"}));

    egg->StartHatching();
    EXPECT_EQ(hud->bar->MaxValue(), egg->MaxProgress);
    egg->AddProgress();
    egg->AddProgress();
    EXPECT_EQ(hud->Take(), (Lines{"egg panel on", "egg panel off"}));

    shooting->StartGame();
    // No crosshair was assigned by the test, so the game has to take it from the HUD when it
    // starts.
    EXPECT_EQ(shooting->Crosshair.Get(), hud->crosshair.Get());
    hud->fireStart->onClick.Invoke();
    rt.StepSeconds(7.4f); // the lever, the drop and the targets settling
    shooting->CompleteTask();
    // Covers the wait between completing the task and the panel going off.
    rt.StepSeconds(3.05f);
    EXPECT_EQ(hud->Take(),
              (Lines{"fireball panel on", "tutorial hidden", "fire button on", "fireball panel off"}));

    shot->Focus();
    // Longer than the shot's focus time of 1 s, so the focus has been released again.
    rt.StepSeconds(1.5f);
    cutscenes->isTimeLine(true);
    cutscenes->isTimeLine(false);
    EXPECT_EQ(hud->Take(), (Lines{"focus on", "focus off", "focus on", "focus off"}));
}

namespace {

/// The frame times the thrown fish and the fireballs are played at: slower and faster than the
/// physics step.
constexpr float k_FrameTimes[] = {1.0f / 30.0f, 1.0f / 120.0f};

/// A catcher at the end of a throw: a dragon whose animator idles or jumps, with a trigger at its
/// mouth that catches fish.
class FishThrow : public MiniGames {
protected:
    // Builds the whole throw: a hand that throws, a target to aim at and a trigger that catches,
    // the last two at the same point. The dragon's animator gets its controller from code, so no
    // asset files are needed.
    void SetUp() override {
        engine::anim::AnimationSystem& anim = rt->GetAnimation();
        for (const char* name : {"CatchIdle", "CatchJump"}) {
            auto clip = std::make_shared<engine::anim::AnimationClip>();
            clip->name = name;
            clip->length = 5.0f;
            clip->loop = true;
            // Both clips hold the mouth at the same place, so idle and jump differ in the
            // animator's state and not in where the fish arrives.
            clip->Curve("Mouth").position = {{0.0f, k_Mouth}};
            anim.AddClip(clip);
        }
        std::vector<std::string> errors;
        anim.AddController(engine::anim::AnimatorController::FromJson(
            nlohmann::json::parse(R"({"parameters": [{"name": "Catch", "type": "Bool"}],
              "layers": [{"name": "Base", "defaultState": "Idle", "states": [
                {"name": "Idle", "clip": "CatchIdle"}, {"name": "Jump", "clip": "CatchJump"}]}]})"),
            "Catcher", "Catcher.controller.json",
            [&anim](const std::string& clipName, std::string& error) {
                // The controller asks for its clips by name through this function, which is why
                // the clips were added to the animation system first.
                auto clip = anim.LoadClip(clipName);
                if (!clip)
                    error = "missing";
                return clip;
            },
            errors));
        // Reports problems in the controller by their own text, before they show up as a catch
        // that mysteriously does not work.
        for (const std::string& e : errors)
            ADD_FAILURE() << e;

        MakeUi();
        referee = rt.World().CreateGameObject("Referee").AddComponent<game::ThrowFishes>();
        referee->TotalFishesInBucket = 2;
        engine::GameObject& dragon = rt.World().CreateGameObject("Dragon");
        catcher = dragon.AddComponent<engine::anim::Animator>();
        catcher->SetController(anim.LoadController("Catcher"));
        engine::GameObject& mouth = rt.World().CreateGameObject("Mouth");
        mouth.GetTransform().SetParent(&dragon.GetTransform(), false);
        // The dragon stands at the origin, so this local position is also the world position that
        // the aim uses.
        mouth.GetTransform().SetLocalPosition(k_Mouth);
        auto* trigger = mouth.AddComponent<engine::SphereCollider>();
        trigger->SetIsTrigger(true);
        trigger->SetRadius(0.5f);
        // The trigger reacts to the fish tag, so a fish that was missed and retagged no longer
        // counts for it.
        mouth.AddComponent<game::CatchFish>()->TriggerTags = {game::layers::k_FishTag};

        engine::GameObject& target = rt.World().CreateGameObject("Target");
        target.GetTransform().SetPosition(k_Mouth);
        engine::GameObject& hand = rt.World().CreateGameObject("Hand");
        hand.GetTransform().SetPosition(Vector3(0.0f, 1.5f, 0.0f));
        thrower = hand.AddComponent<game::ThrowObject>();
        thrower->Fish = "Fish";
        thrower->ForceZ = 0.0f;
        aim = hand.AddComponent<game::ThrowAim>();
        // The target is a separate object at the mouth's position, so the aim does not depend on
        // the animated dragon.
        aim->Target = &target.GetTransform();
        rt.Step();
    }

    struct Flight {
        float worstSpeedSeen = 0.0f; ///< the largest share by which a frame's apparent speed was off
        float closest = 1e9f;        ///< the fish's closest approach to the mouth
        bool gone = false;           ///< the fish was destroyed
    };

    /// Throws one fish and plays `seconds` at `dt`, watching the fish as the catch bot does: its
    /// speed from how far it moved since the last frame.
    Flight Throw(float dt, float seconds) {
        thrower->PickFish();
        aim->Aim();
        thrower->Throw();
        // A reference of its own, which turns empty when the fish is destroyed; a plain pointer
        // would not show that.
        const engine::Ref<engine::GameObject> fish = thrower->fish;
        // Stays usable just as long as the fish does, so it is read after the loop has checked
        // that the fish is still there.
        auto* body = fish->GetComponent<engine::Rigidbody>();
        Flight flight;
        Vector3 last = fish->GetTransform().Position();
        // The blend starts one step behind: the first step's frames only show the fish leaving.
        rt.StepSeconds(engine::physics::PhysicsWorld::k_FixedStep * 2.0f, dt);
        // Taken again after the skipped steps, so the first measured distance covers one frame and
        // not the whole start.
        last = fish->GetTransform().Position();
        for (float t = 0.0f; t < seconds && fish; t += dt) {
            // Read before the step, because after it the fish may be gone together with its body.
            const Vector3 speed = body->Velocity();
            rt.Step(1, dt);
            if (!fish)
                break;
            const Vector3 p = fish->GetTransform().Position();
            // Distance since the last frame over the frame's time. A fish seen at 9 m/s with a
            // body moving at 10 gives a deviation of 0.1.
            const float seen = glm::length(p - last) / dt;
            flight.worstSpeedSeen =
                std::max(flight.worstSpeedSeen, std::abs(seen / glm::length(speed) - 1.0f));
            flight.closest = std::min(flight.closest, glm::distance(p, k_Mouth));
            last = p;
        }
        // Set after the loop, so it holds both when the loop broke off early and when the time
        // simply ran out.
        flight.gone = !fish;
        return flight;
    }

    static constexpr Vector3 k_Mouth{0.0f, 2.0f, 8.0f};
    game::ThrowFishes* referee = nullptr;
    engine::anim::Animator* catcher = nullptr;
    game::ThrowObject* thrower = nullptr;
    game::ThrowAim* aim = nullptr;
};

} // namespace

// Throws the same fish twice at each frame time, first at an idle dragon and then at a jumping
// one. Since the aim and the mouth stay put, the animator's state is what decides between a miss
// and a catch.
TEST_F(FishThrow, AThrownFishFliesSmoothlyToTheMouthAndIsCaughtOnlyInAJumpAtAnyFrameTime) {
    for (const float dt : k_FrameTimes) {
        SCOPED_TRACE(dt);
        // Idle: the fish passes the mouth, splashes and counts as missed.
        catcher->Play("Idle");
        // The referee lives on through both frame times, so the count is compared with its value
        // at the start of the round and not with 0.
        const int before = referee->FishCount;
        const Flight missed = Throw(dt, 1.5f);
        // Well inside the trigger's radius of 0.5, so a miss is due to the dragon not jumping and
        // not to a bad aim.
        EXPECT_LT(missed.closest, 0.3f) << "the aim carries the fish to the mouth";
        EXPECT_LT(missed.worstSpeedSeen, 0.1f) << "each frame shows the fish moved at its speed";
        EXPECT_FALSE(missed.gone);
        EXPECT_EQ(referee->FishCount, before);
        ASSERT_NE(thrower->fish.Get(), nullptr);
        EXPECT_EQ(thrower->fish->Tag(), game::layers::k_DashTag);
        // The missed fish is still in the world and is removed before the second throw.
        rt.World().DestroyImmediate(*thrower->fish);
        // Jumping: the same throw is caught.
        catcher->Play("Jump");
        // One frame for the animator to take up the jump before the fish is thrown.
        rt.Step(1, dt);
        const Flight caught = Throw(dt, 1.5f);
        EXPECT_LT(caught.worstSpeedSeen, 0.1f);
        EXPECT_TRUE(caught.gone);
        EXPECT_EQ(referee->FishCount, before + 1);
        // Without this wait the next frame time would begin in slow motion, and the fish would
        // seem to move too slowly.
        rt.StepSeconds(3.5f, dt); // the slow motion and the referee's pause are over
    }
}

// A jump holds the catching dragon: a press before the jump is over does nothing, one after it
// jumps again, and a catch frees the dragon at once. A fish in the air gets one jump until it is
// scored, so pressing blindly spends it before the fish arrives.
TEST_F(FishThrow, AJumpHoldsTheDragonUntilItIsOverAndEachFishGetsOne) {
    referee->Dragon = catcher;
    referee->totalChances = 0; // no throw follows a score by itself: the test throws
    const auto press = [&] {   // true when the press started a jump
        // Puts the dragon back to idle first, so that a jump seen afterwards was started by this
        // press and is not left over from an earlier one.
        catcher->Play("Idle");
        rt.Step();
        referee->JumpDragon();
        rt.Step();
        // A jump that is still blending in counts as well, since the state's name changes later
        // than the press.
        return catcher->IsInTransition(0) || catcher->GetCurrentAnimatorStateInfo(0).IsName("Jump");
    };
    const auto now = [] { return engine::Clock::Current().Time(); };
    const double hold = game::ThrowFishes::k_JumpCommit;
    const double start = now();
    EXPECT_TRUE(press());
    for (const double at : {0.3, hold - 0.05}) {
        // Waits are worked out from the starting time, because each press itself takes two frames
        // and adding fixed waits would drift past the limit being tested.
        rt.StepSeconds(static_cast<float>(start + at - now()));
        EXPECT_FALSE(press()) << at;
    }
    rt.StepSeconds(static_cast<float>(start + hold + 0.05 - now()));
    EXPECT_TRUE(press()) << "the jump is over";
    // Scored straight after a new jump has begun, so the next press can succeed only because the
    // catch ended the hold.
    referee->ScoreChecker(true);
    EXPECT_TRUE(press()) << "a catch frees the dragon";

    // The first press after a throw starts is its fish's chance, even when it comes too soon.
    referee->ThrowFish();
    rt.StepSeconds(1.05f); // the throw's wait; the fisherman winds up
    EXPECT_TRUE(press()) << "the fish's jump";
    // Waits until the jump itself is over; the refusal that follows then comes from the fish's
    // single chance and not from the hold.
    rt.StepSeconds(static_cast<float>(hold) + 0.1f);
    EXPECT_FALSE(press()) << "a second jump for the same fish";
    // A miss settles the fish too, and with it the limit of one jump.
    referee->ScoreChecker(false);
    EXPECT_TRUE(press()) << "the fish is scored";
    rt.StepSeconds(static_cast<float>(hold) + 0.1f);
    referee->ThrowFish();
    // Half of the throw's one-second wait: this jump still belongs to the time before the throw.
    rt.StepSeconds(0.5f);
    EXPECT_TRUE(press()) << "before the throw";
    // Together with the 0.5 s above this makes 1.05 s since ThrowFish, just past its wait.
    rt.StepSeconds(0.55f); // the throw has started, the jump goes on
    EXPECT_FALSE(press()) << "the first press since the throw, while the last jump goes on";
    // The earlier jump has ended by now, and the dragon is still refused: the press made during it
    // has used up the fish's chance.
    rt.StepSeconds(static_cast<float>(hold) + 0.1f);
    EXPECT_FALSE(press()) << "that fish's chance is spent";
}

// The aim sweeps across a board; after each frame the crosshair's colour is that of the aim drawn
// in it, and a fireball fired along the aim whenever it is green breaks on the board, each frame
// showing the ball moved at its speed.
TEST_F(MiniGames, EveryFireballFiredOnAGreenCrosshairHitsAtAnyFrameTime) {
    MakeUi();
    engine::World& world = rt.World();
    engine::GameObject& board = world.CreateGameObject("Board");
    board.SetLayer(game::layers::k_Targets);
    board.GetTransform().SetPosition(Vector3(0, 0, 20));
    // Four metres wide, so the board reaches from x = -2 to x = 2 while the aim sweeps from -6 to
    // 6.
    board.AddComponent<engine::BoxCollider>()->SetSize(Vector3(4, 2, 0.5f));
    engine::GameObject& a = world.CreateGameObject("P1");
    a.GetTransform().SetPosition(Vector3(-6, 0, 0));
    engine::GameObject& b = world.CreateGameObject("P2");
    b.GetTransform().SetPosition(Vector3(6, 0, 0));
    engine::GameObject& point = world.CreateGameObject("Aim");
    engine::GameObject& mouth = world.CreateGameObject("Mouth");
    // The mouth hangs on the aim point, one metre behind it, so the line from mouth to aim keeps
    // pointing along +Z throughout the sweep.
    mouth.GetTransform().SetParent(&point.GetTransform(), false);
    mouth.GetTransform().SetLocalPosition(Vector3(0, 0, -1));
    auto* shooting = world.CreateGameObject("Shooting").AddComponent<game::FireballShooting>();
    shooting->TargetPoint = &point.GetTransform();
    shooting->P1 = &a.GetTransform();
    shooting->P2 = &b.GetTransform();
    shooting->MoveSpeed = 3.0f;
    shooting->layerMask = engine::physics::LayerMask(game::layers::Bit(game::layers::k_Targets));
    auto* dragon = world.CreateGameObject("Dragon").AddComponent<game::FireDragon>();
    dragon->Fireball = "Fireball";
    dragon->FirePoint = &mouth.GetTransform();
    dragon->target = &point.GetTransform();
    rt.Step();
    // Both rounds use the same board and dragon; the counters and the list of balls start afresh
    // in each.
    for (const float dt : k_FrameTimes) {
        SCOPED_TRACE(dt);
        struct Shot {
            // Turns empty when the ball is destroyed, which is how a hit is recognised below.
            engine::Ref<engine::GameObject> ball;
            float age = 0.0f;
            Vector3 last;
        };
        std::vector<Shot> flying;
        int shots = 0, hits = 0, misses = 0, wrongColour = 0;
        // Starts above the gap required between shots, so the first green frame may already fire.
        float worstSpeedSeen = 0.0f, sinceShot = 1.0f;
        // Cleared before StartTask, so the second frame time does not carry on from where the
        // first one left off.
        shooting->waitTime = 0.0f;
        shooting->StartTask();
        for (float t = 0.0f; t < 4.0f; t += dt) {
            rt.Step(1, dt);
            sinceShot += dt;
            for (Shot& s : flying) {
                s.age += dt;
                if (!s.ball)
                    continue;
                const Vector3 p = s.ball->GetTransform().Position();
                if (s.age > 0.1f) // past the first step, from which the blend starts
                    worstSpeedSeen = std::max(
                        worstSpeedSeen, std::abs(glm::length(p - s.last) / dt / dragon->FireballSpeed - 1));
                s.last = p;
            }
            // Sorts the balls out of the list: a ball gone by now counts as a hit, one older than
            // a second as a miss, and the rest fly on.
            std::erase_if(flying, [&](const Shot& s) {
                if (!s.ball)
                    ++hits;
                else if (s.age > 1.0f) {
                    ++misses;
                    // A missed ball is taken out of the world as well, so it cannot be counted
                    // again or reach the board later.
                    world.DestroyImmediate(*s.ball);
                } else
                    return false;
                return true;
            });
            const bool green = ui->CrossHair->color == engine::math::Color{0, 1, 0, 1};
            // The centre of the aim against half the board's width; at x = 1.9 green is expected
            // and at 2.1 it is not.
            const bool overBoard = std::abs(point.GetTransform().Position().x) <= 2.0f;
            // Adds 1 for a frame whose colour disagrees with the aim's position in that same
            // frame, so a colour lagging one frame behind is caught at the edges.
            wrongColour += green != overBoard;
            // At most one shot per 0.05 s, and none in the last second, so that each ball has time
            // to hit or to be counted as a miss before the loop ends.
            if (green && sinceShot >= 0.05f && t < 3.0f) {
                // The balls are compared before and after the attack, because the new one has to
                // be found by its tag.
                std::vector<engine::GameObject*> before = world.FindAllWithTag(game::layers::k_FireBallTag);
                dragon->FireAttack();
                for (engine::GameObject* ball : world.FindAllWithTag(game::layers::k_FireBallTag))
                    if (std::find(before.begin(), before.end(), ball) == before.end())
                        flying.push_back({ball, 0.0f, ball->GetTransform().Position()});
                ++shots;
                sinceShot = 0.0f;
            }
        }
        shooting->StartMove = false;
        EXPECT_EQ(wrongColour, 0);
        // With no shots at all the hits would equal the shots too, so a minimum is required.
        EXPECT_GT(shots, 5);
        EXPECT_EQ(hits, shots);
        EXPECT_EQ(misses, 0);
        EXPECT_LT(worstSpeedSeen, 0.1f);
    }
}

// Runs the same four phases of holding and letting go through the three fire modes and compares
// the number of shots in each phase.
TEST_F(MiniGames, FireShootsOncePerPressOrRepeatsEveryHalfSecondWhileHeldOrToggledOn) {
    using Mode = game::Accessibility::FireMode;
    MakeUi();
    auto* bar = rt.World().CreateGameObject("PowerBar").AddComponent<engine::ui::Slider>();
    bar->SetMaxValue(100.0f);
    engine::GameObject& dragonObject = rt.World().CreateGameObject("Dragon");
    auto* dragon = dragonObject.AddComponent<game::FireDragon>();
    dragon->FireballPowerBar = bar;
    dragon->target = &dragonObject.GetTransform();
    rt.Step();
    auto& controls = rt->GetTouchControls();
    constexpr float k_Dt = 0.125f; // exact in binary: the fourth frame is the half second itself
    // Shots in `frames` frames with Fire held (or not); the bar is full before each frame, so only
    // the way Fire is worked limits the shots.
    const auto shots = [&](int frames, bool held) {
        int fired = 0;
        for (int i = 0; i < frames; ++i) {
            // Refilled before each frame, because a shot costs 40 and the third in a row would
            // otherwise lack power.
            bar->SetValue(100.0f);
            controls.SetButton(engine::input::TouchControls::k_Pointer0, held);
            rt.Step(1, k_Dt);
            // A shot takes the bar from 100 to about 60, and without one it stays at 100; 80 lies
            // between the two.
            fired += bar->Value() < 80.0f ? 1 : 0;
        }
        return fired;
    };
    struct Case {
        Mode mode;
        std::vector<int> expected; ///< held 9 frames, let go 8, one frame's press, let go 8
    };
    // At four frames to the half second, nine held frames fire on the 1st, 5th and 9th, which
    // makes 3. Toggled on, firing goes on after the release with frames 13 and 17, which makes 2,
    // and the next press switches it off.
    for (const Case& c : {Case{Mode::Press, {1, 0, 1, 0}}, Case{Mode::Hold, {3, 0, 1, 0}},
                          Case{Mode::Toggle, {3, 2, 0, 0}}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        game::Accessibility::Current().fire = c.mode;
        shots(8, false); // a fresh start: no shot for a while, no toggle on
        // The calls stand in a braced list, which C++ evaluates from left to right; as function
        // arguments their order would not be fixed.
        const std::vector<int> got = {shots(9, true), shots(8, false), shots(1, true), shots(8, false)};
        EXPECT_EQ(got, c.expected);
    }
    // The settings are shared by the whole process, so they go back to their defaults for the
    // tests that follow.
    game::Accessibility::Current() = {};
}

// Flies a ball past a target in a straight line at a chosen distance from the box and checks
// whether the target breaks. The distances lie 5 cm to either side of the tolerance, so the limit
// is tested and not merely the presence of the assist.
TEST_F(MiniGames, AimAssistBreaksATargetABallPassesWithinItsToleranceAndOnlyThen) {
    MakeHub();
    const float tolerance = game::Accessibility::k_AimAssistMetres;
    struct Case {
        bool assist;
        float offBoxEdge; ///< metres between the ball's line and the target's box
        bool breaks;
    };
    // The third case flies the same line as the first with the assist off, so the two together
    // show that it is the assist that breaks the target.
    for (const Case c : {Case{true, tolerance - 0.05f, true}, Case{true, tolerance + 0.05f, false},
                         Case{false, tolerance - 0.05f, false}, Case{true, 0.0f, true}}) {
        SCOPED_TRACE(testing::Message() << c.assist << " " << c.offBoxEdge);
        game::Accessibility::Current().aimAssist = c.assist;
        engine::GameObject& board = rt.World().CreateGameObject("Target");
        board.GetTransform().SetPosition(Vector3(0, 0, 20));
        auto* box = board.AddComponent<engine::BoxCollider>();
        box->SetSize(Vector3(2, 2, 0.5f));
        box->SetIsTrigger(true);
        auto* target = board.AddComponent<game::Targets>();
        engine::GameObject& ball = rt.World().CreateGameObject("Ball");
        ball.AddComponent<game::Fireball>();
        rt.Step();
        // A fast ball: 0.7 m a frame, past the board without a frame inside the widened box's depth.
        const engine::Ref<engine::GameObject> alive(&ball);
        for (float z = 10.0f; z < 30.0f && alive; z += 0.7f) {
            // The box's side is at x = 1, so this keeps the ball's line exactly `offBoxEdge`
            // outside it for the whole flight.
            ball.GetTransform().SetPosition(Vector3(1.0f + c.offBoxEdge, 0.0f, z));
            rt.Step();
        }
        EXPECT_EQ(target->broken, c.breaks);
        EXPECT_EQ(!alive, c.breaks) << "the ball goes with its hit";
        // A ball that missed is still there and would otherwise fly on into the next case.
        if (alive)
            rt.World().DestroyImmediate(ball);
        rt.World().DestroyImmediate(board);
    }
    game::Accessibility::Current() = {};
}

// Goes through the palettes in three parts: the rings and their marker, the agreement between cues
// that mean the same, and the power bar. In the standard palette the designed colours must stay;
// in the others the palette's colours replace them.
TEST_F(MiniGames, ThePalettesColourTheRingsTheirMarkersAndThePowerBarAndStandardKeepsTheDesign) {
    using Palette = game::Accessibility::Palette;
    using Cue = game::Accessibility::Cue;
    MakeUi();
    const auto material = [](engine::GameObject& ring) {
        return ring.GetTransform()
            .GetChild(0)
            .GetGameObject()
            .GetComponent<engine::render::MeshRenderer>()
            ->GetSharedMaterial();
    };
    for (Palette palette : {Palette::Standard, Palette::Deuteranopia, Palette::Tritanopia}) {
        SCOPED_TRACE(static_cast<int>(palette));
        game::Accessibility& access = game::Accessibility::Current();
        access.palette = palette;
        game::RingCollector& course = Course(rt.World(), 3);
        // All rings start with the same material, so a ring that differs later was changed by the
        // collector.
        const engine::render::MaterialPtr made = engine::render::SharedMaterialFor({1, 1, 1, 1}, {}, false);
        for (const auto& ring : course.Rings)
            ring->GetTransform()
                .GetChild(0)
                .GetGameObject()
                .GetComponent<engine::render::MeshRenderer>()
                ->SetSharedMaterial(made);
        auto* marker = course.Rings[0]->GetComponent<engine::ui::NavigationIndicator>();
        // Kept from before the first step, as the palette may recolour the marker once the course
        // starts.
        const engine::math::Color designedMarker = marker->color;
        rt.Step();
        course.StartTraining();
        if (palette == Palette::Standard) {
            EXPECT_EQ(material(*course.Rings[0]), made) << "the first ring keeps its own look";
            EXPECT_EQ(material(*course.Rings[1]), course.DeactiveMaterial.Get());
            EXPECT_EQ(marker->color, designedMarker);
        } else {
            EXPECT_EQ(material(*course.Rings[0])->color, *access.CueColour(Cue::CurrentRing));
            EXPECT_EQ(material(*course.Rings[1])->color, *access.CueColour(Cue::OtherRing));
            EXPECT_EQ(marker->color, *access.CueColour(Cue::Marker));
            // Flying through the first ring must swap the colours: the ring passed takes the
            // colour of the other rings, and the second takes that of the current one.
            course.Rings[0]->GetComponent<game::PickRing>()->RingPicked(nullptr);
            EXPECT_EQ(material(*course.Rings[0])->color, *access.CueColour(Cue::OtherRing)) << "passed";
            EXPECT_EQ(material(*course.Rings[1])->color, *access.CueColour(Cue::CurrentRing))
                << "now current";
        }
        rt.World().DestroyImmediate(course.GetGameObject());
        for (const auto& ring : course.Rings)
            rt.World().DestroyImmediate(*ring);
    }

    // One meaning, one colour: a shot ready reads as the crosshair on a target, a bar still
    // filling as the crosshair off one, and the current ring's marker as the current ring.
    for (Palette palette : {Palette::Deuteranopia, Palette::Protanopia, Palette::Tritanopia}) {
        SCOPED_TRACE(static_cast<int>(palette));
        // A separate settings object, so trying out the palettes here leaves the current settings
        // alone.
        game::Accessibility look;
        look.palette = palette;
        EXPECT_EQ(look.CueColour(Cue::PowerReady), look.CrosshairColour(true));
        EXPECT_EQ(look.CueColour(Cue::PowerCharging), look.CrosshairColour(false));
        // The two ring colours must differ, or the current ring could not be told from the next.
        EXPECT_NE(look.CueColour(Cue::CurrentRing), look.CueColour(Cue::OtherRing));
    }

    // The power bar: the designed fill in the standard palette, the palette's ready and filling
    // colours on each side of half a bar otherwise.
    auto* bar = rt.World().CreateGameObject("PowerBar").AddComponent<engine::ui::Slider>();
    bar->SetMaxValue(100.0f);
    bar->fillColor = {1.0f, 0.55f, 0.15f, 1.0f};
    engine::GameObject& dragonObject = rt.World().CreateGameObject("Dragon");
    dragonObject.AddComponent<game::FireDragon>()->FireballPowerBar = bar;
    game::Accessibility& access = game::Accessibility::Current();
    struct Case {
        Palette palette;
        float value;
        std::optional<Cue> cue; ///< none: the designed fill
    };
    // Exactly at the power a shot needs the bar reads as ready, and half a point below it as
    // filling. The standard palette is tried last, so it also shows that the designed fill comes
    // back after another palette.
    for (const Case c :
         {Case{Palette::Deuteranopia, game::FireDragon::k_ShotNeeds, Cue::PowerReady},
          Case{Palette::Deuteranopia, game::FireDragon::k_ShotNeeds - 0.5f, Cue::PowerCharging},
          Case{Palette::Standard, game::FireDragon::k_ShotNeeds, std::nullopt}}) {
        SCOPED_TRACE(c.value);
        access.palette = c.palette;
        bar->SetValue(c.value);
        // A frame of no length: the dragon updates the colour, but the bar does not refill across
        // the limit meanwhile.
        rt.Step(1, 0.0f);
        const engine::math::Color designed{1.0f, 0.55f, 0.15f, 1.0f};
        EXPECT_EQ(bar->fillColor, c.cue ? *access.CueColour(*c.cue) : designed);
    }
    access = {};
}
