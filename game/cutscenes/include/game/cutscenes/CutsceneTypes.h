#pragma once

namespace game {

/// Registers the cutscene components, the guide path and the two custom timeline track kinds.
void RegisterCutsceneTypes();

} // namespace game
