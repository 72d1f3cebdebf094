/*
 * Sends camera shakes to the running camera rig. The short forms fill in a position or velocity
 * and all end in one method, which packs the source's settings into an event and hands it over.
 * The source keeps no record of the shakes it has sent.
 */
#include "engine/rig/ImpulseSource.h"

#include "engine/core/Transform.h"
#include "engine/io/Log.h"
#include "engine/rig/CameraRigSystem.h"

namespace engine::rig {

void ImpulseSource::GenerateImpulse() {
    GenerateImpulseAt(GetTransform().Position(), defaultVelocity);
}

void ImpulseSource::GenerateImpulse(const Vector3& velocity) {
    GenerateImpulseAt(GetTransform().Position(), velocity);
}

// Scales the default velocity, so a negative force reverses the shake's direction.
void ImpulseSource::GenerateImpulseWithForce(float force) {
    GenerateImpulseAt(GetTransform().Position(), defaultVelocity * force);
}

void ImpulseSource::GenerateImpulseAt(const Vector3& position, const Vector3& velocity) {
    // The rig is looked up on each call, so none needs to exist before the first shake. Without
    // one, the impulse is logged and dropped, not queued.
    CameraRigSystem* rig = CameraRigSystem::CurrentOrNull();
    if (!rig) {
        io::LogError("ImpulseSource on '" + GetGameObject().GetName() +
                     "': no camera rig is running; the shake is lost");
        return;
    }
    ImpulseEvent e;
    e.origin = position;
    e.velocity = velocity;
    e.amplitudeGain = amplitudeGain;
    e.frequency = frequency;
    e.rotationGain = rotationGain;
    // Negative times and distances count as zero; gains, frequency and mask pass through
    // unchanged.
    e.attackTime = std::max(attackTime, 0.0f);
    e.sustainTime = std::max(sustainTime, 0.0f);
    e.decayTime = std::max(decayTime, 0.0f);
    e.impactRadius = std::max(impactRadius, 0.0f);
    e.dissipationDistance = std::max(dissipationDistance, 0.0f);
    e.channelMask = channelMask;
    rig->AddImpulse(e);
}

// Clamps each phase exactly as the event does, so both agree: 0.1, -1 and 0.7 give 0.8.
float ImpulseSource::Duration() const {
    return std::max(attackTime, 0.0f) + std::max(sustainTime, 0.0f) + std::max(decayTime, 0.0f);
}

void ImpulseSource::Bind(TypeBuilder<ImpulseSource>& t) {
    // GenerateImpulse is overloaded; NoArg picks the form without a velocity.
    t.Field("defaultVelocity", &ImpulseSource::defaultVelocity)
        .Field("amplitudeGain", &ImpulseSource::amplitudeGain)
        .Field("frequency", &ImpulseSource::frequency)
        .Field("rotationGain", &ImpulseSource::rotationGain)
        .Field("attackTime", &ImpulseSource::attackTime)
        .Field("sustainTime", &ImpulseSource::sustainTime)
        .Field("decayTime", &ImpulseSource::decayTime)
        .Field("impactRadius", &ImpulseSource::impactRadius)
        .Field("dissipationDistance", &ImpulseSource::dissipationDistance)
        .Field("channelMask", &ImpulseSource::channelMask)
        .Operation("GenerateImpulse", NoArg(&ImpulseSource::GenerateImpulse))
        .Operation("GenerateImpulseWithForce", &ImpulseSource::GenerateImpulseWithForce);
}

} // namespace engine::rig
