#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/rig/CameraState.h"
#include "engine/rig/VirtualCameraBase.h"

#include <memory>
#include <optional>
#include <vector>

namespace engine::render {
class Camera;
}

namespace engine::rig {

/// When the rig updates the virtual cameras and the brain (see CameraRigSystem::Update).
enum class UpdateMethod {
    FixedUpdate, ///< after every physics step, with the step's time
    LateUpdate,  ///< once per frame after the after-animation calls, with the frame's time
    SmartUpdate, ///< each camera after the physics steps when its target moves there, else late;
                 ///< the brain itself late
    ManualUpdate ///< only when CameraBrain::ManualUpdate is called
};

/// The blend the brain is in the middle of.
struct BlendInfo {
    /// The camera blended from; null when the blend starts from another blend (a switch in the
    /// middle of a blend) or from a camera that has been destroyed.
    VirtualCameraBase* from = nullptr;
    VirtualCameraBase* to = nullptr; ///< null once destroyed
    BlendDefinition definition;      ///< as the default blend stood when the blend began
    float timeInBlend = 0.0f;        ///< seconds
    float weight = 0.0f;             ///< of `to`, 0..1
};

/// Lives on the real camera's object. At each of its updates it picks the active virtual
/// camera of the highest priority (ties: the most recently enabled or moved to the top) and
/// writes its state (pose onto this Transform; field of view and clip planes onto this object's
/// engine::render::Camera). When that camera changes, it blends from what it showed to the new
/// one with `defaultBlend` as it stands at that moment; a later change of `defaultBlend`
/// affects only later switches. A switch during a blend blends from the blended view, which
/// keeps moving as its own blend runs on. The first camera, and any switch while no camera was
/// showing, cuts. With no active virtual camera it leaves the camera as it is. Impulses within
/// reach add their shake on top.
class CameraBrain : public Behaviour {
public:
    CameraBrain();
    ~CameraBrain() override;

    BlendDefinition defaultBlend;
    UpdateMethod updateMethod = UpdateMethod::LateUpdate;
    Ref<Transform> worldUpOverride; ///< its up is the world up of every camera; empty = world +Y
    bool impulseListener = true;    ///< shakes from impulse sources reach this brain
    float impulseGain = 1.0f;       ///< scales every shake this brain takes
    int impulseChannelMask = -1;    ///< takes impulses whose channel shares a bit with this

    void SetDefaultBlend(const BlendDefinition& blend) { defaultBlend = blend; }
    void SetUpdateMethod(UpdateMethod method) { updateMethod = method; }

    /// The camera shown (the target of the blend while blending), as of the last update; null
    /// before the first update and while no virtual camera is active.
    VirtualCameraBase* ActiveVirtualCamera() const;
    bool IsBlending() const { return m_blend != nullptr; }
    /// The running blend, as of the last update.
    std::optional<BlendInfo> ActiveBlend() const;
    /// True when `camera` is shown, alone or as part of the running blend.
    bool IsLive(const VirtualCameraBase& camera) const;
    /// What the brain last wrote, before the shake; valid once HasOutput is true.
    const CameraState& CurrentState() const { return m_state; }
    bool HasOutput() const { return m_hasOutput; }
    Vector3 WorldUp() const;
    /// The camera on this object, or null.
    render::Camera* OutputCamera() const;

    /// Updates every active virtual camera of this world and then this brain, with the frame time
    /// of the rig's last late update (use with UpdateMethod::ManualUpdate).
    void ManualUpdate();
    void ManualUpdate(float deltaTime);

    /// Puts a fixed mix of two cameras on screen, ahead of the priority choice (timeline camera
    /// tracks): `weightB` of `camB` over `camA`; a null camera stands for what the brain would
    /// show without overrides. `overrideId` < 0 asks for a new id, which is returned; the
    /// highest live id wins. Call every frame the mix changes; ReleaseCameraOverride ends it,
    /// and the brain then blends back to its own choice with the default blend.
    int SetCameraOverride(int overrideId, VirtualCameraBase* camA, VirtualCameraBase* camB, float weightB);
    void ReleaseCameraOverride(int overrideId);

    static void Bind(TypeBuilder<CameraBrain>& t);

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class CameraRigSystem;
    struct Source;
    struct Blend;
    struct Override {
        int id = 0;
        Ref<VirtualCameraBase> camA;
        Ref<VirtualCameraBase> camB;
        float weightB = 0.0f;
    };

    void UpdateBrain(float deltaTime);
    VirtualCameraBase* ChooseCamera() const;
    void Write(const CameraState& state);

    Ref<VirtualCameraBase> m_active;
    std::unique_ptr<Blend> m_blend;
    CameraState m_state;
    bool m_hasOutput = false;
    std::vector<Override> m_overrides;
    int m_nextOverrideId = 1;
    bool m_overrideShown = false;
};

} // namespace engine::rig
