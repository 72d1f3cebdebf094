#include "game/GameTypes.h"

#include "engine/rig/CameraRigSystem.h"
#include "game/camera/CameraFocus.h"
#include "game/camera/CameraManager.h"

namespace game {

void RegisterCameraTypes() {
    engine::rig::RegisterRigTypes();
    engine::RegisterType<AS::CameraManager, engine::Behaviour>("CameraManager");
    engine::RegisterType<AS::CameraUpdateChanger, engine::Behaviour>("CameraUpdateChanger");
    engine::RegisterType<AS::CameraFocus, engine::Behaviour>("CameraFocus");
}

} // namespace game
