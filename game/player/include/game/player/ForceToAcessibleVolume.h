#pragma once

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/physics/LayerMask.h"
#include "engine/reflect/TypeBuilder.h"

namespace engine {
class Rigidbody;
}

/// Keeps the rigid body of its object inside the playable space, the trigger volumes on layer
/// `accesibleVolumeLayer`. Inside it only remembers where the body is; once the body has left, it
/// pulls it back toward the last boundary point each physics step with a continuous force of
/// distance^distanceExponent, capped at maxForce. Leaving one volume while inside another (they
/// overlap, or the body was put straight from one into the other) is not leaving the space.
class ForceToAcessibleVolume : public engine::Behaviour {
public:
    float maxForce = 0.0f;                            ///< newtons; 0 disables the pull
    float distanceExponent = 0.0f;                    ///< 1: proportional to the distance; 0: a constant 1
    engine::physics::Layer accesibleVolumeLayer;      ///< layer of the accessible-volume triggers
    engine::math::Vector3 lastContactNormal{0.0f};    ///< direction of leaving, later the boundary normal
    engine::math::Vector3 lastContanctPosition{0.0f}; ///< last point known to be on the volume
    engine::math::Vector3 previousPosition{0.0f};     ///< position at the previous physics step
    bool outsideVolume = false;
    engine::Ref<engine::Rigidbody> rigidbody;

    static void Bind(engine::TypeBuilder<ForceToAcessibleVolume>& t);

    void OnTriggerExit(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;

protected:
    void OnFirstFrame() override;
    void OnPhysicsStep() override;

private:
    /// The body's position lies in an accessible volume other than `left`.
    bool InsideAnotherVolume(const engine::Collider* left);
    /// Where the simulation has the body: what its triggers and steps are about, whether or not
    /// the body is drawn between steps.
    engine::math::Vector3 SimulatedPosition() const;

    std::vector<engine::Collider*> m_volumes; ///< scratch of InsideAnotherVolume, kept for its storage
};
