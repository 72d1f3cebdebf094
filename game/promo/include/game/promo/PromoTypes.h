#pragma once

namespace game {

/// Registers the component types of the more-apps page and the popups for scene files. Safe to
/// call more than once.
void RegisterPromoTypes();

} // namespace game
