#include "game/GameTypes.h"

#include "engine/reflect/TypeInfo.h"
#include "engine/ui/Widgets.h"

namespace game {

void RegisterGameTypes() {
    engine::RegisterEngineTypes();
    engine::ui::RegisterUiTypes();
    RegisterCoreTypes();
    RegisterPlayerTypes();
    RegisterAnalyticsTypes();
    RegisterFlowTypes();
    RegisterMissionTypes();
}

} // namespace game
