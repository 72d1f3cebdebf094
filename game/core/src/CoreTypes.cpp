/*
 * Registers GameManager and DataManager with the engine as Behaviour types, each under its class
 * name.
 */
#include "game/core/CoreTypes.h"

#include "game/core/DataManager.h"
#include "game/core/GameManager.h"

namespace game {

void RegisterCoreTypes() {
    engine::RegisterType<GameManager, engine::Behaviour>("GameManager");
    engine::RegisterType<DataManager, engine::Behaviour>("DataManager");
}

} // namespace game
