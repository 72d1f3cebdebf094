#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/rig/CameraState.h"

#include <cstdint>

namespace engine::rig {

class CameraRigSystem;

/// A camera the brain can show: a priority, follow and look-at targets and a lens. It computes a
/// CameraState when the rig updates it and writes the pose onto its own Transform, so the object
/// stands where its camera is. Only active and enabled virtual cameras are updated and chosen; a
/// disabled one keeps its last state, which is what a blend away from it starts from.
class VirtualCameraBase : public Behaviour {
public:
    ~VirtualCameraBase() override;

    int priority = 10;     ///< the brain shows the highest; see MoveToTopOfPrioritySubqueue for ties
    Ref<Transform> follow; ///< what the body tracks (a TargetGroup's transform works too); empty = none
    Ref<Transform> lookAt; ///< what the aim keeps in view; empty = none
    LensSettings lens;

    void SetPriority(int value) { priority = value; }
    void SetFollow(Transform* target) { follow = target; }
    void SetLookAt(Transform* target) { lookAt = target; }

    /// Among cameras of equal priority the one enabled (or moved to the top) most recently wins.
    /// This puts this camera there now.
    void MoveToTopOfPrioritySubqueue();
    /// Order among equal priorities: larger is more recent.
    uint64_t PriorityQueueOrder() const { return m_queueOrder; }

    /// False makes the next update place the camera where it wants to be at once, without damping
    /// (as after a teleport). It is false whenever the camera becomes enabled, and true after
    /// every update.
    bool PreviousStateIsValid() const { return m_previousStateIsValid; }
    void SetPreviousStateIsValid(bool valid) { m_previousStateIsValid = valid; }

    /// The state as of the camera's last update (its Transform's pose and its lens before the
    /// first one).
    const CameraState& State() const { return m_state; }

    /// Brings the state up to date: `deltaTime` seconds have passed since the last update. The rig
    /// calls this at the point the brain's update method selects; calling it by hand is for
    /// cameras driven outside the rig.
    void UpdateCameraState(const Vector3& worldUp, float deltaTime);

    /// True while an enabled brain shows this camera, alone or as part of a blend.
    bool IsLive() const;

    static void Bind(TypeBuilder<VirtualCameraBase>& t);

protected:
    VirtualCameraBase() = default;

    /// Fills `state` (which starts as the Transform's pose and `lens`) for this moment.
    /// `previousValid` false means: no damping, go straight to the wanted pose.
    virtual void ComputeState(CameraState& state, const Vector3& worldUp, float deltaTime,
                              bool previousValid) = 0;

    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class CameraRigSystem;

    CameraState m_state;
    uint64_t m_queueOrder = 0;
    bool m_previousStateIsValid = false;
    // Smart update: where the tracked target stood at the last look, and whether it was last
    // seen moving during the physics steps.
    Vector3 m_smartTracked{0.0f};
    bool m_smartTrackedValid = false;
    bool m_smartFixed = false;
};

} // namespace engine::rig
