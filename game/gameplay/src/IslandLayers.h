#pragma once

// The layers the island puts its objects on (the game's layer table names them at start-up).

namespace game::island {

inline constexpr int k_WaterLayer = 4;
inline constexpr int k_GroundLayer = 8;
inline constexpr int k_AccessibleVolumeLayer = 10;
inline constexpr int k_PropsLayer = 12;

} // namespace game::island
