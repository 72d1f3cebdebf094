/*
 * Registers the gameplay components with the reflection system by name, leaving the mini-game,
 * villager and world-prop groups to their own functions.
 */
#include "game/gameplay/GameplayTypes.h"

#include "MiniGameTypes.h"
#include "engine/reflect/TypeInfo.h"
#include "game/gameplay/AIController.h"
#include "game/gameplay/AccessibleVolumes.h"
#include "game/gameplay/IslandDecor.h"
#include "game/gameplay/IslandNavMesh.h"
#include "game/gameplay/IslandTerrain.h"
#include "game/gameplay/IslandWater.h"
#include "game/gameplay/VillagerModel.h"
#include "game/gameplay/WorldProps.h"

namespace game {

void RegisterGameplayTypes() {
    // The enum's names go in before the component types, so they are in place for whatever is
    // registered after them.
    engine::EnumNames<WaterBody>::Set("WaterBody", {{"Sea", WaterBody::Sea}, {"Lake", WaterBody::Lake}});
    engine::RegisterType<IslandTerrain, engine::Behaviour>("IslandTerrain");
    // The registered name leaves out the namespace: AS::AIController is known simply as
    // AIController, just like the types from game.
    engine::RegisterType<AS::AIController, engine::Behaviour>("AIController");
    engine::RegisterType<IslandNavMesh, engine::Behaviour>("IslandNavMesh");
    engine::RegisterType<IslandWater, engine::Behaviour>("IslandWater");
    engine::RegisterType<IslandVillage, engine::Behaviour>("IslandVillage");
    engine::RegisterType<IslandForest, engine::Behaviour>("IslandForest");
    engine::RegisterType<IslandRocks, engine::Behaviour>("IslandRocks");
    engine::RegisterType<AccessibleVolumes, engine::Behaviour>("AccessibleVolumes");
    RegisterMiniGameTypes();
    RegisterVillagerTypes();
    RegisterWorldPropTypes();
}

} // namespace game
