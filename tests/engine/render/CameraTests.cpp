/*
 * Checks the camera's mapping between world and screen, the choice of the main camera, and the fog
 * curve. The projection tests share one camera with a tilted, off-origin pose, so a mix-up of axes
 * or a dropped translation shows. Screen points carry pixels in x and y and the distance along the
 * view direction in z. The remaining tests build their own world or environment.
 */
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace engine::render;
using engine::math::Vector2;
using engine::math::Vector3;

namespace {

constexpr glm::ivec2 k_Size{800, 600};

class CameraProjection : public ::testing::Test {
protected:
    engine::World world;
    // Owned by the world through its game object; valid only while that object lives.
    Camera* camera = nullptr;

    void SetUp() override {
        auto& go = world.CreateGameObject("Camera");
        go.GetTransform().SetPosition(Vector3(1, 2, 3));
        go.GetTransform().SetEulerAngles(Vector3(20, 30, 0));
        camera = go.AddComponent<Camera>();
    }
    engine::Transform& Eye() { return camera->GetTransform(); }
};

TEST_F(CameraProjection, PointStraightAheadLandsAtTheScreenCentreAtItsDistance) {
    const Vector3 p = Eye().Position() + Eye().Forward() * 10.0f;
    const Vector3 s = camera->WorldToScreenPoint(p, k_Size);
    EXPECT_NEAR(s.x, 400.0f, 1e-2f);
    EXPECT_NEAR(s.y, 300.0f, 1e-2f);
    EXPECT_NEAR(s.z, 10.0f, 1e-4f);
}

TEST_F(CameraProjection, OriginIsBottomLeftWithYUp) {
    const float d = 10.0f;
    // Half of the 60 degree vertical field of view that the test expects from a camera left at its
    // defaults.
    const float tanHalf = std::tan(30.0f * engine::math::k_Deg2Rad);
    const float aspect = 800.0f / 600.0f;
    const Vector3 ahead = Eye().Position() + Eye().Forward() * d;
    struct Case {
        Vector3 world;
        Vector2 screen;
    };
    // At d = 10 the view reaches 10 * 0.577 = 5.77 up and, times the aspect of 4/3, 7.70 to the
    // right. These offsets must therefore land exactly on the edges of the 800 by 600 screen.
    const Case cases[] = {
        {ahead + Eye().Up() * (d * tanHalf), Vector2(400, 600)},
        {ahead - Eye().Up() * (d * tanHalf), Vector2(400, 0)},
        {ahead + Eye().Right() * (d * tanHalf * aspect), Vector2(800, 300)},
        {ahead - Eye().Right() * (d * tanHalf * aspect) - Eye().Up() * (d * tanHalf), Vector2(0, 0)},
    };
    for (const Case& c : cases) {
        const Vector3 s = camera->WorldToScreenPoint(c.world, k_Size);
        EXPECT_NEAR(s.x, c.screen.x, 0.05f);
        EXPECT_NEAR(s.y, c.screen.y, 0.05f);
        // Depth is measured along the forward axis, not as the straight line to the point: the
        // corner case is about 13.9 away but still has z = 10.
        EXPECT_NEAR(s.z, d, 1e-3f);
    }
}

TEST_F(CameraProjection, PointsBehindHaveNegativeDistance) {
    const Vector3 s = camera->WorldToScreenPoint(Eye().Position() - Eye().Forward() * 4.0f, k_Size);
    EXPECT_NEAR(s.z, -4.0f, 1e-4f);
}

TEST_F(CameraProjection, ScreenRaysAndPointsInvertTheProjection) {
    for (bool ortho : {false, true}) {
        camera->orthographic = ortho;
        const Vector2 pixel(123, 456);
        const Vector3 point = camera->ScreenToWorldPoint(Vector3(pixel, 7.0f), k_Size);
        const Vector3 back = camera->WorldToScreenPoint(point, k_Size);
        EXPECT_NEAR(back.x, pixel.x, 0.01f) << "orthographic " << ortho;
        EXPECT_NEAR(back.y, pixel.y, 0.01f);
        EXPECT_NEAR(back.z, 7.0f, 1e-4f);

        const Ray ray = camera->ScreenPointToRay(pixel, k_Size);
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
        // The nearest point on the ray to `point`; if the two coincide, the ray passes through it.
        // The length along the ray is not compared with 7, since an oblique perspective ray is
        // longer than its depth.
        const Vector3 onRay = ray.origin + ray.direction * glm::dot(point - ray.origin, ray.direction);
        EXPECT_LT(glm::distance(onRay, point), 1e-3f);
        // Rays start on the near plane in both modes, not at the eye.
        EXPECT_NEAR(camera->WorldToScreenPoint(ray.origin, k_Size).z, camera->nearClipPlane, 1e-4f);
    }
}

TEST(CameraMain, TaggedCameraWinsElseHighestEnabledDepth) {
    engine::World world;
    EXPECT_EQ(Camera::Main(), nullptr);
    auto* low = world.CreateGameObject("Low").AddComponent<Camera>();
    auto* high = world.CreateGameObject("High").AddComponent<Camera>();
    low->depth = -1;
    high->depth = 5;
    EXPECT_EQ(Camera::Main(), high);
    low->GetGameObject().SetTag("MainCamera");
    // The tag outranks depth, -1 against 5, but only while the camera is enabled.
    EXPECT_EQ(Camera::Main(), low);
    low->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), high);
    EXPECT_EQ(Camera::AllEnabled(world), std::vector<Camera*>{high});
    low->SetEnabled(true);
    EXPECT_EQ(Camera::AllEnabled(world), (std::vector<Camera*>{low, high}));
    world.DestroyImmediate(high->GetGameObject());
    low->GetGameObject().SetTag("Untagged");
    // With no tagged camera left, the one remaining enabled camera is chosen despite its negative
    // depth.
    EXPECT_EQ(Camera::Main(), low);
}

TEST(Environment, FogFadesWithDistanceByMode) {
    Environment env;
    EXPECT_EQ(env.FogFactor(1e6f), 1.0f) << "no fog unless switched on";
    env.fog = true;
    env.fogStartDistance = 10;
    env.fogEndDistance = 30;
    EXPECT_EQ(env.FogFactor(5), 1.0f);
    // The factor is the share of the scene's own colour that remains: (30 - 20) / (30 - 10) = 0.5.
    // Nearer than the start it is held at 1, beyond the end at 0.
    EXPECT_NEAR(env.FogFactor(20), 0.5f, 1e-6f);
    EXPECT_EQ(env.FogFactor(40), 0.0f);
    env.fogMode = FogMode::Exponential;
    env.fogDensity = 0.1f;
    EXPECT_NEAR(env.FogFactor(10), std::exp(-1.0f), 1e-6f);
    env.fogMode = FogMode::ExponentialSquared;
    // The squared mode squares density times distance: (0.1 * 20)^2 = 4. The start and end
    // distances still set above play no part in either exponential mode.
    EXPECT_NEAR(env.FogFactor(20), std::exp(-4.0f), 1e-6f);
}

} // namespace
