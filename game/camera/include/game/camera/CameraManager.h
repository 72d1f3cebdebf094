#pragma once

#include "engine/reflect/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "engine/rig/CameraBrain.h"
#include "engine/rig/FreeLookCamera.h"
#include "engine/rig/ImpulseSource.h"
#include "engine/rig/VirtualCamera.h"
#include "game/core/GameManager.h"
#include "game/core/Singletons.h"
#include "game/core/UpdateOptimizer.h"
#include "game/player/ControllerInputManager.h"

#include <vector>

namespace AS {

/// The one owner of the gameplay camera rig: it feeds the player's camera stick to the orbit
/// cameras each frame (or holds them still while controls are off) and switches the brain's
/// blend, update method and shakes for the rest of the game.
class CameraManager : public game::TickBehaviour<CameraManager> {
public:
    /// The manager; found by type on first use when not yet set.
    static CameraManager* Instance() { return s_instance.Get(); }

    bool InitFromGameManager = true;
    engine::Ref<engine::rig::CameraBrain> CameraBrain;
    std::vector<engine::Ref<engine::rig::FreeLookCamera>> MainCamera;
    engine::Ref<engine::rig::ImpulseSource> DefaultCameraShaker;
    engine::Ref<engine::render::Camera> camera;
    engine::Ref<game::GameManager> gameManager;
    engine::Ref<ControllerInputManager> Controller;

    void Init();
    /// The camera-stick step: "Mouse X"/"Mouse Y" to every orbit camera while the player has
    /// control, 0 otherwise.
    void TickUpdate();
    void BlendModeChange(const engine::rig::BlendDefinition& Blend);
    void ChangeCameraUpdateMode(engine::rig::UpdateMethod m_UpdateMethod);
    void Shake();
    /// Turns every orbit camera round its follow target so it looks toward `point` across the
    /// ground (its heights stay as they are): used when control returns and the way on lies
    /// elsewhere. The player's camera stick turns it on from there.
    void LookToward(const engine::math::Vector3& point);

    static void Bind(engine::TypeBuilder<CameraManager>& t);

protected:
    void OnCreated() override;
    void OnFirstFrame() override;

private:
    static inline game::LookedUpInstance<CameraManager> s_instance;
};

/// Lets designers switch the brain's update method from an event.
class CameraUpdateChanger : public engine::Behaviour {
public:
    engine::rig::UpdateMethod m_UpdateMethod = engine::rig::UpdateMethod::LateUpdate;

    void ChangeCameraUpdateMode() {
        if (CameraManager* manager = CameraManager::Instance())
            manager->ChangeCameraUpdateMode(m_UpdateMethod);
    }

    static void Bind(engine::TypeBuilder<CameraUpdateChanger>& t) {
        t.Field("m_UpdateMethod", &CameraUpdateChanger::m_UpdateMethod)
            .Operation("ChangeCameraUpdateMode", &CameraUpdateChanger::ChangeCameraUpdateMode);
    }
};

} // namespace AS
