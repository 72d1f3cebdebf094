/*
 * Checks how transform matrices are composed, inverted and applied to points and directions, with
 * expected vectors worked out by hand.
 */
#include "MathTestSupport.h"

namespace engine::math {
namespace {

using testing::VectorNear;

TEST(Matrix, TrsScalesThenRotatesThenTranslates) {
    const Vector3 position(10, 0, -2);
    const Matrix4 m = TRS(position, Euler(0, 90, 0), Vector3(2, 3, 4));
    // Forward is scaled to (0, 0, 4), the yaw of 90 turns it to (4, 0, 0), and the position is
    // added last, giving (14, 0, -2).
    EXPECT_TRUE(VectorNear(MultiplyPoint(m, k_Forward), position + Vector3(4, 0, 0)));
    EXPECT_TRUE(VectorNear(MultiplyPoint(m, k_Up), position + Vector3(0, 3, 0)));
    EXPECT_TRUE(VectorNear(MultiplyPoint3x4(m, k_Right), position + Vector3(0, 0, -2)));
    EXPECT_TRUE(VectorNear(MultiplyVector(m, k_Forward), Vector3(4, 0, 0))); // no translation
    EXPECT_TRUE(VectorNear(MultiplyPoint(m, k_Zero), position));
}

TEST(Matrix, InverseUndoesAndSingularGivesZero) {
    const Matrix4 m = TRS(Vector3(1, 2, 3), Euler(10, 20, 30), Vector3(2, 0.5f, 1));
    const Vector3 p(-4, 5, 0.25f);
    EXPECT_TRUE(VectorNear(MultiplyPoint(Inverse(m), MultiplyPoint(m, p)), p, 1e-4f));

    // A zero scale on Y flattens space, so no inverse exists.
    const Matrix4 flat = TRS(k_Zero, k_Identity, Vector3(1, 0, 1));
    EXPECT_EQ(Inverse(flat), Matrix4(0.0f));
    EXPECT_EQ(Matrix4(), Matrix4(1.0f)); // default construction is the identity
}

TEST(Matrix, MultiplyPointDividesByW) {
    Matrix4 projective(1.0f);
    projective[3][3] = 2.0f; // w = 2 for every point
    EXPECT_TRUE(VectorNear(MultiplyPoint(projective, Vector3(2, 4, 6)), Vector3(1, 2, 3)));
    // The 3x4 variant ignores w, so the same point comes back undivided.
    EXPECT_TRUE(VectorNear(MultiplyPoint3x4(projective, Vector3(2, 4, 6)), Vector3(2, 4, 6)));
}

} // namespace
} // namespace engine::math
