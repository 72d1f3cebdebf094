/*
 * Checks the vector helpers in two and three dimensions: stepping, lengths, interpolation,
 * products, angles, projection and damping, along with the axis constants. Results that should be
 * exact, such as landing on a target or handling a zero vector, are compared with ==, and rounded
 * ones through VectorNear or a tolerance. The sign conventions for Cross and SignedAngle follow
 * from the axes that the last test fixes: X right, Y up, Z forward.
 */
#include "MathTestSupport.h"

#include <cmath>

namespace engine::math {
namespace {

using testing::VectorNear;

TEST(VectorMoveTowards, ApproachesInStraightStepsAndLandsExactlyOnTheTarget) {
    const Vector3 start(1, 2, 3);
    const Vector3 target(4, -2, 3); // 5 away
    Vector3 p = start;
    int steps = 0;
    float lastDistance = Distance(p, target);
    // The loop compares exactly, so it ends early only if the last step returns the target itself
    // and not a point near it. The limit of 100 keeps a failure from hanging the run.
    while (p != target && steps < 100) {
        p = MoveTowards(p, target, 0.75f);
        ++steps;
        const float distance = Distance(p, target);
        EXPECT_LE(distance, lastDistance);
        // The distances to the two ends add up to 5 only for a point on the segment; a sideways
        // drift makes the sum larger.
        EXPECT_NEAR(Distance(start, p) + distance, 5.0f, 1e-4f); // stays on the segment
        lastDistance = distance;
    }
    // Six steps cover 4.5, and the remaining 0.5 is less than a full step, so the seventh lands on
    // the target.
    EXPECT_EQ(steps, 7); // 5 / 0.75 rounded up
    EXPECT_EQ(MoveTowards(target, target, 1.0f), target);
    EXPECT_EQ(MoveTowards(start, target, 0.0f), start);
    // The unit direction is (3, -4, 0) / 5 = (0.6, -0.8, 0), and a step of -1 subtracts it once.
    EXPECT_TRUE(VectorNear(MoveTowards(start, target, -1.0f), start - Vector3(0.6f, -0.8f, 0))); // backs away
    EXPECT_EQ(MoveTowards(Vector2(0, 0), Vector2(3, 4), 10.0f), Vector2(3, 4));
}

TEST(VectorLengths, NormalisedAndClampedKeepDirection) {
    EXPECT_TRUE(VectorNear(Normalized(Vector3(3, 4, 0)), Vector3(0.6f, 0.8f, 0)));
    EXPECT_EQ(Normalized(Vector3(1e-6f, 0, 0)), k_Zero); // too short to have a direction
    EXPECT_EQ(Normalized(k_Zero), k_Zero);
    EXPECT_EQ(Normalized(Vector2(0, -2)), Vector2(0, -1));

    // A length of 5 is cut to 2.5 by halving each component. The shorter vector on the next line
    // has to come back unchanged, bit for bit.
    EXPECT_TRUE(VectorNear(ClampMagnitude(Vector3(3, 4, 0), 2.5f), Vector3(1.5f, 2, 0)));
    EXPECT_EQ(ClampMagnitude(Vector3(0.3f, 0.4f, 0), 2.5f), Vector3(0.3f, 0.4f, 0));
    EXPECT_FLOAT_EQ(Magnitude(Vector3(2, 3, 6)), 7.0f);
    EXPECT_FLOAT_EQ(SqrMagnitude(Vector3(2, 3, 6)), 49.0f);
    EXPECT_FLOAT_EQ(Distance(Vector3(1, 1, 1), Vector3(3, 4, 7)), 7.0f);
}

TEST(VectorLerp, ClampsUnlessAskedNotTo) {
    const Vector3 a(0, 0, 0);
    const Vector3 b(2, 4, -6);
    EXPECT_EQ(Lerp(a, b, 0.5f), Vector3(1, 2, -3));
    EXPECT_EQ(Lerp(a, b, 1.5f), b);
    EXPECT_EQ(Lerp(a, b, -1.0f), a);
    EXPECT_EQ(LerpUnclamped(a, b, 1.5f), Vector3(3, 6, -9));
    EXPECT_EQ(LerpUnclamped(a, b, -0.5f), Vector3(-1, -2, 3));
}

TEST(VectorCross, FollowsTheLeftHandRuleOfThisFrame) {
    EXPECT_EQ(Cross(k_Right, k_Up), k_Forward);
    EXPECT_EQ(Cross(k_Up, k_Forward), k_Right);
    EXPECT_EQ(Cross(k_Forward, k_Right), k_Up);
    // Swapping the operands flips the sign: right, up, forward taken in cyclic order give positive
    // axes, and this reversed pair gives the negative one.
    EXPECT_EQ(Cross(k_Up, k_Right), k_Back);
}

// signedDegrees serves both functions: SignedAngle must match it, and Angle must match its
// absolute value. The axis decides only the sign.
struct AngleCase {
    Vector3 from;
    Vector3 to;
    Vector3 axis;
    float signedDegrees;
};

TEST(VectorAngle, UnsignedAndSignedAngles) {
    // The sign comes from the side of the axis on which the cross product of from and to lies.
    // Forward to right gives up, and its dot product with (0, 0.1, 5) is 0.1, still positive, so
    // the tilted axis keeps +90.
    const AngleCase cases[] = {
        {k_Forward, k_Right, k_Up, 90.0f},  // a right turn seen from above is positive
        {k_Right, k_Forward, k_Up, -90.0f}, // and a left turn negative
        {k_Forward, k_Right, k_Down, -90.0f},
        {k_Forward, k_Right, Vector3(0, 0.1f, 5), 90.0f}, // only the side of the axis matters
        {k_Forward, Vector3(1, 0, 1), k_Up, 45.0f},
        {k_Up, k_Forward, k_Right, 90.0f}, // pitch down from up to forward about +X
        {Vector3(0, 0, 3), Vector3(0, 0, 0.5f), k_Up, 0.0f},
        {k_Forward, k_Back, k_Up, 180.0f},
        {k_Zero, k_Right, k_Up, 0.0f}, // no direction, no angle
    };
    for (const AngleCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.from) + " -> " + ::testing::PrintToString(c.to));
        EXPECT_NEAR(Angle(c.from, c.to), std::fabs(c.signedDegrees), 1e-4f);
        EXPECT_NEAR(SignedAngle(c.from, c.to, c.axis), c.signedDegrees, 1e-4f);
    }
    // Tiny angles are resolved rather than rounded to 0 or noise.
    EXPECT_NEAR(Angle(k_Forward, Vector3(0, 1e-4f, 1)), 1e-4f * k_Rad2Deg, 1e-6f);

    // In two dimensions there is no axis, and the turn from +X to +Y counts as positive.
    EXPECT_NEAR(SignedAngle(Vector2(1, 0), Vector2(0, 1)), 90.0f, 1e-4f);
    EXPECT_NEAR(SignedAngle(Vector2(0, 1), Vector2(1, 0)), -90.0f, 1e-4f);
    EXPECT_NEAR(Angle(Vector2(1, 0), Vector2(-1, 1)), 135.0f, 1e-4f);
}

TEST(VectorProjection, ProjectsReflectsAndScales) {
    const Vector3 v(3, 4, 5);
    EXPECT_TRUE(VectorNear(Project(v, Vector3(0, 2, 0)), Vector3(0, 4, 0)));
    // The vector projected onto need not have unit length: the dot product 7 divided by the
    // squared length 2 gives the factor 3.5.
    EXPECT_TRUE(VectorNear(Project(v, Vector3(1, 1, 0)), Vector3(3.5f, 3.5f, 0)));
    // A zero vector has no direction, so the projection is zero and ProjectOnPlane returns all of
    // v. The two parts thus still add up to v, as the test further down requires for a normal
    // case.
    EXPECT_EQ(Project(v, k_Zero), k_Zero);
    EXPECT_TRUE(VectorNear(ProjectOnPlane(v, Vector3(0, 3, 0)), Vector3(3, 0, 5)));
    EXPECT_EQ(ProjectOnPlane(v, k_Zero), v);
    EXPECT_TRUE(VectorNear(Project(v, Vector3(1, 2, 2)) + ProjectOnPlane(v, Vector3(1, 2, 2)), v));

    // Reflection subtracts twice the part along the normal: the dot product is -1, so (1, -1, 0) +
    // 2 * (0, 1, 0) = (1, 1, 0).
    EXPECT_TRUE(VectorNear(Reflect(Vector3(1, -1, 0), k_Up), Vector3(1, 1, 0)));
    EXPECT_TRUE(VectorNear(Reflect(Vector3(2, 0, 3), k_Left), Vector3(-2, 0, 3)));
    EXPECT_EQ(Scale(Vector3(1, 2, 3), Vector3(4, 5, -6)), Vector3(4, 10, -18));
    EXPECT_FLOAT_EQ(Dot(Vector3(1, 2, 3), Vector3(4, 5, -6)), -4.0f);
}

TEST(VectorApproximately, UsesAnAbsoluteDistance) {
    // Unlike the scalar version, the tolerance does not grow with the size of the vectors. An
    // offset of 5e-6 passes and one of 2e-5 fails, wherever the points lie.
    EXPECT_TRUE(Approximately(Vector3(1000, 0, 0), Vector3(1000, 0, 5e-6f)));
    EXPECT_FALSE(Approximately(Vector3(0, 0, 0), Vector3(0, 2e-5f, 0)));
}

TEST(VectorSmoothDamp, ConvergesWithoutOvershootAndHonoursMaxSpeed) {
    const float dt = 1.0f / 60.0f;
    const Vector3 target(10, 0, -5);
    Vector3 p = k_Zero;
    Vector3 velocity = k_Zero;
    for (int frame = 0; frame < 180; ++frame) {
        const Vector3 next = SmoothDamp(p, target, velocity, 0.3f, k_Infinity, dt);
        EXPECT_LE(Distance(next, target), Distance(p, target) + 1e-5f) << "frame " << frame;
        // The start is the origin, so target is also the direction of travel. The dot product
        // turns negative once next has passed the target along that line.
        EXPECT_GE(Dot(target - next, target), -1e-5f) << "overshot at frame " << frame;
        p = next;
    }
    EXPECT_TRUE(VectorNear(p, target, 1e-3f));
    EXPECT_LT(Magnitude(velocity), 1e-2f);

    p = k_Zero;
    velocity = k_Zero;
    for (int frame = 0; frame < 60; ++frame) {
        const Vector3 next = SmoothDamp(p, target, velocity, 0.3f, 2.0f, dt);
        // The cap limits the length of the whole movement, not each component: 2 / 60 = 0.033
        // units per frame plus one percent for rounding.
        EXPECT_LE(Distance(next, p), 2.0f * dt * 1.01f) << "frame " << frame;
        p = next;
    }
    // At the full cap a second would cover 2 units; the lower bound leaves time to get up to
    // speed.
    EXPECT_GT(Distance(p, k_Zero), 1.5f); // a second spent mostly at the speed cap

    Vector3 stillVelocity = k_Zero;
    EXPECT_EQ(SmoothDamp(target, target, stillVelocity, 0.3f, k_Infinity, 0.0f), target);
    EXPECT_EQ(stillVelocity, k_Zero);
}

TEST(VectorConstants, NameTheAxesOfThisFrame) {
    EXPECT_EQ(k_Up, Vector3(0, 1, 0));
    EXPECT_EQ(k_Forward, Vector3(0, 0, 1));
    EXPECT_EQ(k_Right, Vector3(1, 0, 0));
    // Negation leaves -0 in the other components, which compares equal to 0.
    EXPECT_EQ(k_Down, -k_Up);
    EXPECT_EQ(k_Back, -k_Forward);
    EXPECT_EQ(k_Left, -k_Right);
    EXPECT_EQ(Vector3(), k_Zero); // default construction is zero, not garbage
}

} // namespace
} // namespace engine::math
