#include "game/GameTypes.h"

#include "game/player/ControllerInputManager.h"

namespace game {

void RegisterPlayerTypes() {
    engine::RegisterType<AS::ControllerInputManager, engine::Behaviour>("ControllerInputManager");
}

} // namespace game
