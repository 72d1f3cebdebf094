/*
 * Pins down the scalar math helpers with worked values: angle differences, wrapping,
 * interpolation, stepping, tolerant comparison and damping. Tables of BinaryCase drive the
 * two-argument functions, and the other tests state their inputs inline. The damping tests run
 * frame by frame and pass the same velocity variable back in, because SmoothDamp keeps its state
 * there between calls.
 */
#include "MathTestSupport.h"

namespace engine::math {
namespace {

// The meaning of a and b depends on the table: start and end angle in degrees for DeltaAngle,
// value and length for Repeat and PingPong.
struct BinaryCase {
    float a;
    float b;
    float expected;
};

TEST(DeltaAngle, IsTheShortestSignedTurn) {
    // A turn beyond 180 degrees goes the other way: 0 to 190 becomes 190 - 360 = -170. An exact
    // half turn is reported as +180 whichever way it is written, as 90 to -90 shows.
    const BinaryCase cases[] = {
        {350, 10, 20},  {10, 350, -20}, {0, 180, 180}, {0, 190, -170}, {720, 10, 10},
        {-180, 180, 0}, {90, -90, 180}, {0, 0, 0},     {-10, 10, 20},
    };
    for (const BinaryCase& c : cases)
        EXPECT_NEAR(DeltaAngle(c.a, c.b), c.expected, 1e-4f) << c.a << " -> " << c.b;
}

TEST(RepeatAndPingPong, WrapAndBounce) {
    // Negative input wraps upwards, so -0.5 with length 3 gives 2.5, and a value equal to the
    // length gives 0. A zero length yields 0 where a plain modulo would yield NaN.
    const BinaryCase repeats[] = {
        {3.5f, 3, 0.5f}, {-0.5f, 3, 2.5f}, {6, 3, 0}, {0, 3, 0}, {-3, 3, 0}, {725, 360, 5}, {1, 0, 0},
    };
    for (const BinaryCase& c : repeats)
        EXPECT_NEAR(Repeat(c.a, c.b), c.expected, 1e-4f) << "Repeat(" << c.a << ", " << c.b << ")";

    // The pattern repeats after twice the length: with length 3, 4 comes back down to 2 and 7 is 1
    // again. Negative values mirror, so -1 gives 1.
    const BinaryCase bounces[] = {
        {0, 3, 0}, {1, 3, 1}, {3, 3, 3}, {4, 3, 2}, {6, 3, 0}, {7, 3, 1}, {-1, 3, 1}, {2, 0, 0},
    };
    for (const BinaryCase& c : bounces)
        EXPECT_NEAR(PingPong(c.a, c.b), c.expected, 1e-4f) << "PingPong(" << c.a << ", " << c.b << ")";
}

TEST(AngleInterpolation, GoesTheShortWayRound) {
    EXPECT_NEAR(LerpAngle(350, 10, 0.5f), 360.0f, 1e-4f); // not wrapped
    // The short turn from 10 to 350 is -20 degrees, and half of it leads to 10 - 10 = 0.
    EXPECT_NEAR(LerpAngle(10, 350, 0.5f), 0.0f, 1e-4f);
    // The factor is clamped to 1, so 2.0 ends at the target.
    EXPECT_NEAR(LerpAngle(0, 90, 2.0f), 90.0f, 1e-4f);

    EXPECT_NEAR(MoveTowardsAngle(350, 10, 5), 355.0f, 1e-4f);
    EXPECT_EQ(MoveTowardsAngle(350, 10, 30), 10.0f); // lands on the target as given
    EXPECT_NEAR(MoveTowardsAngle(10, 350, 5), 5.0f, 1e-4f);

    float velocity = 0.0f;
    float angle = 350.0f;
    // 120 frames are two seconds, ten times the smooth time, which leaves a negligible remainder.
    for (int frame = 0; frame < 120; ++frame)
        angle = SmoothDampAngle(angle, 10.0f, velocity, 0.2f, k_Infinity, 1.0f / 60.0f);
    EXPECT_NEAR(DeltaAngle(angle, 10.0f), 0.0f, 1e-2f);
    EXPECT_GT(angle, 350.0f); // went up through 360, not down through 180
}

TEST(ScalarMoveTowards, NeverOvershoots) {
    EXPECT_EQ(MoveTowards(0, 10, 3), 3.0f);
    EXPECT_EQ(MoveTowards(9, 10, 3), 10.0f);
    EXPECT_EQ(MoveTowards(10, 0, 4), 6.0f);
    EXPECT_EQ(MoveTowards(5, 5, 1), 5.0f);
    EXPECT_EQ(MoveTowards(0, 10, -2), -2.0f); // negative step backs away
}

TEST(Approximately, UsesARelativeTolerance) {
    // Floats just above 1 are about 1.2e-7 apart, so this sum rounds to the next float after 1.
    EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Approximately(1.0f, 1.00001f));
    // At a million the accepted gap grows with the values: 0.5 is a relative difference of 5e-7
    // and passes, while 2.0 is 2e-6 and fails.
    EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(Approximately(1e6f, 1e6f + 2.0f));
    EXPECT_TRUE(Approximately(0.0f, 0.0f));
    EXPECT_TRUE(Approximately(0.0f, -0.0f));
    EXPECT_FALSE(Approximately(0.0f, 1e-30f)); // near zero only exact-ish values match
    EXPECT_TRUE(Approximately(0.1f + 0.2f, 0.3f));
}

TEST(ScalarHelpers, ClampLerpAndFriends) {
    EXPECT_EQ(Sign(0.0f), 1.0f);
    EXPECT_EQ(Sign(-0.0f), 1.0f);
    EXPECT_EQ(Sign(-3.0f), -1.0f);
    EXPECT_EQ(Sign(2.0f), 1.0f);

    EXPECT_EQ(Clamp(5, 0, 3), 3);
    EXPECT_EQ(Clamp(-1, 0, 3), 0);
    const float x = 0.25f;
    EXPECT_EQ(Clamp(x, 0, 1), 0.25f); // int bounds take the value's type
    EXPECT_EQ(Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Clamp01(-0.5f), 0.0f);

    EXPECT_EQ(Lerp(2, 4, 0.5f), 3.0f);
    EXPECT_EQ(Lerp(2, 4, 2.0f), 4.0f);
    EXPECT_EQ(LerpUnclamped(2, 4, 2.0f), 6.0f);
    EXPECT_EQ(InverseLerp(2, 4, 3), 0.5f);
    EXPECT_EQ(InverseLerp(2, 4, 10), 1.0f);
    // Descending ends work as well: (3.5 - 4) / (2 - 4) = 0.25. Equal ends, tested next, give 0
    // instead of dividing by zero.
    EXPECT_EQ(InverseLerp(4, 2, 3.5f), 0.25f);
    EXPECT_EQ(InverseLerp(2, 2, 3), 0.0f);

    EXPECT_EQ(SmoothStep(10, 20, 0), 10.0f);
    EXPECT_EQ(SmoothStep(10, 20, 1), 20.0f);
    EXPECT_EQ(SmoothStep(10, 20, 0.5f), 15.0f);
    // The easing t * t * (3 - 2t) is 0.15625 at t = 0.25, and 10 + 10 * 0.15625 = 11.5625.
    EXPECT_NEAR(SmoothStep(10, 20, 0.25f), 11.5625f, 1e-4f); // eased, below the linear 12.5
    EXPECT_EQ(SmoothStep(10, 20, 3), 20.0f);
}

TEST(ScalarSmoothDamp, ConvergesWithoutOvershoot) {
    const float dt = 1.0f / 60.0f;
    float value = 0.0f;
    float velocity = 0.0f;
    float previous = value;
    for (int frame = 0; frame < 180; ++frame) {
        value = SmoothDamp(value, 10.0f, velocity, 0.5f, k_Infinity, dt);
        // Each value must lie between the previous one and the target, so neither a step back nor
        // an overshoot can go unnoticed.
        EXPECT_GE(value, previous) << "frame " << frame;
        EXPECT_LE(value, 10.0f) << "frame " << frame;
        previous = value;
    }
    EXPECT_NEAR(value, 10.0f, 1e-2f);
    EXPECT_NEAR(velocity, 0.0f, 0.1f);

    // About smoothTime to cover most of the way: well past half, not there yet.
    value = 0.0f;
    velocity = 0.0f;
    // 30 frames of 1/60 s add up to 0.5 s, exactly the smooth time.
    for (int frame = 0; frame < 30; ++frame)
        value = SmoothDamp(value, 10.0f, velocity, 0.5f, k_Infinity, dt);
    EXPECT_GT(value, 5.0f);
    EXPECT_LT(value, 9.5f);

    // The speed cap holds, and a moving start carries on before it turns back.
    value = 0.0f;
    velocity = 0.0f;
    for (int frame = 0; frame < 30; ++frame) {
        const float next = SmoothDamp(value, 100.0f, velocity, 0.5f, 3.0f, dt);
        // A cap of 3 units per second allows 0.05 per frame; the factor 1.01 absorbs rounding.
        EXPECT_LE(next - value, 3.0f * dt * 1.01f);
        value = next;
    }
    velocity = -5.0f;
    // The target lies at +1, but the incoming velocity of -5 still carries the first step below
    // zero.
    EXPECT_LT(SmoothDamp(0.0f, 1.0f, velocity, 0.5f, k_Infinity, dt), 0.0f);

    // A zero step changes nothing and produces no NaN.
    velocity = 0.0f;
    EXPECT_EQ(SmoothDamp(3.0f, 3.0f, velocity, 0.5f, k_Infinity, 0.0f), 3.0f);
    EXPECT_EQ(velocity, 0.0f);
}

} // namespace
} // namespace engine::math
