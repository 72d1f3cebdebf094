#pragma once

#include "engine/math/Math.h"

#include <cstdint>
#include <vector>

namespace engine {
class World;
}

namespace engine::rig {

class CameraBrain;
class VirtualCameraBase;

/// The two points of the frame at which the rig runs.
enum class UpdatePhase {
    FixedUpdate, ///< after each physics step (its simulation and trigger callbacks)
    LateUpdate   ///< once per frame, after the after-animation calls and before rendering
};

/// A shake under way, as an ImpulseSource sent it.
struct ImpulseEvent {
    math::Vector3 origin{0.0f};
    math::Vector3 velocity{0.0f}; ///< direction and strength, world units
    float amplitudeGain = 1.0f;
    float frequency = 12.0f;   ///< oscillations per second
    float rotationGain = 2.0f; ///< degrees per world unit of displacement
    float attackTime = 0.0f;
    float sustainTime = 0.2f;
    float decayTime = 0.7f;
    float impactRadius = 100.0f;
    float dissipationDistance = 100.0f;
    int channelMask = 1;
    double startTime = 0.0; ///< on the rig's clock; set by AddImpulse
    float seed = 0.0f;      ///< phase of the noise; set by AddImpulse
};

/// Runs the rig: target groups, virtual cameras and brains, and the shakes under way. The
/// runtime owns one and calls Update at both phases of every frame; nothing here decides by
/// itself when it runs. Main thread only.
///
/// Each Update(world, dt, phase) of `world`:
///  1. LateUpdate only: the rig's clock (which shakes run on) moves on by dt; finished shakes go.
///  2. Every active target group moves its Transform to its centre.
///  3. Virtual cameras are updated per the update method of the primary brain (the enabled
///     brain of `world` enabled first; with none, LateUpdate): FixedUpdate updates every active
///     camera in the FixedUpdate phase, LateUpdate in the LateUpdate phase; SmartUpdate updates
///     a camera in the FixedUpdate phase when its follow (else look-at) target moved since the
///     rig last looked, and in the LateUpdate phase when it did not move during the physics
///     steps; ManualUpdate leaves them to CameraBrain::ManualUpdate.
///  4. Every enabled brain of `world` whose own method runs in this phase (FixedUpdate in the
///     FixedUpdate phase; LateUpdate and SmartUpdate in the LateUpdate phase) picks, blends and
///     writes its camera.
class CameraRigSystem {
public:
    CameraRigSystem();
    ~CameraRigSystem();
    CameraRigSystem(const CameraRigSystem&) = delete;
    CameraRigSystem& operator=(const CameraRigSystem&) = delete;

    /// The newest live system, or null.
    static CameraRigSystem* CurrentOrNull();

    void Update(World& world, float deltaTime, UpdatePhase phase);

    /// Updates every active virtual camera of the brain's world, then the brain (CameraBrain::
    /// ManualUpdate comes here).
    void UpdateManually(CameraBrain& brain, float deltaTime);

    /// Starts a shake now (on the rig's clock), its amplitude scaled by ShakeScale().
    void AddImpulse(ImpulseEvent impulse);
    /// The player's camera shake for every rig, 0 (none) .. 1 (as sent); outside values are
    /// clamped. A shake under way keeps the scale it started with. Main thread only.
    static void SetShakeScale(float scale);
    static float ShakeScale();
    /// Sum of the shakes reaching a listener at `position`, turned `rotation`, for `channelMask`
    /// at this moment: a world displacement and a turn in Euler degrees about the listener's own
    /// axes. False (both zero) when none reaches it.
    bool ImpulseAt(const math::Vector3& position, const math::Quaternion& rotation, int channelMask,
                   math::Vector3& displacement, math::Vector3& turnDegrees) const;
    size_t ActiveImpulseCount() const { return m_impulses.size(); }

    /// Seconds of scaled time the rig's clock has run (the sum of the LateUpdate times).
    double Time() const { return m_time; }
    /// The deltaTime of the last LateUpdate, seconds.
    float LastFrameDelta() const { return m_lastFrameDelta; }

private:
    std::vector<ImpulseEvent> m_impulses;
    CameraRigSystem* m_previous = nullptr;
    double m_time = 0.0;
    float m_lastFrameDelta = 0.0f;
    uint32_t m_impulseCount = 0;
};

/// Registers the module's component types and enums for scene files.
void RegisterRigTypes();

} // namespace engine::rig
