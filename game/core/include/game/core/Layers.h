#pragma once

#include "engine/core/Layers.h"

namespace game {

/// The layers of the game's objects (GameObject::Layer()), the one table of layer numbers.
/// Built-in ones keep the engine's names; the game's own are named by RegisterLayers, and scene
/// files refer to every layer by its name.
namespace layers {
inline constexpr int k_Default = engine::names::k_DefaultLayer;
inline constexpr int k_TransparentFX = engine::names::k_TransparentFXLayer;
inline constexpr int k_IgnoreRaycast = engine::names::k_IgnoreRaycastLayer;
inline constexpr int k_Water = engine::names::k_WaterLayer;
inline constexpr int k_UI = engine::names::k_UILayer;
inline constexpr int k_Ground = 8;            ///< "Ground": what the dragon stands on
inline constexpr int k_Player = 9;            ///< "Player": the player dragon
inline constexpr int k_AccessibleVolume = 10; ///< "AccessibleVolume": triggers of the playable space
inline constexpr int k_Companion = 11;        ///< "Companion": the companion dragon
inline constexpr int k_Props = 12;            ///< "Props": small world objects
inline constexpr int k_Targets = 13;          ///< "Targets": what the fireball game's crosshair sees

/// The names of the game's own layers, as scene files write them.
struct Named {
    int layer;
    const char* name;
};
inline constexpr Named k_Names[] = {
    {k_Ground, "Ground"},       {k_Player, "Player"}, {k_AccessibleVolume, "AccessibleVolume"},
    {k_Companion, "Companion"}, {k_Props, "Props"},   {k_Targets, "Targets"}};

/// The game's own tags (the engine's are "Untagged" and "MainCamera").
inline constexpr const char* k_PlayerTag = "Player";       ///< the player dragon
inline constexpr const char* k_FireBallTag = "FireBall";   ///< a flying fireball (what targets break for)
inline constexpr const char* k_FishTag = "Fish";           ///< a thrown fish (what the catch volume hears)
inline constexpr const char* k_DashTag = "Dash";           ///< a fish already scored as a miss
inline constexpr const char* k_CatcherTag = "Catcher";     ///< the fish game's catching dragon
inline constexpr const char* k_EggTag = "Egg";             ///< the egg of the hatching game
inline constexpr const char* k_CompanionTag = "Companion"; ///< the baby dragon that follows the player
inline constexpr const char* k_Tags[] = {k_PlayerTag,  k_FireBallTag, k_FishTag,     k_DashTag,
                                         k_CatcherTag, k_EggTag,      k_CompanionTag};

/// The bit of one layer, for masks.
constexpr unsigned Bit(int layer) {
    return 1u << layer;
}
} // namespace layers

/// Names the game's layers (layers::k_Names) and adds its tags (layers::k_Tags) so that scene
/// files can name them.
/// Must run before the first scene loads; calling it again changes nothing.
void RegisterLayers();

} // namespace game
