#include "game/camera/CameraManager.h"

#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/io/Log.h"
#include "engine/math/Scalar.h"
#include "game/core/ControlOptions.h"
#include "game/player/CharacterController.h"

#include <cmath>

namespace AS {

void CameraManager::Bind(engine::TypeBuilder<CameraManager>& t) {
    t.Field("InitFromGameManager", &CameraManager::InitFromGameManager)
        .Field("CameraBrain", &CameraManager::CameraBrain)
        .Field("MainCamera", &CameraManager::MainCamera)
        .Field("DefaultCameraShaker", &CameraManager::DefaultCameraShaker)
        .Field("MouseDegreesPerPixel", &CameraManager::MouseDegreesPerPixel)
        .Field("MouseVerticalDegrees", &CameraManager::MouseVerticalDegrees)
        .Operation("Init", &CameraManager::Init)
        .Operation("Shake", &CameraManager::Shake);
}

void CameraManager::OnCreated() {
    // A second manager stays, but does not become the instance (Record keeps the first).
    s_instance.Record(this);
    // The hub runs its initialisation list once, on its first frame, so joining happens as early
    // as creation.
    if (InitFromGameManager)
        game::JoinHubInit(this);
}

void CameraManager::OnFirstFrame() {
    if (!InitFromGameManager)
        Init();
}

void CameraManager::Init() {
    gameManager = game::GameManager::Instance();
    // This exit comes before the axis names are cleared and the Controller is looked up, so a rig
    // without a brain gets neither.
    if (!CameraBrain) {
        engine::io::LogError("'" + GetName() + "' has no CameraBrain");
        return;
    }
    camera = CameraBrain->GetComponent<engine::render::Camera>();
    // The rig never polls input itself: only the values fed by the stick step move the orbits.
    for (auto& freeLook : MainCamera)
        if (freeLook) {
            freeLook->m_XAxis.InputAxisName.clear();
            freeLook->m_YAxis.InputAxisName.clear();
        }
    if (gameManager && gameManager->Player)
        Controller = gameManager->Player->GetGameObject().GetComponent<ControllerInputManager>();
}

void CameraManager::TickUpdate() {
    const bool canControl = Controller && Controller->CanControl;
    auto* controls = engine::input::TouchControls::Current();
    const float x = canControl && controls ? controls->GetAxis("Mouse X") : 0.0f;
    const float y = canControl && controls ? controls->GetAxis("Mouse Y") : 0.0f;
    const engine::math::Vector2 look =
        canControl && controls ? controls->MouseLook() : engine::math::Vector2(0.0f);
    if (canControl && controls)
        controls->RequestPointerCapture();
    // The wheel zooms only while the player has the camera, like the stick.
    const auto* input = engine::input::Input::Current();
    const float wheel =
        canControl && input && (!controls || controls->RigEnabled()) ? input->MouseScrollDelta().y : 0.0f;
    // Recentering follows a dragon walked away from the camera or across its view; one walked at
    // the camera would have the camera swing round and turn the walk with it, and a flying one
    // faces the camera already.
    const CharacterController* dragon = canControl ? Controller->m_Character.Get() : nullptr;
    const bool steered = dragon && !dragon->Fly() && engine::math::Magnitude(Controller->m_Move) > 1e-3f &&
                         engine::math::Dot(Controller->m_Move, Controller->m_CamForward) >= 0.0f;
    for (auto& freeLook : MainCamera)
        if (freeLook) {
            freeLook->m_XAxis.InputAxisValue = x;
            freeLook->m_YAxis.InputAxisValue = y;
            freeLook->m_XAxis.Nudge(look.x * MouseDegreesPerPixel);
            const float range = freeLook->m_YAxis.MaxValue - freeLook->m_YAxis.MinValue;
            if (MouseVerticalDegrees > 0.0f)
                freeLook->m_YAxis.Nudge(look.y * MouseDegreesPerPixel / MouseVerticalDegrees * range);
            freeLook->m_XAxis.RecenterEnabled = game::ControlOptions::Current().cameraRecentre && steered;
            freeLook->ZoomBy(wheel);
        }
}

// The blend stays in force until the next call; a camera shot calls this for its start and again
// for its end.
void CameraManager::BlendModeChange(const engine::rig::BlendDefinition& Blend) {
    if (CameraBrain)
        CameraBrain->SetDefaultBlend(Blend);
}

void CameraManager::ChangeCameraUpdateMode(engine::rig::UpdateMethod m_UpdateMethod) {
    if (CameraBrain)
        CameraBrain->SetUpdateMethod(m_UpdateMethod);
}

void CameraManager::LookToward(const engine::math::Vector3& point) {
    for (auto& freeLook : MainCamera) {
        engine::rig::FreeLookCamera* orbit = freeLook.Get();
        const engine::Transform* target = orbit ? orbit->follow.Get() : nullptr;
        if (!target)
            continue;
        const engine::math::Vector3 way = point - target->Position();
        if (way.x * way.x + way.z * way.z < 1e-6f)
            continue;
        // At heading 0 the camera stands behind the target looking along +Z; a world-space
        // orbit's heading is therefore the compass bearing of the way on. An orbit bound to its
        // target measures the heading from the target's own facing.
        float bearing = std::atan2(way.x, way.z) * engine::math::k_Rad2Deg;
        if (orbit->bindingMode != engine::rig::BindingMode::WorldSpace) {
            const engine::math::Vector3 facing = target->Rotation() * engine::math::k_Forward;
            bearing -= std::atan2(facing.x, facing.z) * engine::math::k_Rad2Deg;
        }
        orbit->m_XAxis.Value = engine::math::DeltaAngle(0.0f, bearing);
    }
}

void CameraManager::Shake() {
    if (DefaultCameraShaker)
        DefaultCameraShaker->GenerateImpulse();
}

} // namespace AS
