/*
 * Turns player input into one CharacterController::Move call per tick, with the direction taken
 * relative to the camera. Init looks up the camera transform and the controller that TickUpdate
 * relies on; without a controller, input is read but moves nothing. Flight and climb are set
 * before Move, so a press acts in the same tick.
 */
#include "game/player/ControllerInputManager.h"

#include "engine/input/TouchControls.h"
#include "engine/io/Log.h"
#include "engine/render/Camera.h"
#include "game/core/Accessibility.h"
#include "game/player/CharacterController.h"

namespace AS {

namespace math = engine::math;
using engine::input::TouchControls;

void ControllerInputManager::Bind(engine::TypeBuilder<ControllerInputManager>& t) {
    t.Field<bool>("CanControl", &ControllerInputManager::CanControl);
}

void ControllerInputManager::Init() {
    if (engine::render::Camera* camera = engine::render::Camera::Main())
        m_Cam = &camera->GetTransform();
    else
        engine::io::LogInfo("Warning: no main camera found. Third person character needs a Camera tagged "
                            "\"MainCamera\", for camera-relative controls.");
    m_Character = GetComponent<CharacterController>();
}

void ControllerInputManager::TickUpdate() {
    CharacterController* character = m_Character.Get();
    if (!CanControl) {
        // The controller keeps probing and animating a dragon that stands still.
        if (character) {
            // Move still runs below, so a climb held when control was lost would otherwise keep
            // acting on a flying dragon.
            character->SetClimb(0.0f);
            character->Move(Vector3(0.0f), false);
        }
        return;
    }
    const TouchControls* controls = TouchControls::Current();
    const float h = controls ? controls->GetAxis(TouchControls::k_Horizontal) : 0.0f;
    const float v = controls ? controls->GetAxis(TouchControls::k_Vertical) : 0.0f;
    if (!m_Jump)
        m_Jump = controls && controls->GetButtonDown(TouchControls::k_Jump);
    // True only in the tick of the key press: a request to toggle flight, not the flight state.
    m_Fly = controls && controls->GetKeyDown(engine::input::Key::E);

    Vector3 forward = math::k_Forward;
    Vector3 right = math::k_Right;
    if (const engine::Transform* cam = m_Cam.Get()) {
        // Normalising undoes the loss from camera pitch: looking 60 degrees down, the flattened
        // vector is 0.5 long and becomes 1 again.
        m_CamForward = math::Normalized(math::Scale(cam->Forward(), Vector3(1.0f, 0.0f, 1.0f)));
        forward = m_CamForward;
        right = cam->Right();
    }
    m_Move = v * forward + h * right;

    if (game::Accessibility::Current().holdRun)
        m_Run = controls && controls->GetButton(TouchControls::k_Run);
    else if (controls && controls->GetButtonDown(TouchControls::k_Run))
        m_Run = !m_Run;
    if (m_Fly && character)
        character->SetFly(!character->Fly());
    // Climb and Descend lift and lower a flying dragon on top of the camera-relative flight.
    if (character) {
        const bool up = controls && controls->GetButton(TouchControls::k_Climb);
        const bool down = controls && controls->GetButton(TouchControls::k_Descend);
        character->SetClimb(character->Fly() ? (up ? 1.0f : 0.0f) - (down ? 1.0f : 0.0f) : 0.0f);
    }
    // Simple controls: flight always at full speed, with no Run to hold or toggle.
    const bool autoRun = game::Accessibility::Current().simpleControls && character && character->Fly();
    // Full forward input of 1 becomes 0.5, below the 0.75 where CharacterController picks its run
    // speed and not above the 0.5 that boosts flight.
    if (!m_Run && !autoRun)
        m_Move *= 0.5f;

    if (character)
        character->Move(m_Move, m_Jump);
    m_Jump = false;
}

} // namespace AS
