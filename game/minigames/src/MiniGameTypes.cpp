/*
 * Puts the mini-games' behaviours into the engine's type registry, each under a name and with the
 * base type it derives from. A single call to the function does it all, and no state is kept here.
 * Prop types are added part-way through by a call to their own registration function.
 */
#include "game/minigames/MiniGameTypes.h"

#include "engine/reflect/TypeInfo.h"
#include "game/minigames/EggHatch.h"
#include "game/minigames/FireDragon.h"
#include "game/minigames/FireballShooting.h"
#include "game/minigames/MiniGameProps.h"
#include "game/minigames/RingCollector.h"
#include "game/minigames/ThrowFishes.h"
#include "game/minigames/TimedDestroy.h"

namespace game {

void RegisterMiniGameTypes() {
    // ThrowObject binds a forceMode field, so the modes need names that data can refer to.
    engine::EnumNames<engine::ForceMode>::Set("ForceMode",
                                              {{"Force", engine::ForceMode::Force},
                                               {"Impulse", engine::ForceMode::Impulse},
                                               {"VelocityChange", engine::ForceMode::VelocityChange},
                                               {"Acceleration", engine::ForceMode::Acceleration}});
    engine::RegisterType<RingCollector, engine::Behaviour>("RingCollector");
    // PickRing and CatchFish name TriggerEvents as their base because they extend its
    // OnTriggerEnter.
    engine::RegisterType<PickRing, TriggerEvents>("PickRing");
    engine::RegisterType<ThrowFishes, engine::Behaviour>("ThrowFishes");
    engine::RegisterType<ThrowObject, engine::Behaviour>("ThrowObject");
    engine::RegisterType<ThrowAim, engine::Behaviour>("ThrowAim");
    engine::RegisterType<CatchFish, TriggerEvents>("CatchFish");
    RegisterPropTypes();
    engine::RegisterType<TimedDestroy, engine::Behaviour>("TimedDestroy");
    engine::RegisterType<FireballShooting, engine::Behaviour>("FireballShooting");
    engine::RegisterType<FireDragon, engine::Behaviour>("FireDragon");
    engine::RegisterType<Fireball, engine::Behaviour>("Fireball");
    engine::RegisterType<Targets, engine::Behaviour>("Targets");
    engine::RegisterType<EggHatch, engine::Behaviour>("EggHatch");
    engine::RegisterType<EggTap, engine::Behaviour>("EggTap");
}

} // namespace game
