#pragma once

namespace game {

/// Registers the engine's and every game subsystem's component types for scene files. Safe to
/// call more than once.
void RegisterGameTypes();

void RegisterCoreTypes();
void RegisterPlayerTypes();
void RegisterAnalyticsTypes();
void RegisterFlowTypes();
void RegisterMissionTypes();
void RegisterCameraTypes();
void RegisterAdsTypes();

} // namespace game
