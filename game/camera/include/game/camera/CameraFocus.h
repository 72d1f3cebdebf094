#pragma once

#include "engine/events/Event.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/rig/CameraState.h"
#include "engine/rig/VirtualCamera.h"
#include "engine/time/Sequence.h"

namespace AS {

/// A short staged camera shot: raises its virtual camera above the gameplay cameras for a
/// while, blends in and out with its own blends, takes the controls away during the shot and
/// fires events at its start and end. All waits are in scaled game seconds.
class CameraFocus : public engine::Behaviour {
public:
    CameraFocus();

    float FocusTimer = 5.0f;
    int Priority = 11;
    engine::rig::BlendDefinition BlendModeStart;
    engine::rig::BlendDefinition BlendModeEnd;
    bool OffControls = true;
    bool OnControls = true;
    float StartDelay = 0.0f;
    float StartEventDelay = 0.0f;
    float EndEventDelay = 0.0f;
    bool EndManually = false;
    engine::Ref<engine::rig::VirtualCamera> VirtualCameraFocus;
    bool FollowPlayer = false;
    bool LookAtPlayer = false;
    bool DisableAtEnd = true;
    engine::Event<> On_VirtualCameraFocus_Start;
    engine::Event<> On_VirtualCameraFocus_End;

    /// Starts a shot; two calls run two overlapping shots, each with all its steps.
    void Focus();
    /// Ends a shot marked to end manually (or cuts any live shot short).
    void FocusEnd();

    static void Bind(engine::TypeBuilder<CameraFocus>& t);

protected:
    void OnFirstFrame() override;

private:
    engine::Sequence Shot();
    engine::Sequence ManualEnd();
    void DropCamera();
    void GiveBackControls();
};

} // namespace AS
