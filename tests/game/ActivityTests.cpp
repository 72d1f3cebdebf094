/*
 * Builds small game worlds by code and checks how activities start, complete, fail and unlock
 * further levels, and what the result panels, the HUD and the log show for it. A test first builds
 * the hub, UI and manager, then stores a level in the preferences and steps the runtime, so that
 * the manager picks the activity of that level. Later calls on the activity or the manager are
 * judged by panel state, texts and the order of log lines. The last test loads the real Gameplay
 * scene instead and measures when the content of a level appears after its start.
 */
#include "GameTestSupport.h"
#include "engine/time/Clock.h"
#include "game/core/PrefKeys.h"
#include "game/flow/Fading.h"
#include "game/flow/UIManager.h"
#include "game/missions/ActivityManager.h"

using game::Activity;
using game::ActivityManager;
namespace Prefs = game::Prefs;

namespace {

class Activities : public test::GameTest {
protected:
    /// A hub, a UI manager with its panels, and an activity manager over `levels` activities
    /// named "A<level>".
    void Build(const std::vector<int>& levels) {
        hub = &MakeHub();
        engine::GameObject& panel = rt.World().CreateGameObject("Complete");
        // Both result panels start switched off, so finding one active later proves that the
        // activity's end opened it.
        panel.SetActive(false);
        engine::GameObject& reward = rt.World().CreateGameObject("Reward");
        reward.GetTransform().SetParent(&panel.GetTransform());
        engine::GameObject& failed = rt.World().CreateGameObject("Failed");
        failed.SetActive(false);
        ui = rt.World().CreateGameObject("UI").AddComponent<game::UIManager>();
        ui->MissionCompletePanel = &panel;
        ui->MissionFailedPanel = &failed;
        ui->MissionRewardTxt = reward.AddComponent<engine::ui::Text>();
        ui->CompleteDetailTxt = panel.CreateChild("Detail").AddComponent<engine::ui::Text>();
        ui->FailedDetailTxt = failed.CreateChild("Reason").AddComponent<engine::ui::Text>();
        manager = rt.World().CreateGameObject("ActivityManager").AddComponent<ActivityManager>();
        for (int level : levels) {
            // The object is created active, and adding the component switches it off again:
            // ActiveNames is empty straight after Build.
            auto* a = rt.World().CreateGameObject("A" + std::to_string(level)).AddComponent<Activity>();
            // Entries keep the order of `levels`, so an index into manager->Activity is a position
            // and equals the level only for lists such as 0, 1, 2.
            manager->Activity.push_back(game::ActivityData{level, a});
        }
    }
    std::vector<std::string> ActiveNames() const {
        std::vector<std::string> names;
        // Reads each activity's own switch and keeps the order of the entries; two entries of one
        // level give the same name twice.
        for (const auto& entry : manager->Activity)
            if (entry.m_Activity->GetGameObject().ActiveSelf())
                names.push_back(entry.m_Activity->GetName());
        return names;
    }
    game::GameManager* hub = nullptr;
    game::UIManager* ui = nullptr;
    ActivityManager* manager = nullptr;
};

} // namespace

TEST_F(Activities, ActivitiesSwitchThemselvesOffAndTheStoredLevelsOneRuns) {
    Build({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_TRUE(ActiveNames().empty());
    Prefs::SetInt(game::PrefKeys::Activity, 3);
    rt.Step(); // the hub's first frame initialises the manager
    EXPECT_EQ(ActiveNames(), (std::vector<std::string>{"A3"}));
    EXPECT_EQ(manager->currentActivity.Get(), manager->Activity[3].m_Activity.Get());
    EXPECT_TRUE(log.Contains("A3 Activity Start"));
}

TEST_F(Activities, FirstOfTwoEntriesWithTheSameLevelRunsAndNoMatchRunsNone) {
    Build({1, 1});
    Prefs::SetInt(game::PrefKeys::Activity, 1);
    rt.Step();
    ASSERT_EQ(ActiveNames().size(), 1u);
    // Both activities are called "A1", so the name can't tell which one runs; comparing the
    // pointers does.
    EXPECT_EQ(manager->currentActivity.Get(), manager->Activity[0].m_Activity.Get());

    // No entry has level 7: the running activity is still switched off, but currentActivity is not
    // cleared and goes on pointing at the stopped one.
    Prefs::SetInt(game::PrefKeys::Activity, 7);
    manager->NextActivity();
    EXPECT_TRUE(ActiveNames().empty());
    EXPECT_EQ(manager->currentActivity.Get(), manager->Activity[0].m_Activity.Get())
        << "keeps its previous value";
}

TEST_F(Activities, DelayedCompletionShowsPanelThenHitThenEventThenAdRequest) {
    Build({0});
    Activity* a = manager->Activity[0].m_Activity.Get();
    a->Cash = 100;
    // The listener writes to the same log as the hit and the ad request, which lets their order be
    // compared by index.
    a->OnComplete.AddListener([&] { engine::io::LogInfo("on complete"); });
    rt.Step();
    a->ActivityComplete(2.0f);
    // At 60 frames a second, 119 frames are 1.98 s, just short of the delay of 2 s; the two frames
    // after the next check carry it past.
    rt.Step(119);
    EXPECT_EQ(IndexOf("A0 Activity Completed"), -1);
    rt.Step(2);
    EXPECT_TRUE(ui->MissionCompletePanel->ActiveSelf());
    EXPECT_EQ(ui->MissionRewardTxt->text, "X100");
    EXPECT_FALSE(hub->Controller->CanControl) << "focus mode takes control away";
    // "No Ads" marks the ad request here, as no ad layer exists in this world. A missing line has
    // index -1, so the rising chain from hit to ad also proves that all three lines are there.
    const long hit = IndexOf("A0 Activity Completed"), event = IndexOf("on complete"), ad = IndexOf("No Ads");
    ASSERT_GE(hit, 0);
    EXPECT_LT(hit, event);
    EXPECT_LT(event, ad);
}

TEST_F(Activities, FailureShowsThePanelFiresOnFailedAndSendsNoHit) {
    Build({0});
    Activity* a = manager->Activity[0].m_Activity.Get();
    int failed = 0;
    a->OnFailed.AddListener([&] { ++failed; });
    rt.Step();
    // Drops the start lines, so the exact comparison below covers the failure alone.
    log.Clear();
    a->ActivityFailed();
    EXPECT_TRUE(ui->MissionFailedPanel->ActiveSelf());
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"No Ads"}));
}

TEST_F(Activities, ResultPanelsTellWhatWasAchievedTheTimeAndWhyAMissionFailed) {
    struct Case {
        bool completes;
        const char* achieved;
        const char* reason;        ///< reported by the game before it fails; null: none
        const char* failedBecause; ///< passed to ActivityFailedBecause; null: plain ActivityFailed
        const char* shown;
    };
    // A completion shows the achievement, then the time. A failure shows no time: a reason
    // reported beforehand stands alone, a reason passed with the failure is followed by the
    // achievement, and with neither the achievement is the whole text.
    const Case cases[] = {
        {true, "5 of 5 fish caught", nullptr, nullptr, "5 of 5 fish caught\nTime 1:05"},
        {true, "", nullptr, nullptr, "Time 1:05"},
        {false, "3 of 5 fish caught", "Only 3 of 5 fish caught", nullptr, "Only 3 of 5 fish caught"},
        {false, "9 of 14 rings", nullptr, "Time ran out", "Time ran out\n9 of 14 rings"},
        {false, "2 of 6 targets burnt", nullptr, nullptr, "2 of 6 targets burnt"},
    };
    Build({0});
    Activity* a = manager->Activity[0].m_Activity.Get();
    rt.Step();
    for (const Case& c : cases) {
        // Each run starts the activity afresh: what an earlier run told is gone.
        a->GetGameObject().SetActive(false);
        // Switching on again also sets the start time anew: the second case shows 1:05 although
        // 130 s have been stepped by then.
        a->GetGameObject().SetActive(true);
        EXPECT_TRUE(a->achieved.empty() && a->failReason.empty());
        rt.StepSeconds(65.0f);
        // The call names no activity; the report has to find its way to the one that is running.
        ActivityManager::ReportAchieved(c.achieved);
        if (c.reason)
            ActivityManager::ReportFailReason(c.reason);
        if (c.completes) {
            a->ActivityComplete();
            EXPECT_EQ(ui->CompleteDetailTxt->text, c.shown);
        } else {
            if (c.failedBecause)
                a->ActivityFailedBecause(c.failedBecause);
            else
                a->ActivityFailed();
            EXPECT_EQ(ui->FailedDetailTxt->text, c.shown);
        }
    }
    // The boundary of a minute: 59.6 s rounds to a whole minute, 59.4 s does not.
    a->startedAt = 0.0f;
    // With the start at 0 and nothing achieved, the second argument is the elapsed time itself and
    // the time line is the whole result.
    a->achieved.clear();
    EXPECT_EQ(a->ResultDetail(true, 59.4f), "Time 0:59");
    // Seconds are rounded before they are split into minutes: 59.6 becomes 60 and shows as 1:00,
    // where splitting first would give 0:60.
    EXPECT_EQ(a->ResultDetail(true, 59.6f), "Time 1:00");
}

TEST_F(Activities, StartPlacesThePlayerOnlyWithAMarkerAndDelaysOnInit) {
    Build({0, 1});
    engine::GameObject& marker = rt.World().CreateGameObject("Marker");
    marker.GetTransform().SetPosition({10, 0, 0});
    manager->Activity[1].m_Activity->PlayerInitPosition = &marker.GetTransform();
    Activity* first = manager->Activity[0].m_Activity.Get();
    first->OnInitDelayTimer = 1.0f;
    int inits = 0;
    first->OnInit.AddListener([&] { ++inits; });
    // A position away from the origin, so that a start which moved the player without a marker
    // would show.
    hub->Player->SetPosition({1, 2, 3});
    rt.Step(); // level 0 starts: no marker
    EXPECT_EQ(hub->Player->Position(), engine::math::Vector3(1, 2, 3));
    // 58 frames are 0.97 s, short of the delay of 1 s; two more reach it.
    rt.Step(58);
    EXPECT_EQ(inits, 0);
    rt.Step(2);
    EXPECT_EQ(inits, 1);

    // Initialised a second time (as the environment loader does): off and on again, so the
    // start hit repeats and the delay counts anew.
    manager->Init();
    EXPECT_EQ(log.Count("A0 Activity Start"), 2u);
    rt.Step(58);
    EXPECT_EQ(inits, 1);
    rt.Step(2);
    EXPECT_EQ(inits, 2);

    Prefs::SetInt(game::PrefKeys::Activity, 1);
    manager->NextActivity();
    EXPECT_EQ(hub->Player->Position(), engine::math::Vector3(10, 0, 0));
}

TEST_F(Activities, UnlockStepAdvancesOnlyWhenPlayingTheHighestUnlockedLevel) {
    Build({0});
    struct Case {
        int activity, unlock, expected;
    } cases[] = {{2, 2, 3}, {1, 2, 2}, {9, 9, 10}, {0, 0, 1}};
    for (const Case& c : cases) {
        Prefs::SetInt(game::PrefKeys::Activity, c.activity);
        Prefs::SetInt(game::PrefKeys::UnlockLevel, c.unlock);
        // Works on the stored numbers alone: the manager holds just level 0 here, yet activity 9
        // still advances the unlock.
        manager->NexActivityUnlock();
        EXPECT_EQ(Prefs::GetInt(game::PrefKeys::UnlockLevel), c.expected) << c.activity << "," << c.unlock;
    }
}

TEST_F(Activities, SkipCompletesLikeANormalCompletionThenSendsSkip) {
    Build({0});
    manager->Activity[0].m_Activity->Cash = 75;
    rt.Step();
    ui->SkipLevel();
    // Checked without a step after SkipLevel, so the skip completes at once with no delay.
    EXPECT_EQ(ui->MissionRewardTxt->text, "X75");
    const long completed = IndexOf("A0 Activity Completed"), skip = IndexOf("A0 Skip");
    ASSERT_GE(completed, 0);
    EXPECT_LT(completed, skip);
}

TEST_F(Activities, PlayerInWaterPlacesThePlayerAndFadesFromBlack) {
    Build({0});
    auto* fading = rt.World().CreateGameObject("Fading").AddComponent<game::Fading>();
    fading->Fader = rt.World().CreateGameObject("Fader").AddComponent<engine::ui::CanvasGroup>();
    rt.Step();
    engine::GameObject& shore = rt.World().CreateGameObject("Shore");
    shore.GetTransform().SetPosition({7, 0, -3});
    manager->PlayerInWater(&shore.GetTransform());
    EXPECT_EQ(hub->Player->Position(), engine::math::Vector3(7, 0, -3));
    // Black in the same call that moves the player, so the jump is not seen; the fade back ends
    // within the 2.5 s stepped below.
    EXPECT_FLOAT_EQ(fading->Fader->alpha, 1.0f);
    rt.StepSeconds(2.5f);
    EXPECT_FLOAT_EQ(fading->Fader->alpha, 0.0f);
}

TEST_F(Activities, TaskCountFiresExactlyOnceAtItsTotal) {
    auto* counter = rt.World().CreateGameObject("Tasks").AddComponent<game::TaskCount>();
    int fired = 0;
    counter->OnTaskCOmplete.AddListener([&] { ++fired; });
    std::vector<int> afterEach;
    for (int i = 0; i < 3; ++i) {
        counter->CheckCount();
        afterEach.push_back(fired);
    }
    // The total is left at its default, which the list shows to be 2: the second call fires and
    // the third, past the total, does not.
    EXPECT_EQ(afterEach, (std::vector<int>{0, 1, 1}));
}

TEST_F(Activities, FocusFadesTheHudAndReversesFromWhereItIs) {
    Build({0});
    auto* controls = rt.World().CreateGameObject("Controls").AddComponent<engine::ui::CanvasGroup>();
    ui->ControlsGroup = controls;
    rt.Step(); // Init sets the controls to 0; they fade in
    // Thirty frames are half a second and bring alpha to about 0.5, a rate of 1 per second. Six
    // frames after the reversal then take off about 0.1.
    rt.Step(30);
    const float halfway = controls->alpha;
    EXPECT_NEAR(halfway, 0.5f, 0.05f);
    ui->Focus(true);
    rt.Step(6);
    EXPECT_NEAR(controls->alpha, halfway - 0.1f, 0.02f) << "reverses from its current value, no jump";
    rt.Step(60);
    EXPECT_FLOAT_EQ(controls->alpha, 0.0f);
}

TEST_F(Activities, StoredProgressOutsideItsRangeIsClampedWithOneLineEach) {
    const struct {
        int32_t activity, unlock;         // stored
        int32_t wantActivity, wantUnlock; // after clamping
    } cases[] = {
        {0, 0, 0, 0},          {9, 10, 9, 10},  // the last valid values stay
        {-1, -1, 0, 0},        {10, 11, 9, 10}, // one past each
        {INT32_MAX, -5, 9, 0}, {INT32_MIN, INT32_MAX, 0, 10},
    };
    for (const auto& c : cases) {
        Prefs::SetInt(game::PrefKeys::Activity, c.activity);
        Prefs::SetInt(game::PrefKeys::UnlockLevel, c.unlock);
        // A capture for each case, hiding the fixture's own, so the error count starts from zero
        // every time round.
        engine::io::LogCapture log;
        game::Prefs::ClampStoredProgress();
        EXPECT_EQ(Prefs::GetInt(game::PrefKeys::Activity), c.wantActivity) << c.activity;
        EXPECT_EQ(Prefs::GetInt(game::PrefKeys::UnlockLevel), c.wantUnlock) << c.unlock;
        // Two comparisons added as 0 or 1: a row such as {-1, -1} changes both values and must log
        // two errors, {9, 10} none.
        const std::size_t changed = (c.activity != c.wantActivity) + (c.unlock != c.wantUnlock);
        EXPECT_EQ(log.Count(engine::io::LogLevel::Error), changed) << c.activity << " " << c.unlock;
    }
}

namespace {

// The levels whose mission content starts a second after the activity starts, in the real
// Gameplay scene: nothing of it shows before the second is up, all of it just after.
TEST(LevelStartDelay, EachLevelsContentStartsOneSecondAfterItsActivityStarts) {
    struct Case {
        int activity;
        const char* started; ///< what the content's start shows
    } cases[] = {
        {3, "FireUIHolder"}, {4, "EggUIHolder"}, {5, "Activities/Level5/Guide"}, {7, "FireUIHolder"}};
    for (const Case c : cases) {
        SCOPED_TRACE(c.activity);
        engine::RuntimeConfig config;
        config.prefs = {{"Activity", c.activity}};
        test::GameRuntime rt(VELMORA_CONTENT, config);
        engine::io::LogCapture log;
        ASSERT_TRUE(rt->GetSceneManager().LoadSceneNow("Gameplay"));
        // The two UI holders are reached through the UI manager's fields and the rest by scene
        // path. A parent that is switched off counts as not shown.
        const auto shown = [&] {
            engine::GameObject* go = nullptr;
            if (game::UIManager* ui = game::UIManager::Instance()) {
                if (std::string_view(c.started) == "FireUIHolder")
                    go = ui->FireUIHolder.Get();
                else if (std::string_view(c.started) == "EggUIHolder")
                    go = ui->EggUIHolder.Get();
            }
            if (!go)
                go = rt.World().Find(c.started);
            return go && go->ActiveInHierarchy();
        };
        // The activity may be started twice as the environment arrives; the delay counts from the
        // last start.
        const std::string start = "Level" + std::to_string(c.activity) + " Activity Start";
        size_t starts = 0;
        double startedAt = -1.0, shownAt = -1.0;
        // Gives up after 1200 frames, 20 s of game time, so content that never starts fails the
        // test rather than hanging it.
        for (int frame = 0; frame < 60 * 20 && shownAt < 0.0; ++frame) {
            rt.Step();
            // A higher count means the activity has just been started again, so the measurement
            // restarts from this frame.
            if (log.Count(start) > starts) {
                starts = log.Count(start);
                startedAt = rt->GetClock().Time();
                EXPECT_FALSE(shown()) << "shown as the activity starts";
            }
            if (startedAt >= 0.0 && shown())
                shownAt = rt->GetClock().Time();
        }
        ASSERT_GE(startedAt, 0.0);
        ASSERT_GE(shownAt, 0.0) << "the content never started";
        EXPECT_GE(shownAt - startedAt, 1.0 - 1e-3);
        // Up to three frames late is accepted, as the delay can end only on a frame: 1.05 s at
        // most.
        EXPECT_LT(shownAt - startedAt, 1.0 + 3.0 / 60.0);
    }
}

} // namespace
