/*
 * Makes the companion controller and the villager components known to the engine's type registry
 * by name.
 */
#include "game/actors/ActorTypes.h"

#include "engine/reflect/TypeInfo.h"
#include "game/actors/AIController.h"
#include "game/actors/VillagerModel.h"

namespace game {

void RegisterActorTypes() {
    engine::RegisterType<AS::AIController, engine::Behaviour>("AIController");
    RegisterVillagerTypes();
}

} // namespace game
