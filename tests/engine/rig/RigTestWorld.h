/*
 * Shared fixture for the rig tests: it builds a world with a brain on a real camera and steps it
 * by hand with a chosen time step. Tests place cameras and targets, call Frame or Frames, then
 * read the result through Shown. Nothing moves between those calls, so results don't depend on the
 * clock.
 */
#pragma once

#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/TouchControls.h"
#include "engine/render/Camera.h"
#include "engine/rig/CameraBrain.h"
#include "engine/rig/CameraRigSystem.h"
#include "engine/rig/VirtualCamera.h"

#include <gtest/gtest.h>
#include <string>

namespace rigtest {

using engine::math::Vector3;
namespace rig = engine::rig;

/// A world with a rig, touch controls and a brain on a real camera, stepped frame by frame in
/// the runtime's order.
class RigWorld : public ::testing::Test {
protected:
    engine::World world;
    rig::CameraRigSystem system;
    engine::input::TouchControls controls;
    rig::CameraBrain* brain = nullptr;
    engine::render::Camera* camera = nullptr;

    void SetUp() override {
        // A fixed screen size keeps expected pixel positions the same on each machine.
        engine::Screen::Set(1280, 720, 96.0f);
        engine::input::TouchControls::SetCurrent(&controls);
        auto& go = world.CreateGameObject("Main Camera");
        camera = go.AddComponent<engine::render::Camera>();
        brain = go.AddComponent<rig::CameraBrain>();
        // With a cut a switch is complete in one frame; tests of blending set their own default.
        brain->defaultBlend = {rig::BlendStyle::Cut, 0.0f, {}};
    }
    // Runs before the members are destroyed, so the global pointer never outlives controls.
    void TearDown() override { engine::input::TouchControls::SetCurrent(nullptr); }

    /// One frame: per-frame calls, then the rig's late update (no physics steps).
    void Frame(float dt = 0.1f) {
        world.RunFirstFrames();
        world.RunFrame();
        world.RunAfterAnimation();
        system.Update(world, dt, rig::UpdatePhase::LateUpdate);
        // Comes last, so an object destroyed during a frame still exists while the rig updates.
        world.FlushDestroyed();
    }
    void Frames(int count, float dt = 0.1f) {
        for (int i = 0; i < count; ++i)
            Frame(dt);
    }

    /// A still camera standing where it is put: no body, no aim.
    rig::VirtualCamera* AddCamera(const std::string& name, const Vector3& position, int priority,
                                  float fieldOfView = 60.0f) {
        auto& go = world.CreateGameObject(name);
        go.GetTransform().SetPosition(position);
        auto* vc = go.AddComponent<rig::VirtualCamera>();
        // Without body and aim the camera keeps its transform, which makes the shown position
        // exactly the one passed in.
        vc->body = rig::BodyMode::DoNothing;
        vc->aim = rig::AimMode::DoNothing;
        vc->priority = priority;
        vc->lens.fieldOfView = fieldOfView;
        return vc;
    }
    engine::Transform& Target(const std::string& name, const Vector3& position) {
        auto& t = world.CreateGameObject(name).GetTransform();
        t.SetPosition(position);
        return t;
    }
    // Reads the real camera's transform, since brain and camera share one object. It includes any
    // shake, which the brain's state leaves out.
    Vector3 Shown() const { return brain->GetTransform().Position(); }
};

// Compares each axis separately, so a failure names the axis that is off.
inline void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace rigtest
