/*
 * Checks the orbiting camera: input turns a horizontal axis into a heading and a vertical axis
 * into a place on three rings around the target, and obstacles then move the result. Tests feed
 * the shared touch controls or write the axis fields directly, step frames of 0.1 s, and compare
 * axis values and the shown position. The target stands at the origin, so a shown position is also
 * the offset from the target.
 */
#include "RigTestWorld.h"
#include "engine/physics/Physics.h"
#include "engine/rig/FreeLookCamera.h"

using namespace rigtest;

namespace {

// Adds a free look camera and its target to the rig world, with settings that make each frame's
// result exact.
class FreeLook : public RigWorld {
protected:
    rig::FreeLookCamera* orbit = nullptr;
    engine::Transform* target = nullptr;

    void SetUp() override {
        // Must run first: it creates the brain that shows this camera and the controls that its
        // axes poll.
        RigWorld::SetUp();
        target = &Target("Dragon", Vector3(0, 0, 0));
        auto& go = world.CreateGameObject("FreeLook");
        orbit = go.AddComponent<rig::FreeLookCamera>();
        orbit->follow = target;
        // Each pair is height and radius, from the top ring to the bottom one. The middle ring
        // gives (0, 2, -5) at heading zero.
        orbit->orbits = {{{6.0f, 2.0f}, {2.0f, 5.0f}, {0.0f, 3.0f}}};
        orbit->m_XAxis.MaxSpeed = 90.0f;
        // Without ramps the speed is input times MaxSpeed from the first frame, so turned angles
        // can be worked out directly.
        orbit->m_XAxis.AccelTime = 0.0f;
        orbit->m_XAxis.DecelTime = 0.0f;
        // Aim damping would let the view lag behind the target and spoil the screen position
        // check.
        orbit->composer.horizontalDamping = 0.0f;
        orbit->composer.verticalDamping = 0.0f;
    }
};

TEST_F(FreeLook, HorizontalAxisTurnsAtInputTimesMaxSpeed) {
    Frame();
    EXPECT_FLOAT_EQ(orbit->m_XAxis.Value, 0.0f);
    ExpectNear(Shown(), Vector3(0, 2, -5), 1e-3f); // middle ring, behind the target

    controls.SetAxis("Mouse X", 0.5f);
    Frames(10); // 1 s at 45 degrees per second
    EXPECT_NEAR(orbit->m_XAxis.Value, 45.0f, 1e-3f);
    EXPECT_FLOAT_EQ(orbit->m_XAxis.InputAxisValue, 0.5f);
    // The offset of the middle ring, turned by the same 45 degrees about the vertical axis.
    const Vector3 expected = engine::math::Euler(0, 45, 0) * Vector3(0, 2, -5);
    ExpectNear(Shown(), expected, 1e-3f);
    // 640 is the middle of the 1280 pixel wide test screen.
    EXPECT_NEAR(camera->WorldToScreenPoint(target->Position()).x, 640.0f, 0.5f)
        << "it keeps looking at the target";
}

TEST_F(FreeLook, AccelerationAndDecelerationRampTheSpeed) {
    orbit->m_XAxis.AccelTime = 0.5f;
    orbit->m_XAxis.DecelTime = 0.2f;
    Frame();
    controls.SetAxis("Mouse X", 1.0f);
    Frame();
    EXPECT_NEAR(orbit->m_XAxis.Speed(), 18.0f, 1e-3f); // a fifth of the way to 90 in 0.1 s
    // Five frames make 0.5 s, the full AccelTime.
    Frames(4);
    EXPECT_NEAR(orbit->m_XAxis.Speed(), 90.0f, 1e-3f);
    controls.SetAxis("Mouse X", 0.0f);
    Frame();
    // Slowing from 90 takes 0.2 s, so one frame of 0.1 s halves the speed. The next frame reaches
    // zero, and the one after shows that it stays there.
    EXPECT_NEAR(orbit->m_XAxis.Speed(), 45.0f, 1e-3f);
    Frames(2);
    EXPECT_FLOAT_EQ(orbit->m_XAxis.Speed(), 0.0f);
}

TEST_F(FreeLook, ClearedAxisNameStopsPollingAndTakesTheFedValue) {
    Frame();
    controls.SetAxis("Mouse X", 1.0f);
    Frames(2);
    const float turned = orbit->m_XAxis.Value;
    EXPECT_GT(turned, 0.0f);

    orbit->m_XAxis.InputAxisName.clear();
    orbit->m_YAxis.InputAxisName.clear();
    Frames(5);
    EXPECT_FLOAT_EQ(orbit->m_XAxis.Value, turned) << "the held stick no longer turns it";
    // The last polled value of 1 must not linger, or the axis would go on turning by itself.
    EXPECT_FLOAT_EQ(orbit->m_XAxis.InputAxisValue, 0.0f);

    orbit->m_XAxis.InputAxisValue = -1.0f; // fed by the game instead
    Frame();
    // One frame at -90 degrees per second is -9 degrees.
    EXPECT_NEAR(orbit->m_XAxis.Value, turned - 9.0f, 1e-3f);

    // The stick is still held at 1, so polling replaces the fed -1 and turns the axis 9 degrees
    // back.
    orbit->m_XAxis.InputAxisName = "Mouse X";
    Frame();
    EXPECT_NEAR(orbit->m_XAxis.Value, turned, 1e-3f);
}

TEST_F(FreeLook, VerticalAxisRidesTheRingsAndStopsAtTheEnds) {
    orbit->m_YAxis.AccelTime = 0.0f;
    controls.SetAxis("Mouse Y", 1.0f); // 2 per second
    Frames(2);
    // The axis starts at 0.5, the middle ring, and gains 2 * 0.2 = 0.4.
    EXPECT_NEAR(orbit->m_YAxis.Value, 0.9f, 1e-4f);
    // From 0.5 to 1 is the upper half, and 0.9 lies 80% along it: height 2 + 0.8 * 4 = 5.2, radius
    // 5 - 0.8 * 3 = 2.6.
    ExpectNear(orbit->OrbitOffset(), Vector3(0, 5.2f, -2.6f), 1e-3f); // 80% from middle to top
    // Would add another 1.0; the vertical axis stops at 1 instead of wrapping.
    Frames(5);
    EXPECT_FLOAT_EQ(orbit->m_YAxis.Value, 1.0f);
    ExpectNear(Shown(), Vector3(0, 6, -2), 1e-3f);

    controls.SetAxis("Mouse Y", -1.0f);
    Frames(10);
    EXPECT_FLOAT_EQ(orbit->m_YAxis.Value, 0.0f);
    ExpectNear(Shown(), Vector3(0, 0, -3), 1e-3f);
}

TEST_F(FreeLook, HeadingWrapsRoundAndRecentersBehindTheTarget) {
    orbit->m_XAxis.Value = 170.0f;
    controls.SetAxis("Mouse X", 1.0f);
    Frames(2);
    // 170 + 18 = 188, which wraps to 188 - 360 = -172.
    EXPECT_NEAR(orbit->m_XAxis.Value, -172.0f, 1e-3f);

    target->SetRotation(engine::math::Euler(0, 60, 0));
    orbit->m_XAxis.RecenterEnabled = true;
    orbit->m_XAxis.RecenterWaitTime = 0.5f;
    orbit->m_XAxis.RecenterTime = 1.0f;
    controls.SetAxis("Mouse X", 0.0f);
    // 0.4 s without input is still short of the 0.5 s wait.
    Frames(4);
    EXPECT_NEAR(orbit->m_XAxis.Value, -172.0f, 1e-3f) << "waits before recentering";
    // Four more seconds cover the rest of the wait and the recentering, ending at the target's own
    // heading of 60.
    Frames(40);
    EXPECT_NEAR(orbit->m_XAxis.Value, 60.0f, 0.1f);
}

TEST_F(FreeLook, SphereOrbitKeepsItsRadius) {
    orbit->orbitStyle = rig::OrbitStyle::Sphere;
    orbit->sphereRadius = 5.0f;
    orbit->minHeight = -1.0f;
    orbit->maxHeight = 4.0f;
    for (float y : {0.0f, 0.5f, 1.0f}) {
        orbit->m_YAxis.Value = y;
        Frame();
        // Height runs from -1 to 4 and the horizontal distance makes up the rest: at height 4 it
        // is 3, since 3 * 3 + 4 * 4 = 25.
        EXPECT_NEAR(engine::math::Magnitude(Shown()), 5.0f, 1e-3f);
        EXPECT_NEAR(Shown().y, engine::math::Lerp(-1.0f, 4.0f, y), 1e-3f);
    }
}

// A wall on a solid layer between the target and the camera pulls the camera in front of it at
// once; once the wall is gone the camera eases back out. Water (a trigger volume) keeps the camera
// above its top; a wall on another layer is looked through.
TEST_F(FreeLook, ObstructionPullsInAtOnceEasesOutAndKeepsAboveWater) {
    engine::physics::PhysicsWorld physics;
    constexpr int k_Solid = 8, k_Water = 4, k_Other = 11;
    auto block = [&](const char* name, int layer, const Vector3& at, const Vector3& size, bool trigger) {
        auto& go = world.CreateGameObject(name);
        go.SetLayer(layer);
        go.GetTransform().SetPosition(at);
        auto* box = go.AddComponent<engine::BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return &go;
    };
    // Masks hold one bit per layer. k_Other is in neither mask, which is why the glass is ignored.
    orbit->obstruction.collideAgainst = engine::physics::LayerMask(1u << k_Solid);
    orbit->obstruction.waterLayers = engine::physics::LayerMask(1u << k_Water);
    orbit->obstruction.cameraRadius = 0.4f;
    orbit->obstruction.easeOutTime = 1.0f;
    Frame();
    ExpectNear(Shown(), Vector3(0, 2, -5), 1e-3f); // nothing in the way

    engine::GameObject* wall = block("Wall", k_Solid, {0, 0, -2.5f}, {10, 10, 0.2f}, false);
    // Nearer to the target than the wall, so if it counted the camera would stop well short of z =
    // -2.
    engine::GameObject* glass = block("Glass", k_Other, {0, 0, -1.5f}, {10, 10, 0.2f}, false);
    Frame();
    // The wall's near face is at -2.5 + 0.1 = -2.4, and the radius of 0.4 brings the camera to
    // -2.0.
    EXPECT_NEAR(Shown().z, -2.0f, 0.05f) << "in front of the wall, its radius off the face";
    EXPECT_NEAR(Shown().y / Shown().z, 2.0f / -5.0f, 1e-3f) << "on the line to the target";

    wall->SetActive(false);
    Frame();
    EXPECT_GT(Shown().z, -4.0f) << "no jump back out";
    EXPECT_LT(Shown().z, -2.2f) << "but on its way";
    // Two seconds, twice the ease-out time.
    Frames(20);
    ExpectNear(Shown(), Vector3(0, 2, -5), 0.01f);
    glass->SetActive(false);

    block("Lake", k_Water, {0, -6, 0}, {40, 10, 40}, true); // its top at y = -1
    // Drops the bottom ring to y = -4, well under the water's top, and the axis value of 0 selects
    // that ring.
    orbit->orbits[2] = {-4.0f, 3.0f};
    orbit->m_YAxis.Value = 0.0f;
    Frames(3);
    // The margin is the camera radius of 0.4 less 0.05 of tolerance.
    EXPECT_GT(Shown().y, -1.0f + 0.35f) << "above the water, not under it";
}

} // namespace
