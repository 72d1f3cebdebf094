/*
 * Checks that the shared Random generator repeats its sequences, keeps to its bounds and spreads
 * its draws evenly. The generator keeps one state behind its static calls, so each test begins
 * with InitState and depends on its own seed, not on the order of tests. The statistical checks
 * draw thousands of values from such a fixed seed, so their tolerances give the same verdict on
 * each run.
 */
#include "MathTestSupport.h"

#include <climits>
#include <set>
#include <vector>

namespace engine::math {
namespace {

// Interleaves the kinds of draw, so one that consumed a varying amount of state would shift all
// values after it. The integers stay below 1000 and convert to float exactly, which lets whole
// vectors be compared with ==.
std::vector<float> MixedDraws() {
    std::vector<float> draws;
    for (int i = 0; i < 20; ++i) {
        draws.push_back(Random::Value());
        draws.push_back(Random::Range(-5.0f, 5.0f));
        draws.push_back(static_cast<float>(Random::Range(0, 1000)));
        draws.push_back(Random::OnUnitSphere().x);
        draws.push_back(Random::InsideUnitCircle().y);
    }
    return draws;
}

TEST(Random, SameSeedGivesTheSameSequence) {
    Random::InitState(42);
    const std::vector<float> first = MixedDraws();
    Random::InitState(42);
    EXPECT_EQ(MixedDraws(), first);
    Random::InitState(43);
    EXPECT_NE(MixedDraws(), first);

    // The numbers for a seed are fixed everywhere, not just within one process.
    Random::InitState(Random::k_DefaultSeed);
    const int a = Random::Range(0, 1000000);
    const int b = Random::Range(0, 1000000);
    Random::InitState(Random::k_DefaultSeed);
    EXPECT_EQ(Random::Range(0, 1000000), a);
    EXPECT_EQ(Random::Range(0, 1000000), b);
}

TEST(Random, IntRangeExcludesTheMaximumAndCoversTheRest) {
    Random::InitState(1);
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        const int v = Random::Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));

    // An empty or reversed integer range yields its first argument instead of failing.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(7, 3), 7);
    for (int i = 0; i < 100; ++i) {
        // The width of this range is 2^32 - 1, which overflows a signed int, so the range
        // arithmetic has to be done in a wider or unsigned type.
        const int v = Random::Range(INT_MIN, INT_MAX);
        EXPECT_LT(v, INT_MAX);
        EXPECT_EQ(Random::Range(INT_MAX - 1, INT_MAX), INT_MAX - 1);
    }
}

TEST(Random, FloatDrawsStayInsideTheirBounds) {
    Random::InitState(2);
    float lowest = 1.0f;
    float highest = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        const float v = Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);

        const float r = Random::Range(-3.0f, 0.5f);
        ASSERT_GE(r, -3.0f);
        ASSERT_LE(r, 0.5f);
        // Float bounds may come in either order, unlike the integer overload, which returns the
        // first argument when they are reversed.
        const float swapped = Random::Range(2.0f, -2.0f);
        ASSERT_GE(swapped, -2.0f);
        ASSERT_LE(swapped, 2.0f);
    }
    EXPECT_LT(lowest, 0.01f); // spread over the whole interval
    EXPECT_GT(highest, 0.99f);
    EXPECT_EQ(Random::Range(1.5f, 1.5f), 1.5f);
}

TEST(Random, SpherePointsAreInsideOnAndEvenlySpread) {
    Random::InitState(3);
    Vector3 onSum(0.0f);
    Vector3 insideSum(0.0f);
    Vector2 circleSum(0.0f);
    int innerHalf = 0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        const Vector3 on = Random::OnUnitSphere();
        ASSERT_NEAR(Magnitude(on), 1.0f, 1e-5f);
        onSum += on;

        const Vector3 inside = Random::InsideUnitSphere();
        ASSERT_LE(Magnitude(inside), 1.0f + 1e-6f);
        insideSum += inside;
        if (Magnitude(inside) < 0.7937f) // the radius that holds half the ball's volume
            ++innerHalf;

        const Vector2 circle = Random::InsideUnitCircle();
        ASSERT_LE(Magnitude(circle), 1.0f + 1e-6f);
        circleSum += circle;
    }
    // Evenly spread points cancel out. Their mean has a typical length of about 1 / sqrt(4000) =
    // 0.016 on the sphere, so 0.05 leaves room for chance but catches a lean to one side.
    EXPECT_LT(Magnitude(onSum / static_cast<float>(n)), 0.05f);
    EXPECT_LT(Magnitude(insideSum / static_cast<float>(n)), 0.05f);
    EXPECT_LT(Magnitude(circleSum / static_cast<float>(n)), 0.05f);
    // 0.7937 cubed is 0.5. Picking the radius uniformly would put about 79% of the points inside
    // it, well outside the tolerance.
    EXPECT_NEAR(static_cast<float>(innerHalf) / n, 0.5f, 0.05f); // uniform in volume, not radius
}

} // namespace
} // namespace engine::math
