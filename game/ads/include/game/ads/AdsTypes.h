#pragma once

namespace game {

/// Registers the component types of the ad layer for scene files. Safe to call more than once.
void RegisterAdsTypes();

} // namespace game
