#pragma once

namespace game {

/// Registers the island's component types (IslandTerrain, IslandWater, IslandVillage,
/// IslandForest, IslandRocks, AccessibleVolumes) and their enums for scene files. Safe to call
/// more than once.
void RegisterGameplayTypes();

} // namespace game
