/*
 * Makes the player's components and animator state behaviours known to the engine under string
 * names, in one function that has to run before a scene using those names is read. Names of layers
 * and force modes come first, then the components, then the state behaviours.
 */
#include "game/player/PlayerTypes.h"

#include "engine/anim/StateMachineBehaviour.h"
#include "game/core/Layers.h"
#include "game/player/ASMethods.h"
#include "game/player/AnimalController.h"
#include "game/player/CharacterController.h"
#include "game/player/ControllerInputManager.h"
#include "game/player/DragonModel.h"
#include "game/player/ForceToAcessibleVolume.h"
#include "game/player/IKHandlers.h"
#include "game/player/StateBehaviours.h"
#include "game/player/Swipe.h"

namespace game {

void RegisterPlayerTypes() {
    // Layer names first: scene files write the player's masks by name.
    RegisterLayers();
    // The value names are set only while the table is empty, so a second call, or a table that
    // other code has filled already, leaves it as it is.
    if (engine::EnumNames<engine::ForceMode>::values.empty())
        engine::EnumNames<engine::ForceMode>::Set("ForceMode",
                                                  {{"Force", engine::ForceMode::Force},
                                                   {"Impulse", engine::ForceMode::Impulse},
                                                   {"VelocityChange", engine::ForceMode::VelocityChange},
                                                   {"Acceleration", engine::ForceMode::Acceleration}});

    // A lookup by name goes by the string, not by the C++ class name. The class can be renamed
    // freely, but a changed string breaks whatever still uses the old one.
    engine::RegisterType<AS::ControllerInputManager, engine::Behaviour>("ControllerInputManager");
    engine::RegisterType<Swipe, engine::Behaviour>("Swipe");
    engine::RegisterType<AS::CharacterController, engine::Behaviour>("CharacterController");
    engine::RegisterType<AS::Align, engine::Behaviour>("Align");
    engine::RegisterType<AS::LookAtIKHandler, engine::Behaviour>("LookAtIKHandler");
    engine::RegisterType<AS::StateIK, engine::Behaviour>("StateIK");
    engine::RegisterType<AS::RagDoll, engine::Behaviour>("RagDoll");
    engine::RegisterType<ForceToAcessibleVolume, engine::Behaviour>("ForceToAcessibleVolume");
    engine::RegisterType<DragonModel, engine::Behaviour>("DragonModel");
    engine::RegisterType<AS::AnimalController, engine::Behaviour>("AnimalController");
    engine::RegisterType<AS::DActionZone, engine::Behaviour>("DActionZone");

    // State behaviours belong to animator states rather than game objects, so they go through
    // engine::anim and take no base type.
    engine::anim::RegisterStateBehaviour<m_AnimatorSetBool>("m_AnimatorSetBool");
    engine::anim::RegisterStateBehaviour<m_AnimatorExitBool>("m_AnimatorExitBool");
    engine::anim::RegisterStateBehaviour<m_AddForce>("m_AddForce");
    engine::anim::RegisterStateBehaviour<AttackBehavior>("AttackBehavior");
    engine::anim::RegisterStateBehaviour<Deathbehavior>("Deathbehavior");
}

} // namespace game
