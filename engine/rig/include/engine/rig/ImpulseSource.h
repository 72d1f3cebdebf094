#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/reflect/TypeBuilder.h"

namespace engine::rig {

using math::Vector3;

/// Sends camera shakes from where it stands. Every brain within `impactRadius` (fading out over
/// `dissipationDistance` beyond it) whose channel mask shares a bit with `channelMask` shakes:
/// its view is displaced along the impulse's velocity (with some sideways noise) and turned a
/// little, scaled by an envelope that rises over `attackTime`, holds for `sustainTime` and dies
/// away to exactly zero over `decayTime`. Shakes run on scaled time and outlive their source.
class ImpulseSource : public Behaviour {
public:
    Vector3 defaultVelocity{0.0f, -1.0f, 0.0f}; ///< direction and strength of GenerateImpulse(), world units
    float amplitudeGain = 1.0f;                 ///< scales every displacement
    float frequency = 12.0f;                    ///< oscillations per second of the main component
    float rotationGain = 2.0f;                  ///< degrees the view turns per world unit of displacement
    float attackTime = 0.0f;                    ///< seconds
    float sustainTime = 0.2f;                   ///< seconds
    float decayTime = 0.7f;                     ///< seconds
    float impactRadius = 100.0f;                ///< full strength within this distance, world units
    float dissipationDistance = 100.0f; ///< beyond the radius the strength fades to 0 over this distance
    int channelMask = 1;

    /// One shake with `defaultVelocity` from this object's position.
    void GenerateImpulse();
    void GenerateImpulse(const Vector3& velocity);
    void GenerateImpulseAt(const Vector3& position, const Vector3& velocity);
    /// `defaultVelocity` scaled by `force`.
    void GenerateImpulseWithForce(float force);

    /// attack + sustain + decay, seconds.
    float Duration() const;

    static void Bind(TypeBuilder<ImpulseSource>& t);
};

} // namespace engine::rig
