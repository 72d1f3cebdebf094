/*
 * Builds small bone chains by hand, attaches one IK component to each and steps the animation
 * system without any Animator. Since no clip resets the bones between frames, the tests also show
 * that a solver starts from the unsolved pose each time and does not build on its last result.
 * Weights of zero must leave the bones as they were, and switching a look-at or hand component off
 * must bring the original pose back at once.
 */
#include "AnimTestSupport.h"
#include "engine/anim/BipedIK.h"
#include "engine/anim/FootGrounder.h"
#include "engine/anim/HandPoser.h"
#include "engine/anim/LookAtIK.h"

using namespace animtest;
using engine::Ref;
using engine::anim::BipedIK;
using engine::anim::FootGrounder;
using engine::anim::HandPoser;
using engine::anim::LookAtIK;
using engine::math::Distance;

namespace {

class Ik : public AnimFixture {
protected:
    // The position is set after the parent, so it is an offset in the parent's space. The world
    // owns the object, and the reference stays usable for the length of the test.
    Transform& Child(Transform& parent, const std::string& name, Vector3 local) {
        GameObject& go = world.CreateGameObject(name);
        go.GetTransform().SetParent(&parent, false);
        go.GetTransform().SetLocalPosition(local);
        return go.GetTransform();
    }
};

TEST_F(Ik, LookAtWeightZeroLeavesTheHeadAndOneFacesTheTarget) {
    GameObject& body = world.CreateGameObject("Body");
    Transform& neck = Child(body.GetTransform(), "Neck", Vector3(0.0f, 1.0f, 0.0f));
    Transform& head = Child(neck, "Head", Vector3(0.0f, 0.5f, 0.0f));
    Transform& target = world.CreateGameObject("Target").GetTransform();
    // At the height of the head, 1 + 0.5 = 1.5, and equally far along X and Z, so the way to face
    // it is a pure turn of 45 degrees.
    target.SetPosition(Vector3(3.0f, 1.5f, 3.0f));
    auto* look = body.AddComponent<LookAtIK>();
    look->head = Ref<Transform>(&head);
    look->spine = {Ref<Transform>(&neck)};
    look->target = Ref<Transform>(&target);

    // Compared for exact equality below: weight 0 must leave the rotations untouched, not merely
    // close.
    look->weight = 0.0f;
    const Quaternion neckBefore = neck.Rotation();
    const Quaternion headBefore = head.Rotation();
    Step(3);
    EXPECT_EQ(head.Rotation(), headBefore);
    EXPECT_EQ(neck.Rotation(), neckBefore);

    look->weight = 1.0f;
    Step(1);
    // Worked out after the step, because turning the neck can carry the head with it.
    const Vector3 aim = engine::math::Normalized(target.Position() - head.Position());
    EXPECT_NEAR(Distance(head.Forward(), aim), 0.0f, 1e-4f);
    EXPECT_GT(engine::math::Angle(neck.Rotation(), neckBefore), 1.0f) << "the body takes part of the turn";

    // Nothing animates these bones: the solve must not pile up from frame to frame.
    look->weight = 0.5f;
    Step(1);
    // The half-weighted pose after one frame is the reference; ten more frames with the same
    // weight must end in the same place.
    const Quaternion half = head.Rotation();
    Step(10);
    EXPECT_NEAR(engine::math::Angle(head.Rotation(), half), 0.0f, 1e-3f);

    // No step follows, so the pose has to return within the SetEnabled call itself.
    look->SetEnabled(false);
    EXPECT_EQ(head.Rotation(), headBefore) << "switching off gives the pose back";
}

TEST_F(Ik, LookAtClampKeepsTheHeadFromTurningRoundBackwards) {
    GameObject& body = world.CreateGameObject("Body");
    Transform& head = Child(body.GetTransform(), "Head", Vector3(0.0f, 1.0f, 0.0f));
    auto* look = body.AddComponent<LookAtIK>();
    look->head = Ref<Transform>(&head);
    // No target transform is set, so this point is used. It lies level with the head, 180 degrees
    // from its forward direction, which leaves the clamp alone to decide the angle. There is no
    // spine either, so the head makes the whole turn.
    look->targetPosition = Vector3(0.0f, 1.0f, -5.0f); // straight behind
    look->clampWeight = 0.5f;                          // at most 90 degrees
    Step(1);
    EXPECT_NEAR(engine::math::Angle(head.Rotation(), engine::math::k_Identity), 90.0f, 0.5f);
}

class TwoBone : public Ik {
protected:
    // Builds a hanging arm with its root at the origin and both weights still 0; each test raises
    // the ones it needs.
    void SetUp() override {
        GameObject& go = world.CreateGameObject("Character");
        root = &go.GetTransform();
        shoulder = &Child(*root, "Shoulder", Vector3(0.0f, 2.0f, 0.0f));
        // The small offset gives the elbow a side to bend to, which a perfectly straight arm would
        // not have.
        elbow = &Child(*shoulder, "Elbow", Vector3(0.0f, -1.0f, 0.05f)); // slightly bent forward
        hand = &Child(*elbow, "Hand", Vector3(0.0f, -1.0f, 0.0f));
        // About 1.28 from the shoulder, well inside the arm's reach of about 2, so the elbow has
        // to bend.
        target = &Child(*root, "Grip", Vector3(0.8f, 1.2f, 0.6f));
        target->SetRotation(engine::math::Euler(0.0f, 0.0f, 45.0f));
        ik = go.AddComponent<BipedIK>();
        ik->rightHand.upper = Ref<Transform>(shoulder);
        ik->rightHand.lower = Ref<Transform>(elbow);
        ik->rightHand.hand = Ref<Transform>(hand);
        ik->rightHand.target = Ref<Transform>(target);
    }
    Transform* root = nullptr;
    Transform* shoulder = nullptr;
    Transform* elbow = nullptr;
    Transform* hand = nullptr;
    Transform* target = nullptr;
    BipedIK* ik = nullptr;
};

TEST_F(TwoBone, HandReachesAReachableTargetWithBoneLengthsKept) {
    // Measured before the first solve, so that any stretching of the bones would show afterwards.
    const float upper = Distance(shoulder->Position(), elbow->Position());
    const float lower = Distance(elbow->Position(), hand->Position());
    const Vector3 handBefore = hand->Position();
    Step(1);
    EXPECT_EQ(hand->Position(), handBefore) << "weights 0 leave the arm";

    ik->rightHand.positionWeight = 1.0f;
    ik->rightHand.rotationWeight = 1.0f;
    Step(1);
    EXPECT_NEAR(Distance(hand->Position(), target->Position()), 0.0f, 1e-4f);
    EXPECT_NEAR(Distance(shoulder->Position(), elbow->Position()), upper, 1e-4f);
    EXPECT_NEAR(Distance(elbow->Position(), hand->Position()), lower, 1e-4f);
    EXPECT_NEAR(engine::math::Angle(hand->Rotation(), target->Rotation()), 0.0f, 0.05f);
    EXPECT_GT(elbow->Position().z, 0.0f) << "the elbow keeps bending the way it did";
}

TEST_F(TwoBone, UnreachableTargetStretchesTheArmTowardsIt) {
    // Level with the shoulder and 5 units ahead, far beyond the reach. The hand must stop at about
    // 2, the sum of both bones, on the line to the target.
    target->SetPosition(Vector3(0.0f, 2.0f, 5.0f));
    ik->rightHand.positionWeight = 1.0f;
    Step(1);
    const Vector3 direction = engine::math::Normalized(target->Position() - shoulder->Position());
    const Vector3 reach = hand->Position() - shoulder->Position();
    EXPECT_NEAR(engine::math::Magnitude(reach), 2.0f, 1e-2f);
    EXPECT_NEAR(Distance(engine::math::Normalized(reach), direction), 0.0f, 1e-3f);
}

TEST_F(Ik, HandPoserBlendsFingersWhileEnabled) {
    GameObject& hand = world.CreateGameObject("Hand");
    Transform& finger = Child(hand.GetTransform(), "Finger", Vector3(0.1f, 0.0f, 0.0f));
    GameObject& grip = world.CreateGameObject("GripPose");
    // The pose hierarchy mirrors the hand, with a child of the same name and offset, so the two
    // differ only in the finger's rotation.
    Transform& posed = Child(grip.GetTransform(), "Finger", Vector3(0.1f, 0.0f, 0.0f));
    posed.SetLocalRotation(engine::math::Euler(80.0f, 0.0f, 0.0f));
    auto* poser = hand.AddComponent<HandPoser>();
    Step(1);
    EXPECT_EQ(finger.LocalRotation(), engine::math::k_Identity) << "no pose root, no pose";
    poser->poseRoot = Ref<Transform>(&grip.GetTransform());
    Step(1);
    EXPECT_NEAR(engine::math::Angle(finger.LocalRotation(), posed.LocalRotation()), 0.0f, 1e-3f);
    // As with the look-at, the finger must be back before another step runs.
    poser->SetEnabled(false);
    EXPECT_EQ(finger.LocalRotation(), engine::math::k_Identity);
}

TEST_F(Ik, FootGrounderPlacesFeetOnTheProbedGroundByWeight) {
    GameObject& go = world.CreateGameObject("Legs");
    // The pelvis is 1 above the origin and each leg is two bones of about 0.5, so the feet start
    // at height 0. The shins sit slightly forward to give the knees a direction to bend.
    Transform& pelvis = Child(go.GetTransform(), "Pelvis", Vector3(0.0f, 1.0f, 0.0f));
    Transform& left = Child(pelvis, "LeftThigh", Vector3(-0.2f, 0.0f, 0.0f));
    Transform& leftShin = Child(left, "LeftShin", Vector3(0.0f, -0.5f, 0.05f));
    Transform& leftFoot = Child(leftShin, "LeftFoot", Vector3(0.0f, -0.5f, 0.0f));
    Transform& right = Child(pelvis, "RightThigh", Vector3(0.2f, 0.0f, 0.0f));
    Transform& rightShin = Child(right, "RightShin", Vector3(0.0f, -0.5f, 0.05f));
    Transform& rightFoot = Child(rightShin, "RightFoot", Vector3(0.0f, -0.5f, 0.0f));
    auto* grounder = go.AddComponent<FootGrounder>();
    grounder->pelvis = Ref<Transform>(&pelvis);
    // Each leg is listed from thigh to shin to foot. The ground function tells the two apart by
    // the sign of x, so the feet must stay on their own sides.
    grounder->legs = {{Ref<Transform>(&left), Ref<Transform>(&leftShin), Ref<Transform>(&leftFoot)},
                      {Ref<Transform>(&right), Ref<Transform>(&rightShin), Ref<Transform>(&rightFoot)}};
    // A step: ground 0.2 up under the left foot, 0.2 down under the right.
    grounder->groundHeight = [](Vector3 p) -> std::optional<float> { return p.x < 0.0f ? 0.2f : -0.2f; };
    const float rightBefore = rightFoot.Position().y;

    grounder->weight = 0.0f;
    Step(1);
    EXPECT_FLOAT_EQ(rightFoot.Position().y, rightBefore);

    grounder->weight = 1.0f;
    // Several steps, because a pelvis offset that piled up would sink further with each frame.
    Step(3);
    // From a pelvis at 0.8 the left foot at 0.2 is only 0.6 below, so that knee bends, while the
    // right leg needs its full length of 1.0 to reach -0.2.
    EXPECT_NEAR(leftFoot.Position().y, 0.2f, 1e-3f);
    EXPECT_NEAR(rightFoot.Position().y, -0.2f, 1e-3f);
    // 1.0 plus the lower ground's -0.2. Without the drop the right leg would be too short.
    EXPECT_NEAR(pelvis.Position().y, 0.8f, 1e-4f) << "the pelvis drops for the lower foot";

    grounder->weight = 0.5f;
    Step(1);
    // Half of the way from 0 to -0.2, measured from the original pose and not from the fully
    // grounded one of the frame before.
    EXPECT_NEAR(rightFoot.Position().y, -0.1f, 1e-3f);
}

} // namespace
