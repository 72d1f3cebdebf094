/*
 * Hands the game's layer names and tags, held in two tables, to the engine.
 */
#include "game/core/Layers.h"

#include "engine/core/Layers.h"

namespace game {

void RegisterLayers() {
    for (const layers::Named& n : layers::k_Names)
        engine::names::SetLayerName(n.layer, n.name);
    for (const char* tag : layers::k_Tags)
        engine::names::AddTag(tag);
}

} // namespace game
