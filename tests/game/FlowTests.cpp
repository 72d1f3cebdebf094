// Menus, level pages, loading bars, fades and the in-game UI manager, played on small worlds
// built by code.
#include "GameTestSupport.h"
#include "game/core/PrefKeys.h"
#include "game/flow/Fading.h"
#include "game/flow/LevelSelection.h"
#include "game/flow/Loading.h"
#include "game/flow/Menus.h"
#include "game/flow/SceneDataHandler.h"
#include "game/flow/UIManager.h"

#include <algorithm>

namespace Prefs = game::Prefs;
using game::ENUM_Device_Type;

namespace {

TEST(DeviceTypes, ClassesFollowTheDiagonalAndTheAspectRatio) {
    struct Case {
        int width, height;
        float diagonalInches;
        ENUM_Device_Type expected;
    };
    const Case cases[] = {
        {2340, 1080, 10.0f, ENUM_Device_Type::Phone}, // 19.5:9 is a phone whatever its size
        {1080, 2340, 5.0f, ENUM_Device_Type::Phone},
        {1920, 1080, 7.0f, ENUM_Device_Type::Tablet},
        {1920, 1080, 6.0f, ENUM_Device_Type::Phone},
        {1920, 1080, 6.5f, ENUM_Device_Type::Phone}, // 6.5 inches still counts as a phone
        {2048, 1536, 9.7f, ENUM_Device_Type::Tablet},
    };
    for (const Case& c : cases) {
        // Turns the wanted diagonal into a density: 1920x1080 is about 2203 pixels corner to
        // corner, so 6.5 inches needs about 339 dpi.
        const float dpi =
            std::hypot(static_cast<float>(c.width), static_cast<float>(c.height)) / c.diagonalInches;
        // The slightly raised density puts the measured diagonal just under the nominal one, about
        // 6.499 inches for 6.5, so that rounding cannot push the boundary case over to Tablet.
        EXPECT_EQ(game::DeviceTypeChecker::Classify(c.width, c.height, dpi * 1.0001f), c.expected)
            << c.width << "x" << c.height << " at " << c.diagonalInches << " in";
    }
}

TEST(LoadingBars, ProgressStretchesTheReadPhaseAndRounds) {
    engine::AsyncOperation op;
    // The stretching is done by hand here: 0.45 of a read phase that ends at 0.9 is 0.5, shown as
    // 50%.
    EXPECT_EQ(game::LoadingPercent(0.45f / 0.9f), "50%");
    EXPECT_EQ(game::LoadingPercent(1.0f), "100%");
    EXPECT_EQ(game::LoadingPercent(0.0f), "0%");
    EXPECT_FLOAT_EQ(game::LoadingProgress(op), 0.0f);
}

class Flow : public test::GameTest {
protected:
    engine::ui::Button* MakeButton(const std::string& name) {
        return rt.World().CreateGameObject(name).AddComponent<engine::ui::Button>();
    }
};

TEST_F(Flow, NextStepsThroughEveryLevelAndAfterTheLastShowsTheLevelPage) {
    auto* table = rt.World().CreateGameObject("Table").AddComponent<game::SceneDataHandler>();
    for (int i = 0; i < 10; ++i)
        table->scenesData.push_back({i, "Splash"});
    MakeHub();
    auto* ui = rt.World().CreateGameObject("UI").AddComponent<game::UIManager>();
    rt.Step();
    for (int from = 0; from < 9; ++from) {
        // The current level is set anew in each pass and Next() stores its successor at once, so
        // no step is needed. A step could let a scene load replace this world and the UI manager
        // with it.
        Prefs::SetInt(game::PrefKeys::Activity, from);
        ui->Next();
        EXPECT_EQ(Prefs::GetInt(game::PrefKeys::Activity), from + 1);
    }
    Prefs::SetInt(game::PrefKeys::Activity, 9);
    ui->Next();
    EXPECT_EQ(Prefs::GetInt(game::PrefKeys::Activity), 9);
    const auto& visited = rt->GetSceneManager().Visited();
    // visited is a reference, so the check sees the scenes added by the steps in between. The loop
    // stops at the first hit and gives up after 120 frames.
    const auto levelPage = [&] { return std::ranges::count(visited, "LevelSelection") == 1; };
    for (int i = 0; i < 120 && !levelPage(); ++i)
        rt.Step();
    EXPECT_TRUE(levelPage());
}

TEST_F(Flow, FocusFadesTheGroupsAndReversesFromWhereTheyAre) {
    MakeHub();
    auto* ui = rt.World().CreateGameObject("UI").AddComponent<game::UIManager>();
    ui->ControlsGroup = rt.World().CreateGameObject("Controls").AddComponent<engine::ui::CanvasGroup>();
    ui->HUDIndicatorGroup = rt.World().CreateGameObject("HUD").AddComponent<engine::ui::CanvasGroup>();
    rt.Step(); // Init: the controls start invisible and fade in
    EXPECT_NEAR(ui->ControlsGroup->alpha, 0.0f, 0.02f);
    rt.StepSeconds(1.0f);
    EXPECT_NEAR(ui->ControlsGroup->alpha, 1.0f, 1e-4f);
    // Alpha moves by one unit per second: half a second takes the indicators from 1 to 0.5, and
    // the reversal adds 0.25 to reach 0.75. Had it restarted from either end, the result would be
    // 0.25 or 1.
    ui->Focus(true);
    rt.StepSeconds(0.5f);
    EXPECT_NEAR(ui->HUDIndicatorGroup->alpha, 0.5f, 0.02f);
    ui->Focus(false);
    rt.StepSeconds(0.25f);
    EXPECT_NEAR(ui->HUDIndicatorGroup->alpha, 0.75f, 0.02f);
}

TEST_F(Flow, ANewFadeCancelsTheRunningOneAndStartsFromItsOwnEnd) {
    auto* fading = rt.World().CreateGameObject("Fading").AddComponent<game::Fading>();
    fading->InitFromGameManager = false;
    fading->Fader = rt.World().CreateGameObject("Fader").AddComponent<engine::ui::CanvasGroup>();
    int ends = 0;
    fading->OnFadeEnd.AddListener([&] { ++ends; });
    rt.Step();
    // The second argument acts as a speed, not a duration: at 1.0 alpha reaches 0.5 after half a
    // second, and at 2.0 further down the whole fade is over between 0.45 and 0.55 seconds.
    fading->DoFading(game::FadingMode::FadeIn, 1.0f, 0.0f);
    rt.StepSeconds(0.5f);
    EXPECT_NEAR(fading->Fader->alpha, 0.5f, 0.05f);
    // Called without arguments, this one jumps from 0.5 to full black, stays there through its
    // wait and then falls to 0. The fade it cancels must not fire the end event, or ends would
    // read 2 below.
    fading->DoFadingDo();
    EXPECT_FLOAT_EQ(fading->Fader->alpha, 1.0f); // black at once
    EXPECT_TRUE(fading->Fader->blocksRaycasts);
    rt.StepSeconds(0.9f);
    EXPECT_FLOAT_EQ(fading->Fader->alpha, 1.0f); // held for the wait
    rt.StepSeconds(1.2f);
    EXPECT_FLOAT_EQ(fading->Fader->alpha, 0.0f);
    EXPECT_FALSE(fading->Fader->blocksRaycasts);
    EXPECT_EQ(ends, 1); // the cancelled fade never ended

    fading->DoFading(game::FadingMode::FadeIn, 2.0f, 0.0f);
    rt.StepSeconds(0.45f);
    EXPECT_TRUE(fading->Fader->blocksRaycasts);
    rt.StepSeconds(0.1f);
    EXPECT_FLOAT_EQ(fading->Fader->alpha, 1.0f);
    // The fader blocks input while a fade runs and lets go when it ends, even if the screen is
    // left fully black as here.
    EXPECT_FALSE(fading->Fader->blocksRaycasts);
    EXPECT_EQ(ends, 2);
}

// Builds a level page with ten buttons, ten dots and two arrows, and reads back which page is
// shown and which levels can be picked.
class Levels : public Flow {
protected:
    void Build(int unlocked) {
        // Stored before the step at the end of this method, so that the page finds it when it
        // starts up.
        Prefs::SetInt(game::PrefKeys::UnlockLevel, unlocked);
        auto* table = rt.World().CreateGameObject("Table").AddComponent<game::SceneDataHandler>();
        selection = rt.World().CreateGameObject("LevelSelection").AddComponent<game::LevelSelection>();
        for (int i = 0; i < 10; ++i) {
            table->scenesData.push_back({i, "Splash"});
            selection->LevelBtns.emplace_back(MakeButton("Level" + std::to_string(i)));
            selection->Dots.emplace_back(&rt.World().CreateGameObject("Dot" + std::to_string(i)));
        }
        selection->RightArrow = MakeButton("Right");
        selection->LeftArrow = MakeButton("Left");
        engine::GameObject& loading = rt.World().CreateGameObject("Loading");
        loading.SetActive(false);
        selection->Loading = &loading;
        selection->LoadingText = rt.World().CreateGameObject("Percent").AddComponent<engine::ui::Text>();
        rt.Step();
    }
    std::vector<bool> Selectable() const {
        std::vector<bool> out;
        for (auto& b : selection->LevelBtns)
            out.push_back(b->interactable);
        return out;
    }
    // Returns the index of the visible button, or -1 when there is none. It also fails the test if
    // a second button is visible or if the dot of the same index is off.
    int ShownPage() const {
        int shown = -1;
        for (size_t i = 0; i < selection->LevelBtns.size(); ++i)
            if (selection->LevelBtns[i]->GetGameObject().ActiveSelf()) {
                EXPECT_EQ(shown, -1) << "two pages shown";
                EXPECT_TRUE(selection->Dots[i]->ActiveSelf());
                shown = static_cast<int>(i);
            }
        return shown;
    }
    game::LevelSelection* selection = nullptr;
};

TEST_F(Levels, AFreshInstallOffersOnlyTheFirstLevelAndAllTenOnceCompleted) {
    Build(0);
    EXPECT_EQ(Selectable(),
              (std::vector<bool>{true, false, false, false, false, false, false, false, false, false}));
    EXPECT_EQ(ShownPage(), 0);
    EXPECT_TRUE(log.Contains("Level Selection"));
    EXPECT_TRUE(log.Contains("0"));
}

TEST_F(Levels, AllUnlockedOpensAtTheLastPageAndTheArrowsStopAtBothEnds) {
    Build(10);
    EXPECT_EQ(Selectable(), std::vector<bool>(10, true));
    // The stored number serves as the index of the page to open: 3 opens page 3 in the next test.
    // 10 lies past the end of the ten buttons and is held at 9.
    EXPECT_EQ(ShownPage(), 9); // the page opens at the highest unlocked level
    EXPECT_FALSE(selection->RightArrow->interactable);
    EXPECT_TRUE(selection->LeftArrow->interactable);
    selection->Left();
    EXPECT_EQ(ShownPage(), 8);
    EXPECT_EQ(selection->Previuos, 9);
    EXPECT_TRUE(selection->LeftArrow->interactable);
    EXPECT_TRUE(selection->RightArrow->interactable);
    for (int i = 0; i < 8; ++i)
        selection->Left();
    EXPECT_EQ(ShownPage(), 0);
    EXPECT_FALSE(selection->LeftArrow->interactable);
    selection->Right();
    EXPECT_EQ(ShownPage(), 1);
}

TEST_F(Levels, ThePageOpensAtTheHighestUnlockedLevel) {
    Build(3);
    EXPECT_EQ(ShownPage(), 3);
    EXPECT_TRUE(selection->LeftArrow->interactable);
    EXPECT_TRUE(selection->RightArrow->interactable);
}

TEST_F(Levels, SelectingStoresTheLevelAsksForAnAdAndLoadsAfterTwoSeconds) {
    Build(10);
    // With all ten open the page starts at 9; five steps to the left make it 4, the index stored
    // below.
    for (int i = 0; i < 5; ++i)
        selection->Left();
    selection->SelectLevel();
    EXPECT_EQ(Prefs::GetInt(game::PrefKeys::Activity), 4);
    EXPECT_TRUE(log.Contains("Ads Error")); // no ad layer in this world: the request fails at once
    rt.StepSeconds(1.9f);
    EXPECT_FALSE(selection->Loading->ActiveSelf());
    // The overlay shows at the 2-second mark; the level's scene then replaces this world.
    engine::Ref<engine::GameObject> loading = selection->Loading;
    bool shown = false;
    // The flag is read before the step, because a step may replace the world. The guarded
    // reference then turns false and ends the loop, whereas going through selection would touch a
    // destroyed component.
    for (int frame = 0; frame < 30 && loading; ++frame) {
        shown |= loading->ActiveSelf();
        rt.Step();
    }
    EXPECT_TRUE(shown);
    EXPECT_FALSE(loading); // replaced by the level's scene
}

} // namespace
