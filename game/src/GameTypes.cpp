#include "game/GameTypes.h"

#include "engine/audio/AudioSource.h"
#include "engine/reflect/TypeInfo.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Widgets.h"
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
    engine::RegisterEngineTypes();
    engine::ui::RegisterUiTypes();
    engine::tween::RegisterTweenTypes();
    engine::render::RegisterRenderTypes();
    engine::audio::RegisterAudioTypes();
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
    InstallGameServices();
}

} // namespace game
