#pragma once

namespace game {

/// Registers the component types of the analytics components for scene files. Safe to call more than once.
void RegisterAnalyticsTypes();

} // namespace game
