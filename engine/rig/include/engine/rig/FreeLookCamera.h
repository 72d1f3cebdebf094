#pragma once

#include "engine/physics/LayerMask.h"
#include "engine/rig/VirtualCamera.h"

#include <array>
#include <string>

namespace engine::rig {

/// One input-driven axis of an orbit. Each update reads its input (the touch-controls axis named
/// `InputAxisName`, or `InputAxisValue` when the name is empty), accelerates its speed towards
/// input x MaxSpeed and moves Value by it.
struct AxisState {
    float Value = 0.0f;
    float MaxSpeed = 300.0f; ///< Value units per second at input 1
    float AccelTime = 0.1f;  ///< seconds from rest to full speed; 0 = at once
    float DecelTime = 0.1f;  ///< seconds from full speed to rest; 0 = at once
    /// Touch-controls axis read every update ("Mouse X", "Mouse Y"). Empty: the axis reads
    /// InputAxisValue, which someone else writes. Clearing the name drops the last value read
    /// through it, so the axis comes to rest unless InputAxisValue is written.
    std::string InputAxisName;
    float InputAxisValue = 0.0f; ///< the input of the last update (written by the update while a name is set)
    bool InvertInput = false;
    float MinValue = -180.0f;
    float MaxValue = 180.0f;
    bool Wrap =
        false; ///< past one end Value comes round from the other (headings); else it is held at the ends
    /// Recentering: after `RecenterWaitTime` seconds without input Value moves towards the
    /// camera's centre value, closing 99% of the gap in `RecenterTime` seconds.
    bool RecenterEnabled = false;
    float RecenterWaitTime = 1.0f;
    float RecenterTime = 2.0f;

    /// Reads the input and moves Value by `deltaTime` seconds; true when there was input.
    bool Update(float deltaTime);
    /// Moves Value by `delta` at once (a mouse turns the camera by a distance, not at a rate),
    /// negated with InvertInput and wrapped or held at the ends like an update. A nonzero nudge
    /// counts as input: recentering waits its full time again.
    void Nudge(float delta);
    /// Recentering step towards `centre` (a no-op unless enabled and idle long enough).
    void Recenter(float centre, float deltaTime);
    /// Current speed, Value units per second.
    float Speed() const { return m_speed; }

    static void Bind(FieldsBuilder<AxisState>& b);

private:
    float m_speed = 0.0f;
    float m_idleTime = 0.0f;
    bool m_readByName = false;
    bool m_nudged = false;
};

/// Height and horizontal distance of one orbit ring above and around the follow target.
struct Orbit {
    float height = 0.0f; ///< world units along world up
    float radius = 1.0f; ///< world units

    static void Bind(FieldsBuilder<Orbit>& b);
};

/// Keeps an orbit camera out of walls: a sphere of `cameraRadius` is cast from the point the camera
/// aims at (on the look-at target, else the follow target, with the composer's tracked-object
/// offset) toward where the orbit puts the camera, against the solid colliders of `collideAgainst`
/// and the trigger volumes of `waterLayers` (whose tops it stays above). When something is in the
/// way the camera comes in along that line at once (as close as the obstacle demands), so it keeps
/// its view direction; once the way clears it eases back out, closing 99% of the gap in
/// `easeOutTime` seconds. With both masks empty nothing is cast.
struct ObstructionSettings {
    physics::LayerMask collideAgainst;
    physics::LayerMask waterLayers;
    float cameraRadius = 0.4f;
    float easeOutTime = 0.6f;
    /// The camera keeps this far from the point it aims at: a target that comes at the camera
    /// faster than the damping follows pushes it back along its line of sight, and within this
    /// distance only what that line itself meets pulls it in (not the ground or a wall the target
    /// merely touches); something on the line nearer still wins, the camera stays in the open.
    /// 0: no limit.
    float minDistance = 0.0f;

    static void Bind(FieldsBuilder<ObstructionSettings>& b);
};

enum class OrbitStyle {
    ThreeRigs, ///< the vertical axis slides through the bottom, middle and top rings
    Sphere     ///< one sphere of `sphereRadius`; the vertical axis picks a height between the limits
};

/// An orbit camera: the horizontal axis (`m_XAxis`, degrees) turns it round the follow target,
/// the vertical axis (`m_YAxis`, 0 = bottom .. 1 = top) raises it, and it aims at the look-at
/// target, or at the follow target when no look-at target is set. At heading 0 it stands behind
/// the binding frame's +Z.
class FreeLookCamera : public VirtualCameraBase {
public:
    FreeLookCamera();

    AxisState m_XAxis; ///< heading, degrees; defaults read "Mouse X", wrap over -180..180
    AxisState m_YAxis; ///< 0..1 up the rings; defaults read "Mouse Y"
    BindingMode bindingMode = BindingMode::WorldSpace;
    OrbitStyle orbitStyle = OrbitStyle::ThreeRigs;
    /// ThreeRigs: top, middle, bottom.
    std::array<Orbit, 3> orbits{{{4.5f, 2.0f}, {2.5f, 4.0f}, {0.5f, 2.5f}}};
    float sphereRadius = 5.0f; ///< Sphere: distance from the target, world units
    float minHeight = -1.0f;   ///< Sphere: height at vertical 0 (kept within the sphere)
    float maxHeight = 4.0f;    ///< Sphere: height at vertical 1
    Vector3 damping{0.0f};     ///< seconds to catch up with the target along the binding frame's axes
    /// Scale of the orbit (heights and radii alike), kept within [minZoom, maxZoom].
    float zoom = 1.0f;
    float minZoom = 0.5f;
    float maxZoom = 2.0f;
    float zoomPerNotch = 0.1f; ///< share of the distance one wheel notch takes off (away) or adds
    AimMode aim = AimMode::Composer;
    ComposerSettings composer;
    ObstructionSettings obstruction;

    /// Distance from the obstruction line's start to the camera as of the last update (the whole
    /// orbit distance while nothing is in the way).
    float CameraDistance() const { return m_distance; }

    /// Offset from the target to the camera at the current axis values and zoom, in the binding frame.
    Vector3 OrbitOffset() const;
    /// Wheel input: positive notches (away from the user) bring the camera closer.
    void ZoomBy(float notches);

    static void Bind(TypeBuilder<FreeLookCamera>& t);

protected:
    void ComputeState(CameraState& state, const Vector3& worldUp, float deltaTime,
                      bool previousValid) override;

private:
    /// The camera position `wanted` after the obstruction step, seen from `origin`.
    Vector3 Unobstructed(const Vector3& origin, const Vector3& wanted, float deltaTime, bool previousValid);

    Ref<Transform> m_trackedTarget;
    Vector3 m_trackedPoint{0.0f};
    float m_distance = -1.0f; ///< below 0: not yet known
};

} // namespace engine::rig
