/*
 * Registers the mission behaviours with the engine in one call, pairing each class with its base
 * and a text name. It holds no state and only ties together the types that the mission headers
 * declare.
 */
#include "game/missions/MissionTypes.h"

#include "game/missions/ActivityManager.h"
#include "game/missions/Dialogue.h"
#include "game/missions/EventTriggers.h"
#include "game/missions/HumanoidBehavior.h"
#include "game/missions/SoundCues.h"
#include "game/missions/TriggerEvents.h"
#include "game/missions/WaterVolume.h"

namespace game {

void RegisterMissionTypes() {
    // The name is a separate literal, not taken from the class, so renaming a class does not
    // change the name it is registered under. A new behaviour needs its own line here, and its
    // header included above.
    engine::RegisterType<Activity, engine::Behaviour>("Activity");
    engine::RegisterType<TaskCount, engine::Behaviour>("TaskCount");
    engine::RegisterType<ActivityManager, engine::Behaviour>("ActivityManager");
    engine::RegisterType<TriggerEvents, engine::Behaviour>("TriggerEvents");
    engine::RegisterType<MakeChildEvent, engine::Behaviour>("MakeChildEvent");
    engine::RegisterType<LookAtTrigger, engine::Behaviour>("LookAtTrigger");
    engine::RegisterType<EventTriggers, engine::Behaviour>("EventTriggers");
    engine::RegisterType<EventTriggersDelay, engine::Behaviour>("EventTriggersDelay");
    engine::RegisterType<DelayTriggerEvent, engine::Behaviour>("DelayTriggerEvent");
    engine::RegisterType<ConditionalTriggerEvents, engine::Behaviour>("ConditionalTriggerEvents");
    engine::RegisterType<ButtonEventsAssign, engine::Behaviour>("ButtonEventsAssign");
    engine::RegisterType<ButtonInvoker, engine::Behaviour>("ButtonInvoker");
    engine::RegisterType<AnimationEventTriggers, engine::Behaviour>("AnimationEventTriggers");
    engine::RegisterType<WaterVolume, engine::Behaviour>("WaterVolume");
    engine::RegisterType<HumanoidBehavior, engine::Behaviour>("HumanoidBehavior");
    engine::RegisterType<ActionTrigger, engine::Behaviour>("ActionTrigger");
    // The AS classes are registered without their namespace, so they share one flat set of names
    // with the game classes; a new name must differ from those of both.
    engine::RegisterType<AS::DialogueTrigger, engine::Behaviour>("DialogueTrigger");
    engine::RegisterType<AS::DialogueManager, engine::Behaviour>("DialogueManager");
    engine::RegisterType<DragonSounds, engine::Behaviour>("DragonSounds");
}

} // namespace game
