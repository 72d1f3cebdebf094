#pragma once

#include "engine/core/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Sequence.h"
#include "engine/ui/Widgets.h"

#include <memory>
#include <string>

namespace game {

/// Load progress as the loading bars show it: the engine's 0..0.9 read phase stretched to 0..1.
float LoadingProgress(const engine::AsyncOperation& operation);
/// The percentage text of a bar at `progress` (0..1): no decimals, then "%" ("50%").
std::string LoadingPercent(float progress);
/// Writes `progress` to the bar and its text; either may be unset.
void ShowLoadingProgress(engine::ui::Slider* slider, engine::ui::Text* text, float progress);

/// The start of every loading screen: time scale 1, the overlay shown, `scene` loading in place
/// of the loaded scenes. Returns the load.
std::shared_ptr<engine::AsyncOperation> StartLoadingScreen(const std::string& scene,
                                                           engine::GameObject* overlay);
/// Shows the load's progress on the bar and its text every frame until the load is done.
engine::Sequence FollowLoading(std::shared_ptr<engine::AsyncOperation> operation,
                               engine::Ref<engine::ui::Slider> slider, engine::Ref<engine::ui::Text> text);

} // namespace game
