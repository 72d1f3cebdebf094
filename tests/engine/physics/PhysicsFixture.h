#pragma once

#include "engine/core/World.h"
#include "engine/physics/Physics.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace test {

using engine::GameObject;
using engine::math::Vector3;

/// A world with a physics world beside it, stepped the way the runtime steps it: components'
/// physics-step calls, then the simulation, then the trigger calls; deferred destroys at the end
/// of each frame (one physics step per frame here).
class PhysicsTest : public ::testing::Test {
protected:
    engine::World world;
    engine::physics::PhysicsWorld physics;

    void StepFrames(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            world.RunFirstFrames();
            world.RunPhysicsStep();
            physics.Step(engine::physics::PhysicsWorld::k_FixedStep);
            physics.DispatchTriggers();
            world.RunFrame();
            world.FlushDestroyed();
        }
    }

    GameObject& Make(const std::string& name, const Vector3& position, int layer = 0) {
        GameObject& go = world.CreateGameObject(name);
        go.SetLayer(layer);
        go.GetTransform().SetPosition(position);
        return go;
    }
    engine::BoxCollider* Box(GameObject& go, const Vector3& size, bool trigger = false) {
        auto* box = go.AddComponent<engine::BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return box;
    }
    engine::SphereCollider* Sphere(GameObject& go, float radius, bool trigger = false) {
        auto* sphere = go.AddComponent<engine::SphereCollider>();
        sphere->SetRadius(radius);
        sphere->SetIsTrigger(trigger);
        return sphere;
    }
    engine::Rigidbody* Body(GameObject& go, float mass = 1.0f, bool gravity = true) {
        auto* rb = go.AddComponent<engine::Rigidbody>();
        rb->SetMass(mass);
        rb->SetUseGravity(gravity);
        return rb;
    }
    /// A static 20 x 1 x 20 slab whose top face is at y = 0.
    GameObject& Ground(int layer = 0) {
        GameObject& go = Make("Ground", {0.0f, -0.5f, 0.0f}, layer);
        Box(go, {20.0f, 1.0f, 20.0f});
        return go;
    }
};

} // namespace test
