/*
 * Registers the game's types with the engine's reflection registry by running one registration
 * function for each game area in turn, once the engine's own types are known to be there.
 */
#include "game/GameTypes.h"

#include "engine/core/Assert.h"
#include "engine/core/Component.h"
#include "engine/reflect/TypeInfo.h"
#include "game/actors/ActorTypes.h"
#include "game/ads/AdsTypes.h"
#include "game/analytics/AnalyticsTypes.h"
#include "game/autopilot/AutopilotTypes.h"
#include "game/camera/CameraTypes.h"
#include "game/core/CoreTypes.h"
#include "game/cutscenes/CutsceneTypes.h"
#include "game/flow/FlowTypes.h"
#include "game/island/IslandTypes.h"
#include "game/minigames/MiniGameTypes.h"
#include "game/missions/MissionTypes.h"
#include "game/player/PlayerTypes.h"
#include "game/promo/PromoTypes.h"

namespace game {

void RegisterGameTypes() {
    // Behaviour serves as the sample of the engine's types: a null lookup means they are not
    // registered yet, so the check stands ahead of the first game registration.
    VEL_ASSERT(engine::TypeRegistry::Of<engine::Behaviour>() != nullptr,
               "the game's types build on the engine's, which a runtime registers: make one first");
    RegisterCoreTypes();
    RegisterPlayerTypes();
    RegisterAutopilotTypes();
    RegisterAnalyticsTypes();
    RegisterAdsTypes();
    RegisterFlowTypes();
    RegisterMissionTypes();
    RegisterCameraTypes();
    RegisterIslandTypes();
    RegisterActorTypes();
    RegisterMiniGameTypes();
    RegisterCutsceneTypes();
    RegisterPromoTypes();
}

} // namespace game
