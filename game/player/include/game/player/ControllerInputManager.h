#pragma once

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/core/UpdateOptimizer.h"

namespace AS {

using engine::math::Vector3;

class CharacterController;

/// The player's input reader, on the player dragon beside its CharacterController. Once per
/// frame (through the hub's tick) it reads the touch controls ("Horizontal", "Vertical", "Jump",
/// "Run", key E), makes the stick camera-relative, keeps the run toggle, flips the controller's
/// flight on E and calls the controller's Move exactly once. Player input is applied only while
/// CanControl is true; otherwise the controller gets Move(zero, false).
class ControllerInputManager : public game::TickBehaviour<ControllerInputManager, game::PlayerInput> {
public:
    /// Takes the reference camera (the main camera's transform) and the controller on this object.
    void Init();
    /// The input step; called by the hub once per frame while this component is enabled.
    void TickUpdate();

    engine::Ref<CharacterController> m_Character; ///< taken by Init
    engine::Ref<engine::Transform> m_Cam;         ///< reference camera; empty: world axes
    Vector3 m_CamForward{0.0f};                   ///< camera forward flattened and normalised
    Vector3 m_Move{0.0f};                         ///< world move handed to the controller this tick
    bool m_Jump = false;                          ///< jump requested; cleared after each Move
    bool m_Run = false;                           ///< run toggle; starts walking
    bool m_Fly = false;                           ///< the flight key went down this tick

    static void Bind(engine::TypeBuilder<ControllerInputManager>& t);

protected:
    void OnFirstFrame() override { Init(); }
};

} // namespace AS
