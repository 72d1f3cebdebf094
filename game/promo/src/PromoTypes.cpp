/*
 * Registers the promo behaviours by name, each with engine::Behaviour as its base;
 * RegisterGameTypes calls this after the other game modules' registrations.
 */
#include "game/promo/PromoTypes.h"

#include "engine/reflect/TypeInfo.h"
#include "game/promo/MoreAppsHandler.h"
#include "game/promo/PopupView.h"

namespace game {

void RegisterPromoTypes() {
    engine::RegisterType<ItemView, engine::Behaviour>("ItemView");
    engine::RegisterType<MoreAppsScrollController, engine::Behaviour>("MoreAppsScrollController");
    engine::RegisterType<MoreAppsHandler, engine::Behaviour>("MoreAppsHandler");
    engine::RegisterType<PopupView, engine::Behaviour>("PopupView");
}

} // namespace game
