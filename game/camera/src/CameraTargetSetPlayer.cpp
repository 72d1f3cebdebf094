/*
 * Aims a virtual camera at the player's model, reached from the hub through the player's
 * CharacterController. Each enabling starts a fresh attempt, and a missing link ends it with one
 * error line.
 */
#include "game/camera/CameraTargetSetPlayer.h"

#include "engine/core/GameObject.h"
#include "engine/io/Log.h"
#include "engine/rig/VirtualCameraBase.h"
#include "game/core/GameManager.h"
#include "game/player/CharacterController.h"

namespace AS {

void CameraTargetSetPlayer::OnEnabled() {
    engine::StartSequence(this, Point());
}

engine::Sequence CameraTargetSetPlayer::Point() {
    // Only the hub is waited for; the player and its model must be there once it is found.
    while (!game::GameManager::Instance())
        co_await engine::NextFrame();
    auto* camera = GetComponent<engine::rig::VirtualCameraBase>();
    // Not null, since no wait lies between the loop's last check and this call.
    game::GameManager* hub = game::GameManager::Instance();
    CharacterController* character =
        hub->Player ? hub->Player->GetGameObject().GetComponent<CharacterController>() : nullptr;
    engine::Transform* model = character ? character->m_Character.Get() : nullptr;
    if (!camera || !model) {
        engine::io::LogError("'" + GetName() +
                             "' needs a virtual camera here and a player with a CharacterController model");
        co_return;
    }
    if (SetFollow)
        camera->SetFollow(model);
    if (SetLookAt)
        camera->SetLookAt(model);
}

} // namespace AS
