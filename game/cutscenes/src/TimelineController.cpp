/*
 * Starts a cutscene from its director, if wanted after tying the timeline's outputs to the current
 * player model and camera. The playing itself is left to TimelineManager, so without a manager
 * nothing starts.
 */
#include "game/cutscenes/TimelineController.h"

#include "game/camera/CameraManager.h"
#include "game/core/GameManager.h"
#include "game/cutscenes/TimelineManager.h"
#include "game/player/CharacterController.h"

namespace AS {

void TimelineController::Bind(engine::TypeBuilder<TimelineController>& t) {
    t.Field("SetPlayer", &TimelineController::SetPlayer)
        .Field("playableDirector", &TimelineController::playableDirector)
        .Operation("Play", &TimelineController::Play);
}

void TimelineController::Play() {
    engine::timeline::PlayableDirector* director = playableDirector.Get();
    if (!director)
        return;
    // The bindings must be in place before the director plays. Outputs are matched by stream name,
    // and one whose model or camera brain cannot be found keeps the binding it already had.
    if (SetPlayer) {
        engine::Transform* model = nullptr;
        if (game::GameManager* hub = game::GameManager::Instance(); hub && hub->Player)
            if (auto* controller = hub->Player->GetGameObject().GetComponent<CharacterController>())
                model = controller->m_Character.Get();
        CameraManager* cameras = CameraManager::Instance();
        for (const engine::timeline::OutputBinding& output : director->Outputs()) {
            if (output.streamName == "Player" && model)
                director->SetGenericBinding(output.streamName, model);
            else if (output.streamName == "Camera" && cameras && cameras->CameraBrain)
                director->SetGenericBinding(output.streamName, cameras->CameraBrain.Get());
        }
    }
    // The manager also remembers this director, which is how SkipCutscene knows what to skip.
    if (TimelineManager* manager = TimelineManager::Instance())
        manager->PlayFromTimelines(director);
}

} // namespace AS
