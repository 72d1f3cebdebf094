/*
 * Ties each of five physics layer numbers to its name, so that a mask can be written by layer name
 * instead of number.
 */
#include "game/player/Layers.h"

#include "engine/physics/LayerMask.h"

namespace game {

void RegisterLayers() {
    using engine::physics::LayerMask;
    LayerMask::SetLayerName(layers::k_Ground, "Ground");
    LayerMask::SetLayerName(layers::k_Player, "Player");
    LayerMask::SetLayerName(layers::k_AccessibleVolume, "AccessibleVolume");
    LayerMask::SetLayerName(layers::k_Companion, "Companion");
    LayerMask::SetLayerName(layers::k_Props, "Props");
}

} // namespace game
