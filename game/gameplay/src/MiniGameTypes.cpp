/*
 * Registers the mini-game components with the engine's type registry, each with Behaviour as its
 * base.
 */
#include "MiniGameTypes.h"

#include "engine/reflect/TypeInfo.h"
#include "game/gameplay/EggHatch.h"
#include "game/gameplay/FireDragon.h"
#include "game/gameplay/FireballShooting.h"
#include "game/gameplay/TimedDestroy.h"

namespace game {

void RegisterMiniGameTypes() {
    // The string is the name the type is registered under, separate from the C++ class name, so
    // renaming a class leaves it unchanged.
    engine::RegisterType<TimedDestroy, engine::Behaviour>("TimedDestroy");
    engine::RegisterType<FireballShooting, engine::Behaviour>("FireballShooting");
    engine::RegisterType<FireDragon, engine::Behaviour>("FireDragon");
    engine::RegisterType<Fireball, engine::Behaviour>("Fireball");
    engine::RegisterType<Targets, engine::Behaviour>("Targets");
    engine::RegisterType<EggHatch, engine::Behaviour>("EggHatch");
    engine::RegisterType<EggTap, engine::Behaviour>("EggTap");
}

} // namespace game
