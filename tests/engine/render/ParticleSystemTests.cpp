/*
 * Runs particle systems frame by frame at a fixed 0.01 s step and checks counts, motion and
 * appearance at known times. Frames advances the clock and then the world, so a test can work out
 * from the frame count how old a particle is. The fixture switches steady emission off, which
 * leaves bursts, Emit calls or a rate set by the test as the sources of particles.
 */
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Clock.h"

#include <gtest/gtest.h>

using namespace engine::render;
using engine::math::Color;
using engine::math::Vector3;

namespace {

/// A world with no window: frames run the per-frame calls with a fixed frame time.
class HeadlessParticles : public ::testing::Test {
protected:
    engine::Clock clock;
    engine::World world;
    ParticleSystem* ps = nullptr;

    void SetUp() override {
        ps = world.CreateGameObject("Sparks").AddComponent<ParticleSystem>();
        ps->emissionRate = 0.0f;
        ps->startLifetime = 1.0f;
    }
    // The clock must move first, as the world's calls work with the time of the frame just begun.
    // First-frame work runs before the regular frame.
    void Frames(int count, float dt = 0.01f) {
        for (int i = 0; i < count; ++i) {
            clock.BeginFrame(dt);
            world.RunFirstFrames();
            world.RunFrame();
        }
    }
};

TEST_F(HeadlessParticles, PlaysOnAwakeAndEmitsAtItsRateInTheFrame) {
    EXPECT_TRUE(ps->IsPlaying());
    ps->emissionRate = 20.0f;
    Frames(50);
    // 50 frames are 0.5 s, and 20 per second makes 10. The margin of one allows for rounding in
    // the accumulated time.
    EXPECT_NEAR(ps->ParticleCount(), 10, 1);
}

TEST_F(HeadlessParticles, BurstsFireOncePerCycleAndLoopingRestartsThem) {
    ps->duration = 1.0f;
    ps->startLifetime = 0.3f;
    ps->bursts = {{0.0f, 5}, {0.5f, 3}};
    Frames(1);
    EXPECT_EQ(ps->ParticleCount(), 5);
    // At 0.21 s the first burst is younger than its 0.3 s lifetime and must not have fired again.
    Frames(20);
    EXPECT_EQ(ps->ParticleCount(), 5);
    Frames(40); // past 0.5 s; the first burst has died
    EXPECT_EQ(ps->ParticleCount(), 3);
    // At 1.06 s the second burst has died, at about 0.8 s, and the new cycle has fired its five
    // again.
    Frames(45); // into the second cycle
    EXPECT_EQ(ps->ParticleCount(), 5);
    EXPECT_TRUE(ps->IsPlaying());
}

TEST_F(HeadlessParticles, NonLoopingStopsAfterItsDurationAndDiesOut) {
    ps->looping = false;
    ps->duration = 0.5f;
    ps->emissionRate = 10.0f;
    // At 0.6 s emission has ended, but particles live for 1 s, so those already emitted remain.
    // The last are gone by about 1.5 s, before the next check at 1.6 s.
    Frames(60);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_TRUE(ps->IsAlive());
    const int left = ps->ParticleCount();
    EXPECT_GT(left, 0);
    Frames(100);
    EXPECT_EQ(ps->ParticleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(HeadlessParticles, StopKeepsTheLivingUnlessCleared) {
    ps->Emit(4);
    ps->Stop();
    Frames(10);
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_EQ(ps->ParticleCount(), 4);
    ps->Stop(true);
    EXPECT_EQ(ps->ParticleCount(), 0);
    ps->Play();
    EXPECT_TRUE(ps->IsPlaying());
}

TEST_F(HeadlessParticles, GravityPullsAndSpeedCarriesFromTheEmitter) {
    ps->GetTransform().SetPosition(Vector3(0, 10, 0));
    ps->startSpeed = 0.0f;
    ps->gravityModifier = 1.0f;
    ps->startLifetime = 5.0f;
    ps->Emit(1);
    Frames(100);
    ASSERT_EQ(ps->ParticleCount(), 1);
    // Half g t squared over one second, give or take the step's integration error.
    EXPECT_NEAR(ps->WorldPositionOf(ps->Particles()[0]).y, 10.0f - 0.5f * 9.81f, 0.1f);

    // Removes the falling particle so that index 0 below is the newly emitted one.
    ps->Clear();
    ps->gravityModifier = 0.0f;
    ps->startSpeed = 2.0f;
    // A zero angle closes the cone to the forward direction, so the whole speed goes along +X: 2
    // units per second for 1 s.
    ps->shapeAngle = 0.0f;
    ps->GetTransform().SetEulerAngles(Vector3(0, 90, 0)); // emits along +X
    ps->Emit(1);
    Frames(100);
    EXPECT_NEAR(ps->Particles()[0].position.x, 2.0f, 1e-3f);
    EXPECT_NEAR(ps->Particles()[0].position.y, 10.0f, 1e-3f);
}

TEST_F(HeadlessParticles, ColourAndSizeFollowTheirCurvesOverLife) {
    ps->startColor = Color::k_Red;
    ps->colorOverLifetime.keys = {{0.0f, Color::k_White}, {1.0f, Color{1, 1, 1, 0}}};
    ps->startSize = 2.0f;
    ps->sizeOverLifetime.keys = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    ps->Emit(1);
    // Half of the 1 s lifetime: the alpha has fallen to 0.5, and the size is 2 * 0.5 = 1.
    Frames(50);
    const Particle& p = ps->Particles()[0];
    EXPECT_NEAR(ps->ColorOf(p).a, 0.5f, 1e-3f);
    EXPECT_EQ(ps->ColorOf(p).g, 0.0f);
    EXPECT_NEAR(ps->SizeOf(p), 1.0f, 1e-3f);
}

TEST_F(HeadlessParticles, CapAndSeedBoundWhatIsEmitted) {
    ps->maxParticles = 7;
    ps->Emit(20);
    EXPECT_EQ(ps->ParticleCount(), 7);

    auto* one = world.CreateGameObject("One").AddComponent<ParticleSystem>();
    auto* two = world.CreateGameObject("Two").AddComponent<ParticleSystem>();
    for (ParticleSystem* s : {one, two}) {
        s->shape = ParticleShape::Sphere;
        // The seed has to be set before Emit, which makes the random draws. The sphere shape gives
        // varied directions, so equal velocities mean equal draws.
        s->randomSeed = 42;
        s->Emit(3);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(one->Particles()[i].velocity, two->Particles()[i].velocity) << "same seed, same draws";
    EXPECT_NE(one->Particles()[0].velocity, one->Particles()[1].velocity);
}

} // namespace
