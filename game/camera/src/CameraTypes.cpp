/*
 * Registers the rig's own types and then the four camera components, each under its class name
 * without the AS namespace and with engine::Behaviour as the stated base.
 */
#include "game/camera/CameraTypes.h"

#include "engine/rig/CameraRigSystem.h"
#include "game/camera/CameraFocus.h"
#include "game/camera/CameraManager.h"
#include "game/camera/CameraTargetSetPlayer.h"

namespace game {

void RegisterCameraTypes() {
    engine::rig::RegisterRigTypes();
    engine::RegisterType<AS::CameraManager, engine::Behaviour>("CameraManager");
    engine::RegisterType<AS::CameraUpdateChanger, engine::Behaviour>("CameraUpdateChanger");
    engine::RegisterType<AS::CameraFocus, engine::Behaviour>("CameraFocus");
    engine::RegisterType<AS::CameraTargetSetPlayer, engine::Behaviour>("CameraTargetSetPlayer");
}

} // namespace game
