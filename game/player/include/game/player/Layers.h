#pragma once

namespace game {

/// The layers of the game's objects (GameObject::Layer()). Built-in ones keep the engine's names;
/// the game's own are named by RegisterLayers.
namespace layers {
inline constexpr int k_Default = 0;
inline constexpr int k_TransparentFX = 1;
inline constexpr int k_IgnoreRaycast = 2;
inline constexpr int k_Water = 4;
inline constexpr int k_UI = 5;
inline constexpr int k_Ground = 8;            ///< "Ground": what the dragon stands on
inline constexpr int k_Player = 9;            ///< "Player": the player dragon
inline constexpr int k_AccessibleVolume = 10; ///< "AccessibleVolume": triggers of the playable space
inline constexpr int k_Companion = 11;        ///< "Companion": the companion dragon
inline constexpr int k_Props = 12;            ///< "Props": small world objects

/// The bit of one layer, for masks.
constexpr unsigned Bit(int layer) {
    return 1u << layer;
}
} // namespace layers

/// Names the game's layers ("Ground", "Player", "AccessibleVolume", "Companion", "Props") so that
/// scene files can write masks by name. Must run before the first scene loads; calling it again
/// changes nothing.
void RegisterLayers();

} // namespace game
