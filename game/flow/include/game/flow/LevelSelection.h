#pragma once

#include "engine/core/GameObject.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Widgets.h"
#include "game/flow/SceneDataHandler.h"

#include <memory>
#include <string>
#include <vector>

namespace game {

/// The level pages: one level button and one dot shown at a time, arrows to page, locked levels
/// shown but not selectable; selecting a level loads its scene behind a loading bar.
class LevelSelection : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::ui::Button>> LevelBtns;
    std::vector<engine::Ref<engine::GameObject>> Dots;
    engine::Ref<engine::tween::TweenAnimation> LevelContainer;
    engine::Ref<engine::ui::Button> RightArrow;
    engine::Ref<engine::ui::Button> LeftArrow;
    engine::Ref<engine::GameObject> Loading;
    engine::Ref<engine::ui::Slider> LoadingSlider;
    engine::Ref<engine::ui::Text> LoadingText;
    engine::Ref<SceneDataHandler> dataHandler;
    std::shared_ptr<engine::AsyncOperation> operation;
    int currentlvl = 0;
    int Previuos = 0;
    std::string currentScene;

    void CheckLevels();
    void Right();
    void Left();
    void SelectLevel();
    void BackBtn();
    void Rating();
    void Adds();
    /// Sends `str` as a screen hit, then logs it (logged even when it cannot be sent).
    void GoogleAnalytic(const std::string& str);
    /// The bar's value as a percentage on the loading text.
    void UpdateLoadingTxt();

    static void Bind(engine::TypeBuilder<LevelSelection>& t);

protected:
    void OnFirstFrame() override;

private:
    void ToggleButtonStatus();
    /// Locked levels show a padlock and what unlocks them; finished ones say so.
    void MarkLevels();
    /// The page of the highest unlocked level, so a returning player starts where they are.
    void OpenAtHighestUnlocked();
    void Page(int step);
    void ShowPage(int index, bool shown);
    engine::Sequence LoadingSequence(std::string scene, float wait);
};

} // namespace game
