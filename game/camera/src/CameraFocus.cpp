/*
 * Runs a staged shot as a timed sequence: Shot sets the start blend, raises the virtual camera,
 * switches the controls and fires the start event, then waits out FocusTimer. A timed shot goes on
 * to drop the camera and give the controls back itself, while a manual one leaves both to
 * ManualEnd. Both endings share DropCamera and GiveBackControls, with EndEventDelay between them.
 * The hub, HUD and camera manager are looked up at each use, and a step whose singleton is absent
 * is skipped.
 */
#include "game/camera/CameraFocus.h"

#include "engine/core/GameObject.h"
#include "engine/io/Log.h"
#include "game/camera/CameraManager.h"
#include "game/core/GameManager.h"
#include "game/missions/FocusHud.h"

namespace AS {

namespace {
// Null when there is no hub or its Player is unset.
engine::Transform* PlayerTransform() {
    game::GameManager* hub = game::GameManager::Instance();
    return hub && hub->Player ? hub->Player.Get() : nullptr;
}
void SetControlls(bool value) {
    if (game::GameManager* hub = game::GameManager::Instance())
        hub->SetControlls(value);
}
void UiFocus(bool on) {
    if (game::FocusHud* hud = game::FocusHud::Instance())
        hud->Focus(on);
}
void Blend(const engine::rig::BlendDefinition& blend) {
    if (CameraManager* manager = CameraManager::Instance())
        manager->BlendModeChange(blend);
}
} // namespace

CameraFocus::CameraFocus() {
    BlendModeStart.style = engine::rig::BlendStyle::EaseInOut;
    BlendModeStart.duration = 2.0f;
    BlendModeEnd = BlendModeStart;
}

void CameraFocus::Bind(engine::TypeBuilder<CameraFocus>& t) {
    t.Field("FocusTimer", &CameraFocus::FocusTimer)
        .Field("Priority", &CameraFocus::Priority)
        .Field("BlendModeStart", &CameraFocus::BlendModeStart)
        .Field("BlendModeEnd", &CameraFocus::BlendModeEnd)
        .Field("OffControls", &CameraFocus::OffControls)
        .Field("OnControls", &CameraFocus::OnControls)
        .Field("StartDelay", &CameraFocus::StartDelay)
        .Field("StartEventDelay", &CameraFocus::StartEventDelay)
        .Field("EndEventDelay", &CameraFocus::EndEventDelay)
        .Field("EndManually", &CameraFocus::EndManually)
        .Field("VirtualCameraFocus", &CameraFocus::VirtualCameraFocus)
        .Field("FollowPlayer", &CameraFocus::FollowPlayer)
        .Field("LookAtPlayer", &CameraFocus::LookAtPlayer)
        .Field("DisableAtEnd", &CameraFocus::DisableAtEnd)
        .Field("On_VirtualCameraFocus_Start", &CameraFocus::On_VirtualCameraFocus_Start)
        .Field("On_VirtualCameraFocus_End", &CameraFocus::On_VirtualCameraFocus_End)
        .Operation("Focus", &CameraFocus::Focus)
        .Operation("FocusEnd", &CameraFocus::FocusEnd);
}

void CameraFocus::OnFirstFrame() {
    if (VirtualCameraFocus)
        VirtualCameraFocus->GetGameObject().SetActive(false);
    else
        engine::io::LogError("'" + GetName() + "' has no VirtualCameraFocus");
}

void CameraFocus::Focus() {
    engine::StartSequence(this, Shot());
}

void CameraFocus::FocusEnd() {
    engine::StartSequence(this, ManualEnd());
}

void CameraFocus::DropCamera() {
    if (!VirtualCameraFocus)
        return;
    VirtualCameraFocus->GetGameObject().SetActive(false);
    VirtualCameraFocus->SetPriority(0);
}

void CameraFocus::GiveBackControls() {
    // Listeners run before the controls are set, so a control change made by one is overwritten
    // below.
    On_VirtualCameraFocus_End.Invoke();
    // With OnControls false the HUD stays in focus and the controls stay off after the shot.
    UiFocus(!OnControls);
    SetControlls(OnControls);
}

engine::Sequence CameraFocus::Shot() {
    co_await engine::Seconds(StartDelay);
    // Must precede raising the camera, which is what begins the blend in.
    Blend(BlendModeStart);
    if (VirtualCameraFocus) {
        VirtualCameraFocus->GetGameObject().SetActive(true);
        VirtualCameraFocus->SetPriority(Priority);
        if (FollowPlayer)
            VirtualCameraFocus->SetFollow(PlayerTransform());
        if (LookAtPlayer)
            VirtualCameraFocus->SetLookAt(PlayerTransform());
    }
    UiFocus(OffControls);
    // OffControls false switches the controls on; it does not leave them as they were.
    SetControlls(!OffControls);
    co_await engine::Seconds(StartEventDelay);
    On_VirtualCameraFocus_Start.Invoke();
    co_await engine::Seconds(FocusTimer);
    // Set before the camera drops, so the way out uses it. With the default timings this runs 5 s
    // after the start event and the camera drops at 5.1 s.
    Blend(BlendModeEnd);
    co_await engine::Seconds(0.1f);
    // The camera stays live and the controls stay as set until FocusEnd is called.
    if (EndManually)
        co_return;
    DropCamera();
    co_await engine::Seconds(EndEventDelay);
    GiveBackControls();
}

engine::Sequence CameraFocus::ManualEnd() {
    DropCamera();
    co_await engine::Seconds(EndEventDelay);
    GiveBackControls();
    // Comes last, once the end event and controls are done; DisableAtEnd false sets the object
    // active.
    GetGameObject().SetActive(!DisableAtEnd);
}

} // namespace AS
