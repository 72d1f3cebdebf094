/*
 * Pushes a body back with a force once it has left the trigger volumes on a chosen layer. Trigger
 * callbacks keep `outsideVolume` and the last known contact up to date, and the physics step reads
 * them to aim and size the force. The step also records the body's position, which the exit
 * callback needs to work out the direction of leaving.
 */
#include "game/player/ForceToAcessibleVolume.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace math = engine::math;

void ForceToAcessibleVolume::Bind(engine::TypeBuilder<ForceToAcessibleVolume>& t) {
    t.Field("maxForce", &ForceToAcessibleVolume::maxForce)
        .Field("distanceExponent", &ForceToAcessibleVolume::distanceExponent)
        .Field("accesibleVolumeLayer", &ForceToAcessibleVolume::accesibleVolumeLayer)
        .Field("lastContactNormal", &ForceToAcessibleVolume::lastContactNormal)
        .Field("lastContanctPosition", &ForceToAcessibleVolume::lastContanctPosition)
        .Field("previousPosition", &ForceToAcessibleVolume::previousPosition)
        .Field("outsideVolume", &ForceToAcessibleVolume::outsideVolume);
}

math::Vector3 ForceToAcessibleVolume::SimulatedPosition() const {
    const engine::Rigidbody* rb = rigidbody.Get();
    return rb ? rb->Position() : GetTransform().Position();
}

bool ForceToAcessibleVolume::InsideAnotherVolume(const engine::Collider* left) {
    // Shifting a 32-bit value by a negative amount or by 32 and more is undefined, so such layers
    // count as no volume.
    if (accesibleVolumeLayer < 0 || accesibleVolumeLayer >= 32)
        return false;
    engine::physics::OverlapSphere(SimulatedPosition(), 0.01f, 1u << accesibleVolumeLayer,
                                   engine::physics::QueryTriggerInteraction::Collide, m_volumes);
    // The query may still report the collider being left, so that one is skipped.
    for (engine::Collider* volume : m_volumes)
        if (volume != left)
            return true;
    return false;
}

void ForceToAcessibleVolume::OnFirstFrame() {
    rigidbody = GetComponent<engine::Rigidbody>();
    lastContanctPosition = SimulatedPosition();
    previousPosition = lastContanctPosition;
}

void ForceToAcessibleVolume::OnTriggerExit(engine::Collider& other) {
    if (other.GetGameObject().Layer() != accesibleVolumeLayer)
        return;
    // Still inside another volume (they overlap, or the body was put straight into one): not out.
    // Waiting for that volume's next stay call would leave one step pulling toward a stale point.
    if (InsideAnotherVolume(&other)) {
        lastContanctPosition = SimulatedPosition();
        outsideVolume = false;
        return;
    }
    outsideVolume = true;
    // The direction of travel since the last recorded step stands in for a surface normal until a
    // raycast supplies a real one.
    lastContactNormal = math::Normalized(SimulatedPosition() - previousPosition);
}

void ForceToAcessibleVolume::OnTriggerStay(engine::Collider& other) {
    if (other.GetGameObject().Layer() != accesibleVolumeLayer || !outsideVolume)
        return;
    lastContanctPosition = SimulatedPosition();
    outsideVolume = false;
}

void ForceToAcessibleVolume::OnPhysicsStep() {
    const math::Vector3 position = SimulatedPosition();
    if (outsideVolume) {
        float d = math::Distance(position, lastContanctPosition);
        // Refine the target: the boundary point straight back along the way out.
        const uint32_t mask =
            accesibleVolumeLayer >= 0 && accesibleVolumeLayer < 32 ? 1u << accesibleVolumeLayer : 0u;
        // The ray is only as long as the distance to the old target. On a miss, that older point
        // stays the target.
        if (auto hit = engine::physics::Raycast(position, -lastContactNormal, d, mask)) {
            lastContanctPosition = hit->point;
            lastContactNormal = hit->normal;
            d = math::Distance(position, hit->point);
        }
        // With an exponent of 2, a distance of 3 gives 9, cut to `maxForce` if that is lower. A
        // negative `maxForce` counts as 0, which keeps the clamp bounds in order.
        const float strength = std::clamp(std::pow(d, distanceExponent), 0.0f, std::max(maxForce, 0.0f));
        if (engine::Rigidbody* rb = rigidbody.Get())
            rb->AddForce(-math::Normalized(position - lastContanctPosition) * strength,
                         engine::ForceMode::Force);
    }
    // Stored last and on every step, inside or out, so that an exit has a recent position to
    // compare with.
    previousPosition = position;
}
