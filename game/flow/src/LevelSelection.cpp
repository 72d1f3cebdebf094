#include "game/flow/LevelSelection.h"

#include "engine/io/Log.h"
#include "engine/time/Clock.h"
#include "game/ads/AddsCalling.h"
#include "game/analytics/GoogleAnalytics.h"
#include "game/core/PrefKeys.h"
#include "game/flow/AudioManager.h"
#include "game/flow/Loading.h"

#include <cmath>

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
    CheckLevels();
    GoogleAnalytic("Level Selection");
}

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
    for (size_t i = 0; i < LevelBtns.size() && static_cast<int64_t>(i) <= unlocked; ++i)
        if (LevelBtns[i])
            LevelBtns[i]->interactable = true;
    ShowPage(0, true);
    ToggleButtonStatus();
}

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

void LevelSelection::Page(int step) {
    Previuos = currentlvl;
    currentlvl += step;
    ToggleButtonStatus();
    const auto current = static_cast<size_t>(currentlvl);
    if (current < LevelBtns.size() && LevelBtns[current])
        engine::tween::TweenAnimation::RestartById(LevelBtns[current]->GetGameObject(), "lvl");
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

void LevelSelection::SelectLevel() {
    Prefs::SetInt(PrefKeys::Activity, currentlvl);
    if (LevelContainer)
        engine::tween::TweenAnimation::RestartById(LevelContainer->GetGameObject(), "OnSelect");
    if (!dataHandler)
        dataHandler = SceneDataHandler::Instance();
    currentScene = dataHandler ? dataHandler->SceneOf(Prefs::GetInt(PrefKeys::Activity)) : std::string();
    if (!dataHandler)
        engine::io::LogError("'" + GetName() + "' finds no scene table (SceneDataHandler)");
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

engine::Sequence LevelSelection::LoadingSequence(std::string scene, float wait) {
    co_await engine::Seconds(wait);
    operation = StartLoadingScreen(scene, Loading.Get());
    co_await FollowLoading(operation, LoadingSlider, LoadingText);
}

} // namespace game
