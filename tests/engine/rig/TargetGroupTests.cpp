/*
 * Checks the bounding sphere that a target group derives from its weighted members, and the
 * transform that a virtual camera can follow in place of a single target. The tests share two
 * members set up by the fixture, at x -2 and x 4. Two tests read the sphere directly; stepping a
 * frame is what moves the group's own transform, so a camera following it depends on the group
 * being updated first.
 */
#include "RigTestWorld.h"
#include "engine/rig/TargetGroup.h"

using namespace rigtest;
using Mode = rig::TargetGroup::PositionMode;

namespace {

class Group : public RigWorld {
protected:
    rig::TargetGroup* group = nullptr;
    engine::Transform* left = nullptr;
    engine::Transform* right = nullptr;

    void SetUp() override {
        RigWorld::SetUp();
        group = world.CreateGameObject("Group").AddComponent<rig::TargetGroup>();
        left = &Target("Left", Vector3(-2, 0, 0));
        right = &Target("Right", Vector3(4, 0, 0));
        // After the transform come weight and radius: left weighs 1 and reaches from -3 to -1,
        // while right is a bare point with three times the pull.
        group->AddMember(left, 1.0f, 1.0f);
        group->AddMember(right, 3.0f, 0.0f);
    }
};

TEST_F(Group, CentreAndRadiusHoldEveryMember) {
    struct Case {
        Mode mode;
        Vector3 centre;
        float radius;
    };
    const Case cases[] = {
        {Mode::GroupCenter, Vector3(0.5f, 0, 0), 3.5f},  // the box from -3 to 4
        {Mode::GroupAverage, Vector3(2.5f, 0, 0), 5.5f}, // (-2 * 1 + 4 * 3) / 4; left's far edge is 5.5 away
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        group->positionMode = c.mode;
        const rig::BoundingSphere sphere = group->Sphere();
        ExpectNear(sphere.center, c.centre, 1e-5f);
        EXPECT_NEAR(sphere.radius, c.radius, 1e-5f);
    }
}

TEST_F(Group, LeavesOutEmptyWeightlessAndDestroyedMembers) {
    group->m_Targets.push_back({});
    // Counted by mistake, this member would stretch the box to x = 105, and the doomed one below
    // would stretch it to -100.
    group->AddMember(&Target("Weightless", Vector3(100, 0, 0)), 0.0f, 5.0f);
    engine::Transform& doomed = Target("Doomed", Vector3(-100, 0, 0));
    group->AddMember(&doomed, 1.0f, 0.0f);
    engine::DestroyImmediate(doomed.GetGameObject());
    EXPECT_EQ(group->FindMember(right), 1);
    const rig::BoundingSphere sphere = group->Sphere();
    ExpectNear(sphere.center, Vector3(0.5f, 0, 0), 1e-5f);
    EXPECT_NEAR(sphere.radius, 3.5f, 1e-5f);

    group->RemoveMember(left);
    group->RemoveMember(right);
    // A member without weight does not keep the group from being empty.
    EXPECT_TRUE(group->IsEmpty());
    group->GetTransform().SetPosition(Vector3(7, 7, 7));
    Frame();
    EXPECT_EQ(group->GetTransform().Position(), Vector3(7, 7, 7)) << "an empty group stays put";
}

TEST_F(Group, CamerasFollowTheCentreAsMembersMove) {
    auto* vc = AddCamera("Watch", Vector3(0, 0, 0), 10);
    vc->body = rig::BodyMode::Transposer;
    vc->transposer.bindingMode = rig::BindingMode::WorldSpace;
    // Without damping the camera reaches centre plus offset within the same frame, so a late group
    // update would show.
    vc->transposer.damping = Vector3(0.0f);
    vc->transposer.followOffset = Vector3(0, 0, -10);
    vc->follow = &group->GetTransform();
    Frame();
    ExpectNear(Shown(), Vector3(0.5f, 0, -10), 1e-4f);

    right->SetPosition(Vector3(10, 4, 0)); // the group moves before the camera reads it
    Frame();
    ExpectNear(group->GetTransform().Position(), Vector3(3.5f, 1.5f, 0), 1e-4f); // box -3..10 by -1..4
    ExpectNear(Shown(), Vector3(3.5f, 1.5f, -10), 1e-4f);
}

} // namespace
