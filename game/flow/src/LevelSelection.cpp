/*
 * Runs the level page: one button and one dot per level, shown one at a time, with arrows to page
 * through them. The saved UnlockLevel decides what can be played: a level is open while its index
 * is at most that value. The first frame closes and reopens the buttons, draws the padlocks and
 * ticks, then jumps to the highest open level. Paging moves currentlvl; SelectLevel saves it as
 * the Activity preference, turns it into a scene name through the scene table and starts the
 * loading sequence.
 */
#include "game/flow/LevelSelection.h"

#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/time/Clock.h"
#include "game/ads/AddsCalling.h"
#include "game/analytics/GoogleAnalytics.h"
#include "game/core/PrefKeys.h"
#include "game/flow/AudioManager.h"
#include "game/flow/Loading.h"
#include "game/flow/UiStrings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace game {

void LevelSelection::Bind(engine::TypeBuilder<LevelSelection>& t) {
    t.Field("LevelBtns", &LevelSelection::LevelBtns)
        .Field("Dots", &LevelSelection::Dots)
        .Field("LevelContainer", &LevelSelection::LevelContainer)
        .Field("RightArrow", &LevelSelection::RightArrow)
        .Field("LeftArrow", &LevelSelection::LeftArrow)
        .Field("Loading", &LevelSelection::Loading)
        .Field("LoadingSlider", &LevelSelection::LoadingSlider)
        .Field("LoadingText", &LevelSelection::LoadingText)
        .Operation("CheckLevels", &LevelSelection::CheckLevels)
        .Operation("Right", &LevelSelection::Right)
        .Operation("Left", &LevelSelection::Left)
        .Operation("SelectLevel", &LevelSelection::SelectLevel)
        .Operation("BackBtn", &LevelSelection::BackBtn)
        .Operation("Rating", &LevelSelection::Rating)
        .Operation("Adds", &LevelSelection::Adds)
        .Operation("GoogleAnalytic", &LevelSelection::GoogleAnalytic)
        .Operation("UpdateLoadingTxt", &LevelSelection::UpdateLoadingTxt);
}

void LevelSelection::OnFirstFrame() {
    dataHandler = SceneDataHandler::Instance();
    // Must run before OpenAtHighestUnlocked: it hides every page and shows page 0, which would
    // undo the jump.
    CheckLevels();
    MarkLevels();
    OpenAtHighestUnlocked();
    GoogleAnalytic("Level Selection");
}

// Adds the padlock objects and appends to the captions, so it is meant to run once per page load;
// a second run would stack another set. With UnlockLevel 3, indices 0 to 2 get a tick, index 3
// stays plain and 4 onward get a padlock.
void LevelSelection::MarkLevels() {
    const int32_t unlocked = Prefs::GetInt(PrefKeys::UnlockLevel);
    for (size_t i = 0; i < LevelBtns.size(); ++i) {
        engine::ui::Button* button = LevelBtns[i].Get();
        if (!button)
            continue;
        engine::Transform& t = button->GetTransform();
        engine::Transform* caption = t.Find("Caption");
        engine::Transform* number = t.Find("Number");
        char text[96];
        // Both sides are signed 64-bit here; comparing the size_t index directly would turn a
        // negative saved value into a huge one and leave every level unlocked.
        if (static_cast<int64_t>(i) > unlocked) {
            // A padlock in place of the number: a shackle ring over a body.
            if (number)
                number->GetGameObject().SetActive(false);
            const auto part = [&](const char* name, const char* sprite, engine::math::Vector2 pos,
                                  engine::math::Vector2 size, engine::math::Color color) {
                engine::GameObject& go =
                    engine::World::Current().CreateGameObject(name, button->GetGameObject().GetScene());
                go.GetTransform().SetParent(&t, false);
                auto* rect = go.AddComponent<engine::ui::RectTransform>();
                rect->anchoredPosition = pos;
                rect->sizeDelta = size;
                auto* image = go.AddComponent<engine::ui::Image>();
                image->sprite = sprite;
                image->color = color;
                // The padlock is only a picture; pointer hits must reach the button beneath it.
                image->raycastTarget = false;
            };
            const engine::math::Color metal{0.92f, 0.93f, 0.97f, 1.0f};
            part("LockShackle", "circle", {0.0f, 75.0f}, {110.0f, 120.0f}, metal);
            // A smaller circle on the same centre, in the button's disabled colour, leaves a ring
            // of the metal one: (110 - 66) / 2 = 22 units wide at the sides and (120 - 80) / 2 =
            // 20 at top and bottom.
            part("LockHole", "circle", {0.0f, 75.0f}, {66.0f, 80.0f}, button->disabledColor);
            part("LockBody", "rounded", {0.0f, 20.0f}, {150.0f, 110.0f}, metal);
            // The table text is the format string, so it must keep exactly one %d. The zero-based
            // index doubles as the one-based number of the level before it: index 4 reads "Finish
            // level 4 to unlock", which is the level at index 3.
            std::snprintf(text, sizeof text, UiString("locked").c_str(), static_cast<int>(i));
            if (caption)
                if (auto* label = caption->GetGameObject().GetComponent<engine::ui::Text>()) {
                    label->text = text;
                    label->fontSize = std::min(label->fontSize, 28);
                }
        } else if (static_cast<int64_t>(i) < unlocked && caption) {
            if (auto* label = caption->GetGameObject().GetComponent<engine::ui::Text>()) {
                std::snprintf(text, sizeof text, "\u2713 %s", UiString("finished").c_str());
                label->text += "\n";
                label->text += text;
                // Only ever shrinks: a caption of size 40 drops to 30, one of 24 stays 24.
                label->fontSize = std::min(label->fontSize, 30);
            }
        }
    }
}

void LevelSelection::OpenAtHighestUnlocked() {
    const int last = static_cast<int>(LevelBtns.size()) - 1;
    // An empty list gives -1, and std::clamp needs a lower bound no higher than the upper one. A
    // single page leaves nowhere to jump.
    if (last <= 0)
        return;
    // UnlockLevel may lie past the last button: with 10 buttons and a value of 12 the page opened
    // is index 9.
    const int target = std::clamp(static_cast<int>(Prefs::GetInt(PrefKeys::UnlockLevel)), 0, last);
    if (target == currentlvl)
        return;
    ShowPage(currentlvl, false);
    Previuos = currentlvl;
    currentlvl = target;
    ShowPage(currentlvl, true);
    // The jump can go from page 0 straight to the last, where ToggleButtonStatus would touch only
    // the right arrow, so both arrows are set here.
    if (LeftArrow)
        LeftArrow->interactable = currentlvl > 0;
    if (RightArrow)
        RightArrow->interactable = currentlvl < last;
}

// A negative index becomes a huge size_t and fails both bounds tests. Buttons and dots are checked
// separately, so the two lists may differ in length.
void LevelSelection::ShowPage(int index, bool shown) {
    const auto i = static_cast<size_t>(index);
    if (i < LevelBtns.size() && LevelBtns[i])
        LevelBtns[i]->GetGameObject().SetActive(shown);
    if (i < Dots.size() && Dots[i])
        Dots[i]->SetActive(shown);
}

void LevelSelection::CheckLevels() {
    for (size_t i = 0; i < LevelBtns.size(); ++i) {
        ShowPage(static_cast<int>(i), false);
        if (LevelBtns[i])
            LevelBtns[i]->interactable = false;
    }
    const int32_t unlocked = Prefs::GetInt(PrefKeys::UnlockLevel);
    engine::io::LogInfo(std::to_string(unlocked));
    // The level at index UnlockLevel is itself open, so a value of 0 still opens the first level.
    for (size_t i = 0; i < LevelBtns.size() && static_cast<int64_t>(i) <= unlocked; ++i)
        if (LevelBtns[i])
            LevelBtns[i]->interactable = true;
    ShowPage(0, true);
    ToggleButtonStatus();
}

// An end page disables the arrow that leads out of the list; a page in between enables both again.
void LevelSelection::ToggleButtonStatus() {
    const int last = static_cast<int>(LevelBtns.size()) - 1;
    if (currentlvl == last) {
        if (RightArrow)
            RightArrow->interactable = false;
    } else if (currentlvl != 0) {
        if (RightArrow)
            RightArrow->interactable = true;
        if (LeftArrow)
            LeftArrow->interactable = true;
    } else if (LeftArrow) {
        LeftArrow->interactable = false;
    }
}

// Does not clamp: the arrows disabled at the ends keep currentlvl within the list.
void LevelSelection::Page(int step) {
    Previuos = currentlvl;
    currentlvl += step;
    ToggleButtonStatus();
    const auto current = static_cast<size_t>(currentlvl);
    if (current < LevelBtns.size() && LevelBtns[current])
        engine::tween::TweenAnimation::RestartById(LevelBtns[current]->GetGameObject(), "lvl");
    // The old page is hidden last, so the step must not be 0, or the page just shown would vanish.
    ShowPage(currentlvl, true);
    ShowPage(Previuos, false);
    if (AudioManager* audio = AudioManager::Instance())
        audio->WhoshEffect();
}

void LevelSelection::Right() {
    Page(+1);
}

void LevelSelection::Left() {
    engine::io::LogInfo(std::to_string(currentlvl));
    Page(-1);
}

// The choice is saved first because the scene lookup below reads it back from the preferences.
void LevelSelection::SelectLevel() {
    Prefs::SetInt(PrefKeys::Activity, currentlvl);
    if (LevelContainer)
        engine::tween::TweenAnimation::RestartById(LevelContainer->GetGameObject(), "OnSelect");
    if (!dataHandler)
        dataHandler = SceneDataHandler::Instance();
    currentScene = dataHandler ? dataHandler->SceneOf(Prefs::GetInt(PrefKeys::Activity)) : std::string();
    if (!dataHandler)
        engine::io::LogError("'" + GetName() + "' finds no scene table (SceneDataHandler)");
    // The name is empty when there is no scene table or no entry for the level; then nothing
    // loads, though the click and the ad call still follow. The two-second wait leaves the select
    // tween time to play before the loading screen covers it.
    if (!currentScene.empty())
        engine::StartSequence(this, LoadingSequence(currentScene, 2.0f));
    if (AudioManager* audio = AudioManager::Instance())
        audio->buttonClick();
    Adds();
}

void LevelSelection::BackBtn() {
    currentScene = "MainMenu";
    engine::StartSequence(this, LoadingSequence(currentScene, 0.0f));
    if (AudioManager* audio = AudioManager::Instance())
        audio->buttonClick();
}

void LevelSelection::Rating() {
    AddsCalling::Show_Rating();
    if (AudioManager* audio = AudioManager::Instance())
        audio->buttonClick();
}

void LevelSelection::Adds() {
    if (!AddsCalling::Show_Ads())
        engine::io::LogInfo("Ads Error");
}

void LevelSelection::GoogleAnalytic(const std::string& str) {
    if (GoogleAnalytics* analytics = GoogleAnalytics::Instance())
        analytics->LogScreen(str);
    engine::io::LogInfo(str);
}

void LevelSelection::UpdateLoadingTxt() {
    // Scenes activate as soon as they are read, so there is no held activation to release here.
    if (LoadingSlider && LoadingText)
        LoadingText->text = std::to_string(std::lround(LoadingSlider->Value())) + "%";
}

// The scene name is taken by value because the coroutine outlives the call: BackBtn can overwrite
// currentScene while a chosen level is still waiting.
engine::Sequence LevelSelection::LoadingSequence(std::string scene, float wait) {
    co_await engine::Seconds(wait);
    // The overlay appears only now, after the wait. The operation is kept in a member and also
    // handed to FollowLoading.
    operation = StartLoadingScreen(scene, Loading.Get());
    co_await FollowLoading(operation, LoadingSlider, LoadingText);
}

} // namespace game
