/*
 * Registers the island's component types with the engine's reflection in one call: it names the
 * WaterBody values, ties seven components to engine::Behaviour as their base, then lets
 * RegisterWorldPropTypes add its own.
 */
#include "game/island/IslandTypes.h"

#include "engine/reflect/TypeInfo.h"
#include "game/island/AccessibleVolumes.h"
#include "game/island/IslandDecor.h"
#include "game/island/IslandNavMesh.h"
#include "game/island/IslandTerrain.h"
#include "game/island/IslandWater.h"
#include "game/island/WorldProps.h"

namespace game {

void RegisterIslandTypes() {
    // The strings stand apart from the enumerators, so renaming an enumerator in code leaves its
    // registered name unchanged.
    engine::EnumNames<WaterBody>::Set("WaterBody", {{"Sea", WaterBody::Sea}, {"Lake", WaterBody::Lake}});
    engine::RegisterType<IslandTerrain, engine::Behaviour>("IslandTerrain");
    engine::RegisterType<IslandNavMesh, engine::Behaviour>("IslandNavMesh");
    engine::RegisterType<IslandWater, engine::Behaviour>("IslandWater");
    engine::RegisterType<IslandVillage, engine::Behaviour>("IslandVillage");
    engine::RegisterType<IslandForest, engine::Behaviour>("IslandForest");
    engine::RegisterType<IslandRocks, engine::Behaviour>("IslandRocks");
    engine::RegisterType<AccessibleVolumes, engine::Behaviour>("AccessibleVolumes");
    RegisterWorldPropTypes();
}

} // namespace game
