#pragma once

#include "engine/rig/VirtualCameraBase.h"

namespace engine::rig {

/// The frame a follow offset (and an orbit) is measured in.
enum class BindingMode {
    LockToTargetWithWorldUp, ///< the target's heading about world up; its pitch and roll are ignored
    LockToTarget,            ///< the target's full rotation
    WorldSpace               ///< world axes (turned so +Y is the world up)
};

/// How a virtual camera places itself.
enum class BodyMode {
    DoNothing,       ///< stays where its Transform is
    Transposer,      ///< keeps `followOffset` from the follow target, with damping
    HardLockToTarget ///< sits exactly on the follow target
};

/// How a virtual camera turns.
enum class AimMode {
    DoNothing, ///< keeps its Transform's rotation
    Composer,  ///< turns (with damping) so the look-at target sits at a chosen screen point
    HardLookAt ///< faces the look-at target at once
};

/// The body that follows at an offset.
struct TransposerSettings {
    BindingMode bindingMode = BindingMode::LockToTargetWithWorldUp;
    Vector3 followOffset{0.0f, 0.0f, -10.0f}; ///< from the target, in the binding frame, world units
    /// Seconds to close 99% of a gap opened by the target's movement, along the binding frame's
    /// x, y and z; 0 follows rigidly.
    Vector3 damping{1.0f, 1.0f, 1.0f};
    float angularDamping = 0.0f; ///< seconds for the binding frame to catch up with the target's turns

    static void Bind(FieldsBuilder<TransposerSettings>& b);
};

/// The aim that keeps a target at a point of the screen.
struct ComposerSettings {
    Vector3 trackedObjectOffset{0.0f}; ///< aim point relative to the target, in its local space
    float screenX = 0.5f;              ///< where the target should sit, 0 = left edge, 1 = right edge
    float screenY = 0.5f;              ///< 0 = bottom edge, 1 = top edge
    float deadZoneWidth = 0.0f;        ///< fraction of the view width the target may drift in unaimed
    float deadZoneHeight = 0.0f;       ///< fraction of the view height likewise
    float horizontalDamping = 0.5f;    ///< seconds to close 99% of a horizontal aim error; 0 = at once
    float verticalDamping = 0.5f;      ///< likewise vertically

    static void Bind(FieldsBuilder<ComposerSettings>& b);
};

/// A plain virtual camera: a body that places it and an aim that turns it. Without a follow
/// target the body leaves the position to the Transform; without a look-at target the aim
/// leaves the rotation to it.
class VirtualCamera : public VirtualCameraBase {
public:
    BodyMode body = BodyMode::Transposer;
    TransposerSettings transposer;
    AimMode aim = AimMode::Composer;
    ComposerSettings composer;

    static void Bind(TypeBuilder<VirtualCamera>& t);

protected:
    void ComputeState(CameraState& state, const Vector3& worldUp, float deltaTime,
                      bool previousValid) override;

private:
    Ref<Transform> m_trackedTarget;
    Vector3 m_trackedPoint{0.0f};
    Quaternion m_frame = math::k_Identity;
};

} // namespace engine::rig
