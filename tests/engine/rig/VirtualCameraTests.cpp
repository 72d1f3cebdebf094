/*
 * Checks how a virtual camera places itself by its body mode and turns by its aim mode, judged by
 * what the real camera shows after whole frames are stepped. Body tests compare the shown position
 * with a target plus an offset, and aim tests project the target to screen pixels. A newly enabled
 * camera snaps to its goal in its first frame, so damping can be seen only after a first frame and
 * a later move of the target.
 */
#include "RigTestWorld.h"

#include <cmath>

using namespace rigtest;
using engine::math::Distance;
using rig::AimMode;
using rig::BindingMode;
using rig::BodyMode;

namespace {

using Transposer = RigWorld;
using Composer = RigWorld;

TEST_F(Transposer, DampingClosesTheGapSmoothlyWithoutOvershoot) {
    engine::Transform& target = Target("Target", Vector3(0, 0, 0));
    // The start is far from the goal, so easing in from here would fail the first position check.
    auto* vc = AddCamera("Follow", Vector3(50, 50, 50), 10);
    vc->body = BodyMode::Transposer;
    vc->follow = &target;
    vc->transposer.bindingMode = BindingMode::WorldSpace;
    vc->transposer.followOffset = Vector3(0, 2, -10);
    vc->transposer.damping = Vector3(1, 1, 1);
    Frame();
    ExpectNear(Shown(), Vector3(0, 2, -10), 1e-4f); // a camera just enabled starts where it wants to be

    target.SetPosition(Vector3(10, 0, 0));
    float lastGap = 10.0f;
    for (int i = 0; i < 10; ++i) { // 1 s: the damping time
        Frame();
        const float gap = 10.0f - Shown().x;
        EXPECT_LT(gap, lastGap);
        EXPECT_GT(gap, 0.0f) << "never passes the target";
        lastGap = gap;
    }
    // With 1% of the gap left after each second, 10 units shrink to 10 * 0.01 = 0.1.
    EXPECT_NEAR(lastGap, 0.1f, 0.02f) << "99% of the gap closed in the damping time";
    // Two more seconds leave about 10 * 0.01^3 = 0.00001, well inside the tolerance below.
    Frames(20);
    ExpectNear(Shown(), Vector3(10, 2, -10), 1e-3f);
    EXPECT_EQ(vc->GetTransform().Position(), vc->State().position)
        << "the camera object stands where it looks from";
}

TEST_F(Transposer, OffsetIsMeasuredInTheBindingFrame) {
    struct Case {
        BindingMode mode;
        Vector3 expected;
    };
    // Target turned 90 degrees right and pitched 30 degrees down; offset 10 behind, 2 up.
    const Case cases[] = {
        {BindingMode::WorldSpace, Vector3(0, 2, -10)},
        {BindingMode::LockToTargetWithWorldUp, Vector3(-10, 2, 0)},
        {BindingMode::LockToTarget, engine::math::Euler(30, 90, 0) * Vector3(0, 2, -10)},
    };
    engine::Transform& target = Target("Target", Vector3(0, 0, 0));
    target.SetRotation(engine::math::Euler(30, 90, 0));
    auto* vc = AddCamera("Follow", Vector3(0, 0, 0), 10);
    vc->body = BodyMode::Transposer;
    vc->follow = &target;
    vc->transposer.followOffset = Vector3(0, 2, -10);
    vc->transposer.damping = Vector3(0.0f);
    // World space ignores the target's rotation. World up keeps only the turn, so 10 behind
    // becomes x = -10. The full lock also applies the pitch, which lifts the camera to about
    // (-7.66, 6.73, 0).
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        vc->transposer.bindingMode = c.mode;
        Frame();
        ExpectNear(Shown(), c.expected, 1e-3f);
    }
}

// Where the target shows on the real camera's screen.
class ComposerView : public RigWorld {
protected:
    rig::VirtualCamera* vc = nullptr;
    engine::Transform* target = nullptr;

    void SetUp() override {
        RigWorld::SetUp();
        target = &Target("Target", Vector3(0, 0, 0));
        vc = AddCamera("Aim", Vector3(0, 2, -10), 10);
        vc->aim = AimMode::Composer;
        vc->lookAt = target;
        vc->composer.horizontalDamping = 0.5f;
        vc->composer.verticalDamping = 0.5f;
    }
    // Gives pixels in x and y and depth in z, as of the last stepped frame, since the real camera
    // moves only then.
    Vector3 OnScreen() const { return camera->WorldToScreenPoint(target->Position()); }
};

TEST_F(ComposerView, KeepsTheTargetCentredAfterItMoves) {
    Frame();
    EXPECT_NEAR(OnScreen().x, 640.0f, 0.5f) << "a camera just enabled aims at once";
    EXPECT_NEAR(OnScreen().y, 360.0f, 0.5f);

    target->SetPosition(Vector3(4, 3, 2));
    Frame();
    const Vector3 early = OnScreen();
    EXPECT_GT(std::fabs(early.x - 640.0f) + std::fabs(early.y - 360.0f), 10.0f) << "damped: it lags at first";
    Frames(30);
    EXPECT_NEAR(OnScreen().x, 640.0f, 1.0f);
    EXPECT_NEAR(OnScreen().y, 360.0f, 1.0f);
    // A point behind the camera can also project to the centre, so the depth has to be checked as
    // well.
    EXPECT_GT(OnScreen().z, 0.0f);
}

TEST_F(ComposerView, PlacesTheTargetAtTheScreenPointAndHoldsItInTheDeadZone) {
    vc->GetTransform().SetPosition(Vector3(0, 0, -10)); // level with the target
    // Screen positions are fractions of the width: 0.25 * 1280 = 320 pixels.
    vc->composer.screenX = 0.25f;
    vc->composer.deadZoneWidth = 0.2f;
    Frame();
    EXPECT_NEAR(OnScreen().x, 320.0f, 0.5f);
    EXPECT_NEAR(OnScreen().y, 360.0f, 0.5f);

    // A small move inside the dead zone (0.1 of the width either side) turns nothing.
    target->SetPosition(Vector3(0.5f, 0, 0));
    Frames(10);
    // The target must have drifted off 320, since a camera that turned after it would have brought
    // it back. The upper bound is the edge of the dead zone, 320 + 128 = 448.
    EXPECT_GT(OnScreen().x, 330.0f);
    EXPECT_LT(OnScreen().x, 320.0f + 0.1f * 1280.0f);
}

TEST_F(Composer, HardLookAtFacesTheTargetAtOnce) {
    engine::Transform& target = Target("Target", Vector3(3, 1, 5));
    auto* vc = AddCamera("Aim", Vector3(0, 0, 0), 10);
    vc->aim = AimMode::HardLookAt;
    vc->lookAt = &target;
    Frame();
    // The move comes after the first frame, so the result cannot be owed to the snap of a camera
    // just enabled.
    target.SetPosition(Vector3(-6, 2, 1));
    Frame();
    const Vector3 s = camera->WorldToScreenPoint(target.Position());
    EXPECT_NEAR(s.x, 640.0f, 0.5f);
    EXPECT_NEAR(s.y, 360.0f, 0.5f);
}

} // namespace
