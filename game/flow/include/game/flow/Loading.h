#pragma once

#include "engine/scene/SceneManager.h"
#include "engine/ui/Widgets.h"

#include <string>

namespace game {

/// Load progress as the loading bars show it: the engine's 0..0.9 read phase stretched to 0..1.
float LoadingProgress(const engine::AsyncOperation& operation);
/// The percentage text of a bar at `progress` (0..1): no decimals, then "%" ("50%").
std::string LoadingPercent(float progress);
/// Writes `progress` to the bar and its text; either may be unset.
void ShowLoadingProgress(engine::ui::Slider* slider, engine::ui::Text* text, float progress);

} // namespace game
