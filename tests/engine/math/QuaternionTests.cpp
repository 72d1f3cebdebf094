/*
 * Pins down the rotation conventions of the math library: angles in degrees, Y up, left-handed,
 * with roll applied first, then pitch, then yaw. The first tests fix what Euler and AngleAxis
 * mean, and later ones use those two to state expected results for EulerAngles, LookRotation,
 * FromToRotation and the interpolation functions. Most comparisons go through SameRotation,
 * because a quaternion and its negative describe the same turn. Much of the rest covers degenerate
 * input, such as zero vectors, opposite directions and pitch straight up or down.
 */
#include "MathTestSupport.h"

#include <cmath>
#include <random>

namespace engine::math {
namespace {

using testing::SameRotation;
using testing::VectorNear;

// The euler field holds degrees as pitch, yaw and roll, about X, Y and Z.
struct TurnCase {
    Vector3 euler;
    Vector3 input;
    Vector3 expected;
};

TEST(Euler, TurnsAxesTheLeftHandedYUpWay) {
    const TurnCase cases[] = {
        {{0, 90, 0}, k_Forward, k_Right}, // yaw right
        {{0, -90, 0}, k_Forward, k_Left}, // yaw left
        {{0, 90, 0}, k_Right, k_Back},    // facing +X, the right hand points back
        {{0, 180, 0}, k_Forward, k_Back}, // turn around
        {{90, 0, 0}, k_Forward, k_Down},  // pitch down
        {{90, 0, 0}, k_Up, k_Forward},    // head tips forward
        {{-90, 0, 0}, k_Forward, k_Up},   // pitch up
        {{0, 0, 90}, k_Right, k_Up},      // roll
        {{0, 0, 90}, k_Up, k_Left},       // roll
        {{0, 0, 0}, Vector3(1, 2, 3), Vector3(1, 2, 3)},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.euler));
        // The operator and the named function must agree, so each case runs through both.
        EXPECT_TRUE(VectorNear(Euler(c.euler) * c.input, c.expected));
        EXPECT_TRUE(VectorNear(Rotate(Euler(c.euler), c.input), c.expected));
    }
}

TEST(Euler, AppliesRollThenPitchThenYaw) {
    // In a quaternion product the rightmost factor acts first, so roll about Z stands last.
    const Quaternion composed = AngleAxis(45, k_Up) * AngleAxis(30, k_Right) * AngleAxis(60, k_Forward);
    EXPECT_TRUE(SameRotation(Euler(30, 45, 60), composed));

    // Spelled out on a vector: Z first, then X, then Y.
    const Vector3 v(0.3f, -0.5f, 0.8f);
    const Vector3 stepwise = AngleAxis(45, k_Up) * (AngleAxis(30, k_Right) * (AngleAxis(60, k_Forward) * v));
    EXPECT_TRUE(VectorNear(Euler(30, 45, 60) * v, stepwise));

    // Any other order is a different rotation for these angles.
    const Quaternion yThenXThenZ = AngleAxis(60, k_Forward) * AngleAxis(30, k_Right) * AngleAxis(45, k_Up);
    // The tolerance is a hundred times looser than the default, so rounding alone cannot make the
    // two orders look different.
    EXPECT_FALSE(SameRotation(Euler(30, 45, 60), yThenXThenZ, 1e-3f));
}

TEST(AngleAxis, NormalisesTheAxisAndTreatsZeroAsNoTurn) {
    EXPECT_TRUE(SameRotation(AngleAxis(90, Vector3(0, 5, 0)), Euler(0, 90, 0)));
    // A zero axis has no direction to normalise; dividing by its length would give NaN, so the
    // identity is expected instead.
    EXPECT_TRUE(SameRotation(AngleAxis(90, k_Zero), k_Identity));
    EXPECT_NEAR(glm::length(AngleAxis(37, Vector3(1, 2, 3))), 1.0f, 1e-6f);
}

struct AnglesCase {
    Vector3 in;
    Vector3 expected;
};

TEST(EulerAngles, ReturnsCanonicalAnglesInZeroTo360) {
    // In the gimbal cases, pitch 90 with yaw 30 and roll 20 comes back as yaw 30 - 20 = 10, while
    // pitch -90 adds them to 50. In the mirrored case, pitch 120 becomes 180 - 120 = 60 with yaw
    // and roll each turned by 180.
    const AnglesCase cases[] = {
        {{30, 45, 60}, {30, 45, 60}},
        {{-30, 0, 0}, {330, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{0, 0, -45}, {0, 0, 315}},
        {{10, 370, 720}, {10, 10, 0}},
        {{120, 0, 0}, {60, 180, 180}}, // pitch past vertical comes back as the mirrored pose
        {{0, 180, 0}, {0, 180, 0}},
        // Straight up or down: yaw and roll turn about the same line, roll is reported as 0.
        {{90, 30, 0}, {90, 30, 0}},
        {{90, 30, 20}, {90, 10, 0}},
        {{-90, 30, 20}, {270, 50, 0}},
    };
    for (const AnglesCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        const Vector3 angles = EulerAngles(Euler(c.in));
        for (int i = 0; i < 3; ++i) {
            // Compare on the circle: 359.9999 and 0 are the same angle.
            EXPECT_NEAR(DeltaAngle(angles[i], c.expected[i]), 0.0f, 2e-3f) << "component " << i;
        }
    }
}

TEST(EulerAngles, RoundTripsAcrossTheRangeIncludingNearGimbalLock) {
    std::vector<Vector3> inputs;
    // Eleven pitches, four yaws and four rolls give 176 inputs, crowded around plus and minus 90
    // degrees, where separating yaw from roll becomes ill-conditioned.
    for (float pitch :
         {-90.0f, -89.999f, -89.99f, -89.9f, -60.0f, 0.0f, 45.0f, 89.9f, 89.99f, 89.999f, 90.0f})
        for (float yaw : {0.0f, 37.0f, 179.5f, 275.0f})
            for (float roll : {0.0f, 15.0f, 200.0f, 359.0f})
                inputs.emplace_back(pitch, yaw, roll);
    // A fixed seed repeats the same sequence on each run, so a failing input can be found again
    // from its trace.
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> angle(-720.0f, 720.0f);
    for (int i = 0; i < 500; ++i)
        inputs.emplace_back(angle(gen), angle(gen), angle(gen));

    for (const Vector3& in : inputs) {
        SCOPED_TRACE(::testing::PrintToString(in));
        const Quaternion q = Euler(in);
        const Vector3 angles = EulerAngles(q);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(angles[i], 0.0f);
            EXPECT_LT(angles[i], 360.0f);
        }
        // Pitch covers only half a circle; steeper poses are expressed by turning yaw and roll
        // instead.
        EXPECT_TRUE(angles.x <= 90.0f || angles.x >= 270.0f) << angles.x;
        // Compares rotations and not angles, since the input triple is often a different
        // description of the same pose.
        EXPECT_TRUE(SameRotation(Euler(angles), q, 1e-4f));
    }
}

TEST(EulerAngles, StaysBelow360ForTinyNegativeTurnsAndHandlesUnnormalisedInput) {
    // Adding 360 to -0.00001 rounds to exactly 360 in float, where neighbouring values are about
    // 0.00003 apart. A plain wrap would therefore leave the half-open range.
    const Vector3 tiny = EulerAngles(AngleAxis(-1e-5f, k_Up));
    EXPECT_GE(tiny.y, 0.0f);
    EXPECT_LT(tiny.y, 360.0f);

    const Quaternion q = Euler(20, 40, 60);
    // Scaling a quaternion does not change the turn it stands for, so the angles must not depend
    // on its length. The all-zero quaternion below stands for no turn and gives zero angles.
    EXPECT_TRUE(VectorNear(EulerAngles(q * 3.0f), EulerAngles(q), 1e-3f));
    EXPECT_EQ(EulerAngles(Quaternion(0, 0, 0, 0)), k_Zero);
}

TEST(LookRotation, TurnsForwardOntoTheDirectionAndKeepsUpUp) {
    // None of these is vertical, so up and direction span a plane in every case; the last one
    // comes close. Lengths vary because only the direction should matter.
    const Vector3 directions[] = {k_Right,          k_Left,
                                  k_Back,           k_Forward,
                                  Vector3(1, 1, 0), Vector3(-2, -3, 5),
                                  Vector3(0, 0, 5), Vector3(0.01f, 1, 0)};
    for (const Vector3& direction : directions) {
        SCOPED_TRACE(::testing::PrintToString(direction));
        const Quaternion q = LookRotation(direction);
        EXPECT_TRUE(VectorNear(q * k_Forward, Normalized(direction)));
        // Up stays in the vertical plane through the direction, on the upper side.
        const Vector3 up = q * k_Up;
        EXPECT_NEAR(Dot(up, direction), 0.0f, 1e-5f);
        EXPECT_GT(up.y, 0.0f);
        // The cross product of up and forward points right in this convention, which also rules
        // out a mirrored frame.
        EXPECT_TRUE(VectorNear(q * k_Right, Normalized(Cross(k_Up, direction))));
    }
    EXPECT_TRUE(SameRotation(LookRotation(k_Right), Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(LookRotation(k_Forward), k_Identity));
}

TEST(LookRotation, UsesASlantedUpOnlyForItsPerpendicularPart) {
    // Taking away the part of (0, 1, 1) that lies along forward leaves (0, 1, 0), the ordinary up,
    // so nothing turns.
    const Quaternion q = LookRotation(k_Forward, Vector3(0, 1, 1));
    EXPECT_TRUE(SameRotation(q, k_Identity));
    const Quaternion upsideDown = LookRotation(k_Forward, k_Down);
    EXPECT_TRUE(VectorNear(upsideDown * k_Up, k_Down));
    EXPECT_TRUE(VectorNear(upsideDown * k_Forward, k_Forward));
}

TEST(LookRotation, DegenerateInputsStaySane) {
    EXPECT_TRUE(SameRotation(LookRotation(k_Zero), k_Identity));
    EXPECT_TRUE(SameRotation(LookRotation(Vector3(0, 0, 1e-7f), k_Up), k_Identity));

    // Up parallel to forward (or missing): the shortest turn from +Z.
    struct Case {
        Vector3 forward;
        Vector3 up;
        Vector3 expectedAngles;
    };
    // With no usable up the roll is undetermined, and the result falls back to FromToRotation.
    // Looking up is a pitch of -90, listed here as 270.
    const Case cases[] = {
        {k_Up, k_Up, {270, 0, 0}},
        {k_Down, k_Up, {90, 0, 0}},
        {Vector3(0, 3, 0), Vector3(0, -2, 0), {270, 0, 0}},
        {k_Right, k_Zero, {0, 90, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.forward));
        const Quaternion q = LookRotation(c.forward, c.up);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
        EXPECT_TRUE(VectorNear(q * k_Forward, Normalized(c.forward)));
        EXPECT_TRUE(SameRotation(q, FromToRotation(k_Forward, c.forward)));
        EXPECT_TRUE(SameRotation(q, Euler(c.expectedAngles)));
    }

    // Nearly parallel up still gives an orthonormal frame.
    const Quaternion steep = LookRotation(k_Up, Vector3(0, 1, 0.001f));
    EXPECT_NEAR(glm::length(steep), 1.0f, 1e-6f);
    EXPECT_TRUE(VectorNear(steep * k_Forward, k_Up));
    // The part of (0, 1, 0.001) perpendicular to the view direction is (0, 0, 0.001). Normalised
    // it points along +Z, so that is where up must end, however small that part was.
    EXPECT_NEAR(Dot(steep * k_Up, k_Forward), 1.0f, 1e-4f);
}

TEST(FromToRotation, IsTheShortestTurnBetweenDirections) {
    struct Case {
        Vector3 from;
        Vector3 to;
    };
    // Lengths differ on purpose, and the last three pairs are equal, almost equal and almost
    // opposite, where a formula that divides by a small sine or sum loses accuracy.
    const Case cases[] = {
        {k_Forward, k_Right},
        {k_Up, Vector3(1, 1, 1)},
        {Vector3(0, 0, 7), Vector3(0, 0.2f, 0)},
        {k_Right, k_Right},
        {Vector3(1, 2, 3), Vector3(1, 2, 3.0001f)},
        {Vector3(1, 2, 3), Vector3(-1, -2, -2.9f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.from) + " -> " + ::testing::PrintToString(c.to));
        const Quaternion q = FromToRotation(c.from, c.to);
        EXPECT_TRUE(VectorNear(q * Normalized(c.from), Normalized(c.to)));
        // Shortest: turns by exactly the angle between, so the axis is perpendicular to both.
        const float turn = 2.0f * std::atan2(Magnitude(Vector3(q.x, q.y, q.z)), std::fabs(q.w)) * k_Rad2Deg;
        // The turn comes from atan2 and not from an arc cosine of w, which is imprecise for small
        // angles. Taking the absolute value of w makes q and -q measure alike.
        EXPECT_NEAR(turn, Angle(c.from, c.to), 1e-2f);
    }
}

TEST(FromToRotation, OppositeDirectionsGiveAHalfTurnAboutAPerpendicular) {
    struct Case {
        Vector3 from;
        Vector3 axis;
    };
    const Case cases[] = {
        {k_Forward, k_Right},
        {k_Back, k_Right},
        {k_Up, k_Right},
        {k_Down, k_Right},
        {k_Right, k_Up},
        {Normalized(Vector3(1, 2, 3)), k_Zero}, // axis only checked for being perpendicular
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.from));
        const Quaternion q = FromToRotation(c.from, -c.from);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
        EXPECT_TRUE(VectorNear(q * c.from, -c.from));
        // A half turn has w = cos(90 degrees) = 0, which leaves the axis alone in x, y and z.
        EXPECT_NEAR(q.w, 0.0f, 1e-6f);
        const Vector3 axis(q.x, q.y, q.z);
        EXPECT_NEAR(Dot(axis, c.from), 0.0f, 1e-6f);
        if (c.axis != k_Zero) {
            // The sign is ignored because a half turn about an axis equals one about its opposite.
            EXPECT_NEAR(std::fabs(Dot(axis, c.axis)), 1.0f, 1e-6f);
        }
    }
    EXPECT_TRUE(SameRotation(FromToRotation(k_Zero, k_Up), k_Identity));
    EXPECT_TRUE(SameRotation(FromToRotation(k_Up, k_Zero), k_Identity));
}

TEST(Slerp, MovesAtConstantAngularSpeedAlongTheShorterArc) {
    const Quaternion quarter = Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Slerp(k_Identity, quarter, 0.5f), Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Slerp(k_Identity, quarter, 0.25f), Euler(0, 22.5f, 0)));
    // Slerp clamps its parameter, so 2 stops at the target and -1 at the start, while the
    // unclamped form extrapolates to 180 and -90 degrees.
    EXPECT_TRUE(SameRotation(Slerp(k_Identity, quarter, 2.0f), quarter));
    EXPECT_TRUE(SameRotation(Slerp(k_Identity, quarter, -1.0f), k_Identity));
    EXPECT_TRUE(SameRotation(SlerpUnclamped(k_Identity, quarter, 2.0f), Euler(0, 180, 0)));
    EXPECT_TRUE(SameRotation(SlerpUnclamped(k_Identity, quarter, -1.0f), Euler(0, -90, 0)));

    // -q is the same rotation as q; the shorter way from 0 to 270 degrees is back through 315.
    EXPECT_TRUE(SameRotation(Slerp(k_Identity, -quarter, 0.5f), Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Slerp(k_Identity, Euler(0, 270, 0), 0.5f), Euler(0, -45, 0)));

    // Nearly equal rotations interpolate without blowing up.
    const Quaternion nudge = Euler(0, 0.001f, 0);
    const Quaternion halfway = Slerp(k_Identity, nudge, 0.5f);
    EXPECT_NEAR(glm::length(halfway), 1.0f, 1e-6f);
    // Half of 0.001 degrees moves a unit vector by about 0.0000087. The default tolerance of
    // 0.00001 would accept no turn at all, so a tighter one is needed here.
    EXPECT_TRUE(SameRotation(halfway, Euler(0, 0.0005f, 0), 1e-6f));
}

TEST(QuaternionLerp, IsNormalisedAndTakesTheShorterArc) {
    const Quaternion quarter = Euler(0, 90, 0);
    const Quaternion mid = Lerp(k_Identity, quarter, 0.5f);
    EXPECT_NEAR(glm::length(mid), 1.0f, 1e-6f);
    EXPECT_TRUE(SameRotation(mid, Euler(0, 45, 0))); // symmetric, so it matches slerp halfway
    EXPECT_TRUE(SameRotation(Lerp(k_Identity, -quarter, 0.5f), Euler(0, 45, 0)));
    // The parameter is clamped, so 3 gives the target.
    EXPECT_TRUE(SameRotation(Lerp(k_Identity, quarter, 3.0f), quarter));
}

TEST(RotateTowards, StepsByAtMostTheGivenAngleAndLandsExactly) {
    const Quaternion target = Euler(0, 90, 0);
    const Quaternion step = RotateTowards(k_Identity, target, 30.0f);
    EXPECT_NEAR(Angle(k_Identity, step), 30.0f, 1e-2f);
    EXPECT_NEAR(Angle(step, target), 60.0f, 1e-2f);
    // The remaining 90 degrees fit into one step of 100, so the target itself is returned, equal
    // bit for bit and not merely close.
    EXPECT_EQ(RotateTowards(k_Identity, target, 100.0f), target);
    EXPECT_TRUE(SameRotation(RotateTowards(k_Identity, target, 0.0f), k_Identity));

    Quaternion q = k_Identity;
    int steps = 0;
    // The loop ends on exact equality, which works only because the last step lands on the target.
    // The limit of 100 turns a stall into a failed check instead of an endless loop.
    while (q != target && steps < 100) {
        q = RotateTowards(q, target, 7.0f);
        ++steps;
    }
    // Twelve steps cover 84 degrees and the thirteenth the last 6.
    EXPECT_EQ(steps, 13); // 90 / 7 rounded up: never overshoots, never stalls
}

TEST(QuaternionAngle, MeasuresTheTurnBetweenRotations) {
    EXPECT_NEAR(Angle(k_Identity, Euler(0, 90, 0)), 90.0f, 1e-3f);
    // The angle is that of the shorter way round, so 270 counts as 90.
    EXPECT_NEAR(Angle(k_Identity, Euler(0, 270, 0)), 90.0f, 1e-3f);
    EXPECT_NEAR(Angle(Euler(10, 0, 0), Euler(10, 180, 0)), 180.0f, 1e-2f);
    EXPECT_EQ(Angle(Euler(20, 30, 40), -Euler(20, 30, 40)), 0.0f);
    EXPECT_EQ(Angle(k_Identity, Euler(0, 0.1f, 0)), 0.0f); // below what a float dot can resolve
    EXPECT_TRUE(Approximately(Euler(20, 30, 40), -Euler(20, 30, 40)));
    EXPECT_FALSE(Approximately(Euler(20, 30, 40), Euler(20, 31, 40)));
}

TEST(QuaternionInverse, UndoesTheRotation) {
    const Quaternion q = Euler(25, -70, 140);
    const Vector3 v(1, -2, 0.5f);
    EXPECT_TRUE(VectorNear(Inverse(q) * (q * v), v));
    EXPECT_TRUE(SameRotation(Inverse(q) * q, k_Identity));
    // The arguments run x, y, z, w. The sine and cosine of 45 degrees are both 0.7071, which makes
    // this a 90 degree turn about Y.
    EXPECT_TRUE(SameRotation(FromXYZW(0, 0.70710678f, 0, 0.70710678f), Euler(0, 90, 0)));
    // Neither a zero quaternion nor a default one may give NaN or a null rotation; both have to
    // act as the identity.
    EXPECT_TRUE(SameRotation(Normalized(Quaternion(0, 0, 0, 0)), k_Identity));
    EXPECT_TRUE(SameRotation(Quaternion(), k_Identity));
}

} // namespace
} // namespace engine::math
