/*
 * Camera shake is tested from end to end: a source sends an impulse, the rig system carries it,
 * and the shown camera moves off the virtual camera's position. The virtual camera's own state
 * stays unshaken, so the distance between the two is the shake, and the fixture measures that
 * frame by frame. The player's shake scale is set through a static function and so outlives a
 * test; a test that changes it has to put it back to 1.
 */
#include "RigTestWorld.h"
#include "engine/io/Log.h"
#include "engine/rig/ImpulseSource.h"

using namespace rigtest;

namespace {

class Impulse : public RigWorld {
protected:
    rig::ImpulseSource* source = nullptr;
    rig::VirtualCamera* view = nullptr;

    void SetUp() override {
        RigWorld::SetUp();
        view = AddCamera("View", Vector3(0, 0, -10), 10);
        source = world.CreateGameObject("Shaker").AddComponent<rig::ImpulseSource>();
        // Full strength reaches 20 units from the source and fades out over the next 10, so
        // nothing arrives beyond 30.
        source->impactRadius = 20.0f;
        source->dissipationDistance = 10.0f;
        Frame();
    }
    // Largest distance of the shown camera from the unshaken view over `frames` frames.
    float LargestShake(int frames) {
        float largest = 0.0f;
        // The shake is sampled once per frame of 0.02 s, so the result is the largest sample, not
        // the true peak.
        for (int i = 0; i < frames; ++i) {
            Frame(0.02f);
            largest = std::max(largest, engine::math::Distance(Shown(), view->State().position));
        }
        return largest;
    }
};

TEST_F(Impulse, ShakesTheViewAndDiesAwayToNothing) {
    source->GenerateImpulse(Vector3(0, -0.5f, 0));
    EXPECT_EQ(system.ActiveImpulseCount(), 1u);
    // The cast rounds down and the extra frame makes up for it: 0.51 s would give 25 + 1 = 26
    // frames, or 0.52 s.
    const float shake = LargestShake(static_cast<int>(source->Duration() / 0.02f) + 1);
    EXPECT_GT(shake, 0.2f);
    // The bound is one and a half times the impulse's length of 0.5, so 0.75.
    EXPECT_LT(shake, 0.5f * 1.5f);

    Frame(0.02f);
    EXPECT_EQ(system.ActiveImpulseCount(), 0u);
    // Positions are compared exactly, so even a tiny leftover of the shake fails here.
    EXPECT_EQ(Shown(), view->State().position);
    EXPECT_TRUE(engine::math::Approximately(brain->GetTransform().Rotation(), view->State().rotation));
    EXPECT_EQ(brain->CurrentState().position, view->State().position)
        << "the shake is never part of the state";
}

TEST_F(Impulse, ReachesOnlyListenersInRangeOnItsChannels) {
    struct Case {
        const char* what;
        Vector3 sourceAt;
        int listenerChannels;
        bool listening;
        bool shakes;
    };
    // Distances run from the camera at z = -10. A source at z = 5 is 15 away, inside the radius of
    // 20; z = 15 is 25 away, halfway through the fade; z = 25 is 35 away, past the limit of 30.
    // Mask -1 has every bit set, while 2 has one bit, which the source's default channel is
    // expected to miss.
    const Case cases[] = {
        {"within the radius", Vector3(0, 0, 5), -1, true, true},
        {"fading beyond it", Vector3(0, 0, 15), -1, true, true},
        {"past the fade", Vector3(0, 0, 25), -1, true, false},
        {"another channel", Vector3(0, 0, 5), 2, true, false},
        {"listener off", Vector3(0, 0, 5), -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source->GetTransform().SetPosition(c.sourceAt);
        brain->impulseChannelMask = c.listenerChannels;
        brain->impulseListener = c.listening;
        source->GenerateImpulse();
        EXPECT_EQ(LargestShake(20) > 1e-3f, c.shakes);
        Frames(60); // let it die away
    }
}

TEST(ImpulseWithoutRig, IsLostWithOneErrorLine) {
    engine::World world;
    auto* source = world.CreateGameObject("Shaker").AddComponent<rig::ImpulseSource>();
    // The capture starts after the source is built, so only errors logged by the call itself
    // count.
    engine::io::LogCapture log;
    source->GenerateImpulse();
    EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 1u);
}

} // namespace

TEST_F(Impulse, ThePlayersShakeScaleReducesOrZeroesEveryShakeSent) {
    struct Case {
        float scale;
        float ratio; ///< of the largest displacement at full scale
    };
    source->GenerateImpulse(Vector3(0, -0.5f, 0));
    const int frames = static_cast<int>(source->Duration() / 0.02f) + 1;
    const float full = LargestShake(frames);
    // Without a real shake at full scale, the ratios below would compare almost nothing with
    // almost nothing.
    ASSERT_GT(full, 0.2f);
    Frames(10);
    // Scales are held to the range 0 to 1: -1 acts as 0 and 2 acts as 1.
    for (const Case c : {Case{0.5f, 0.5f}, Case{0.0f, 0.0f}, Case{-1.0f, 0.0f}, Case{2.0f, 1.0f}}) {
        rig::CameraRigSystem::SetShakeScale(c.scale);
        source->GenerateImpulse(Vector3(0, -0.5f, 0));
        // A shake under way keeps its scale when the player changes it.
        rig::CameraRigSystem::SetShakeScale(1.0f);
        // Each shake has its own noise phase, so only the scale is compared, not the path.
        EXPECT_NEAR(LargestShake(frames), full * c.ratio, full * 0.15f) << "scale " << c.scale;
        Frames(10);
    }
    rig::CameraRigSystem::SetShakeScale(0.0f);
    source->GenerateImpulse(Vector3(0, -0.5f, 0));
    Vector3 displacement, turn;
    EXPECT_FALSE(system.ImpulseAt(Vector3(0, 0, -10), engine::math::k_Identity, -1, displacement, turn));
    EXPECT_EQ(displacement, Vector3(0.0f));
    // The static scale is restored, or later tests in the same process would see no shake.
    rig::CameraRigSystem::SetShakeScale(1.0f);
}
