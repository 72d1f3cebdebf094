#include "game/flow/Loading.h"

#include <algorithm>
#include <cmath>

namespace game {

float LoadingProgress(const engine::AsyncOperation& operation) {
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

} // namespace game
