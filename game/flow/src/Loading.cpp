/*
 * Provides the loading screen the menus and levels share: StartLoadingScreen shows the overlay and
 * begins an asynchronous load, then FollowLoading copies its progress to the slider and text each
 * frame until it is done.
 */
#include "game/flow/Loading.h"

#include "engine/time/Clock.h"

#include <algorithm>
#include <cmath>

namespace game {

float LoadingProgress(const engine::AsyncOperation& operation) {
    // Progress of 0.9 counts as full: 0.45 gives 0.5, shown as "50%", and anything above 0.9 is
    // held at 1.
    return std::clamp(operation.Progress() / 0.9f, 0.0f, 1.0f);
}

std::string LoadingPercent(float progress) {
    // Rounded half away from zero, as the menus have always shown it.
    return std::to_string(std::lround(static_cast<double>(progress) * 100.0)) + "%";
}

void ShowLoadingProgress(engine::ui::Slider* slider, engine::ui::Text* text, float progress) {
    if (slider)
        slider->SetValue(progress);
    if (text)
        text->text = LoadingPercent(progress);
}

std::shared_ptr<engine::AsyncOperation> StartLoadingScreen(const std::string& scene,
                                                           engine::GameObject* overlay) {
    // The time scale is global, so a paused or slowed scene would otherwise pass it on to the
    // next.
    engine::Time::SetTimeScale(1.0f);
    if (overlay)
        overlay->SetActive(true);
    return engine::SceneManager::Current().LoadSceneAsync(scene);
}

engine::Sequence FollowLoading(std::shared_ptr<engine::AsyncOperation> operation,
                               engine::Ref<engine::ui::Slider> slider, engine::Ref<engine::ui::Text> text) {
    // A null operation ends the sequence at once.
    while (operation && !operation->IsDone()) {
        ShowLoadingProgress(slider.Get(), text.Get(), LoadingProgress(*operation));
        co_await engine::NextFrame();
    }
}

} // namespace game
