#pragma once

namespace game {

/// Registers the island's component types (IslandTerrain, IslandWater, IslandVillage,
/// IslandForest, IslandRocks, AccessibleVolumes, the world props) and their enums for scene files. Safe to
/// call more than once.
void RegisterIslandTypes();

} // namespace game
