#include "DragonRig.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/math/Scalar.h"
#include "game/player/DragonModel.h"

#include <algorithm>
#include <cmath>
#include <functional>

// The dragon's motions are written as functions of the normalised clip time u in [0, 1] that
// return a pose; clips sample them at a fixed key rate. Looping motions are periodic in u, so the
// last key equals the first and the loop is seamless.

namespace game::dragon {

namespace {

using engine::anim::AnimationClip;
using engine::math::Vector3;
using rig::Bone;
using Pose = rig::Kit::Pose;

using engine::anim::shape::k_Tau;
using engine::anim::shape::Smooth;
using engine::anim::shape::Wave;
using engine::anim::shape::Window;

/// The left wing's pose as Euler offsets of the upper and the fore wing; the right wing mirrors it
/// across the body's middle plane, which turns Euler angles (x, y, z) into (x, -y, -z).
struct WingPose {
    Vector3 upper{0.0f};
    Vector3 fore{0.0f};
};

void SetWings(Pose& p, const WingPose& left) {
    p[Bone::LeftWing] = left.upper;
    p[Bone::LeftForeWing] = left.fore;
    p[Bone::RightWing] = {left.upper.x, -left.upper.y, -left.upper.z};
    p[Bone::RightForeWing] = {left.fore.x, -left.fore.y, -left.fore.z};
}

/// Open wings from angles in degrees: `lift` raises the tips, `sweep` turns them back, `fold`
/// folds the fore wing back, `foreLift` raises the fore wing against the upper one.
WingPose Open(float lift, float sweep, float fold, float foreLift = 0.0f, float twist = 0.0f) {
    return WingPose{{twist, -sweep, -lift}, {0.0f, -fold, -foreLift}};
}

void Wings(Pose& p, float lift, float sweep, float fold, float foreLift = 0.0f, float twist = 0.0f) {
    SetWings(p, Open(lift, sweep, fold, foreLift, twist));
}

Vector3 SignedEuler(const engine::math::Quaternion& q) {
    Vector3 e = engine::math::EulerAngles(q);
    for (int i = 0; i < 3; ++i)
        if (e[i] > 180.0f)
            e[i] -= 360.0f;
    return e;
}

/// Folded along the flanks: the upper wing stands up and back from the shoulder, the fore wing
/// runs back towards the hips with its membrane hanging down over the side. Worked out from the
/// directions the wing parts should take in the chest's frame.
WingPose Folded() {
    static const WingPose folded = [] {
        using engine::math::LookRotation;
        using engine::math::Normalized;
        // The upper wing reaches along its local -X, the fore wing too; the membranes trail along -Z.
        const Vector3 upperX = Normalized(Vector3(0.45f, -0.6f, 0.7f));
        const Vector3 upperZ = Normalized(Vector3(0.0f, 0.76f, 0.65f));
        const auto upper = LookRotation(upperZ, engine::math::Cross(upperZ, upperX));
        const Vector3 foreX = Normalized(Vector3(-0.05f, 0.4f, 1.0f));
        const Vector3 foreZ = Normalized(Vector3(0.35f, 1.0f, -0.1f));
        const auto fore = LookRotation(foreZ, engine::math::Cross(foreZ, foreX));
        return WingPose{SignedEuler(upper), SignedEuler(engine::math::Inverse(upper) * fore)};
    }();
    return folded;
}

/// The wings folded along the back, as the dragon carries them on the ground.
void FoldedWings(Pose& p, float breathe = 0.0f) {
    WingPose w = Folded();
    w.upper.z -= breathe;
    SetWings(p, w);
}

enum class Leg { LeftFront, RightFront, LeftHind, RightHind };

void SetLeg(Pose& p, Leg leg, float upper, float lower, float end) {
    static constexpr Bone k_Bones[4][3] = {{Bone::LeftArm, Bone::LeftForearm, Bone::LeftHand},
                                           {Bone::RightArm, Bone::RightForearm, Bone::RightHand},
                                           {Bone::LeftThigh, Bone::LeftShin, Bone::LeftFoot},
                                           {Bone::RightThigh, Bone::RightShin, Bone::RightFoot}};
    const auto& b = k_Bones[static_cast<int>(leg)];
    p[b[0]].x = upper;
    p[b[1]].x = lower;
    p[b[2]].x = end;
}

/// One leg of a gait: `phase` in [0, 1) of this foot, `stance` the share of the cycle the foot is
/// down. The foot travels from front to back while down and swings forward lifted.
void Step(Pose& p, Leg leg, float phase, float stance, float swingDegrees, float liftDegrees) {
    phase -= std::floor(phase);
    float swing = 0.0f;
    float lift = 0.0f;
    if (phase < stance) {
        swing = 1.0f - 2.0f * phase / stance;
    } else {
        const float q = (phase - stance) / (1.0f - stance);
        swing = -1.0f + 2.0f * Smooth(q);
        lift = std::sin(engine::math::k_Pi * q);
    }
    // Negative pitch on the upper bone brings the foot forward; the lower bone tucks it back.
    const float upper = -swingDegrees * swing;
    const float lower = liftDegrees * lift;
    SetLeg(p, leg, upper, lower, -(upper + lower) * 0.85f);
}

/// Swings the tail from side to side, the wave running down to the tip. `pitch` raises every
/// segment; `straighten` takes out that much of the resting droop and curl (1 holds it straight).
void TailSway(Pose& p, float u, float yaw, float pitch = 0.0f, float straighten = 0.0f, float cycles = 1.0f) {
    for (int i = 0; i < 5; ++i) {
        const Bone b = static_cast<Bone>(static_cast<int>(Bone::Tail1) + i);
        p[b].y += yaw * Wave(u, cycles, -0.09f * static_cast<float>(i));
        p[b].x += pitch - straighten * rig::Def(b).restEuler.x;
    }
}

/// Standing still, breathing; u runs once around the breath.
Pose Stand(float u) {
    Pose p;
    const float breath = Wave(u);
    p.hips.y = 0.008f * breath;
    p[Bone::Chest].x = -1.5f * breath;
    p[Bone::Neck].x = -4.0f + 1.5f * breath;
    p[Bone::Head].x = 4.0f;
    p[Bone::Jaw].x = 2.0f;
    SetLeg(p, Leg::LeftFront, 0.0f, 0.0f, 0.0f);
    SetLeg(p, Leg::RightFront, 0.0f, 0.0f, 0.0f);
    SetLeg(p, Leg::LeftHind, 0.0f, 0.0f, 0.0f);
    SetLeg(p, Leg::RightHind, 0.0f, 0.0f, 0.0f);
    FoldedWings(p, 2.0f * breath);
    return p;
}

Pose Idle(float u) {
    Pose p = Stand(u);
    // A slow look around, and the tail idly swishing.
    p[Bone::Neck2].y = 6.0f * Wave(u, 1.0f, 0.1f);
    p[Bone::Head].y = 12.0f * Wave(u, 1.0f, 0.05f);
    p[Bone::Head].z = -4.0f * Wave(u, 1.0f, 0.05f);
    TailSway(p, u, 9.0f);
    return p;
}

Pose Walk(float u) {
    Pose p = Stand(0.0f);
    constexpr float k_Stance = 0.62f;
    Step(p, Leg::LeftHind, u, k_Stance, 26.0f, 50.0f);
    Step(p, Leg::LeftFront, u - 0.25f, k_Stance, 24.0f, 55.0f);
    Step(p, Leg::RightHind, u - 0.5f, k_Stance, 26.0f, 50.0f);
    Step(p, Leg::RightFront, u - 0.75f, k_Stance, 24.0f, 55.0f);
    p.hips.y = -0.018f * std::cos(2.0f * k_Tau * u);
    p[Bone::Hips].z = 2.5f * Wave(u);
    p[Bone::Hips].y = 3.0f * Wave(u);
    p[Bone::Chest].y = -4.0f * Wave(u, 1.0f, 0.25f);
    p[Bone::Chest].z = -2.5f * Wave(u, 1.0f, 0.25f);
    p[Bone::Neck].x = 2.0f + 2.0f * std::cos(2.0f * k_Tau * u);
    p[Bone::Head].x = 2.0f - 2.0f * std::cos(2.0f * k_Tau * u);
    p[Bone::Head].y = 3.0f * Wave(u, 1.0f, 0.5f);
    TailSway(p, u, 10.0f);
    return p;
}

Pose Run(float u) {
    Pose p = Stand(0.0f);
    // A bound: the front legs land together, then the hind legs.
    constexpr float k_Stance = 0.42f;
    Step(p, Leg::LeftFront, u, k_Stance, 38.0f, 70.0f);
    Step(p, Leg::RightFront, u - 0.08f, k_Stance, 38.0f, 70.0f);
    Step(p, Leg::LeftHind, u - 0.5f, k_Stance, 36.0f, 60.0f);
    Step(p, Leg::RightHind, u - 0.58f, k_Stance, 36.0f, 60.0f);
    p.hips.y = 0.035f * (0.5f - 0.5f * std::cos(2.0f * k_Tau * u)) - 0.03f;
    p[Bone::Hips].x = 6.0f * Wave(u, 1.0f, 0.1f);
    p[Bone::Spine].x = -4.0f * Wave(u, 1.0f, 0.1f);
    p[Bone::Chest].x = -5.0f * Wave(u, 1.0f, 0.1f);
    p[Bone::Neck].x = 22.0f + 4.0f * Wave(u, 1.0f, 0.35f);
    p[Bone::Neck2].x = 8.0f;
    p[Bone::Head].x = -20.0f - 4.0f * Wave(u, 1.0f, 0.35f);
    p[Bone::Jaw].x = 6.0f;
    Wings(p, 18.0f + 6.0f * Wave(u, 1.0f, 0.2f), 55.0f, 90.0f, -15.0f, -5.0f);
    TailSway(p, u, 6.0f, 2.0f, 0.6f);
    return p;
}

/// Stepping on the spot while the body turns towards `side` (-1 left, 1 right).
Pose Turn(float u, float side) {
    Pose p = Stand(0.0f);
    constexpr float k_Stance = 0.55f;
    Step(p, Leg::LeftHind, u, k_Stance, 10.0f, 45.0f);
    Step(p, Leg::RightFront, u - 0.25f, k_Stance, 10.0f, 45.0f);
    Step(p, Leg::RightHind, u - 0.5f, k_Stance, 10.0f, 45.0f);
    Step(p, Leg::LeftFront, u - 0.75f, k_Stance, 10.0f, 45.0f);
    p[Bone::Spine].y = 6.0f * side;
    p[Bone::Chest].y = 8.0f * side;
    p[Bone::Chest].z = -3.0f * side;
    p[Bone::Neck].y = 8.0f * side;
    p[Bone::Head].y = 14.0f * side;
    p.hips.y = -0.012f * std::cos(2.0f * k_Tau * u);
    TailSway(p, u, 5.0f);
    for (int i = 0; i < 5; ++i)
        p[static_cast<Bone>(static_cast<int>(Bone::Tail1) + i)].y -= 6.0f * side;
    return p;
}

/// In the air going up: legs tucked, wings half open and raised.
Pose Rise(float u) {
    Pose p = Stand(0.0f);
    SetLeg(p, Leg::LeftFront, -30.0f, 70.0f, 10.0f);
    SetLeg(p, Leg::RightFront, -30.0f, 70.0f, 10.0f);
    SetLeg(p, Leg::LeftHind, 35.0f, 45.0f, 20.0f);
    SetLeg(p, Leg::RightHind, 35.0f, 45.0f, 20.0f);
    p[Bone::Hips].x = -10.0f;
    p[Bone::Neck].x = -6.0f;
    p[Bone::Head].x = -8.0f;
    p[Bone::Jaw].x = 12.0f;
    Wings(p, 48.0f + 4.0f * Wave(u), 30.0f, 40.0f, -10.0f);
    TailSway(p, u, 4.0f, -4.0f);
    return p;
}

/// Coming down: legs reaching for the ground, wings up like a parachute.
Pose Fall(float u) {
    Pose p = Stand(0.0f);
    SetLeg(p, Leg::LeftFront, -28.0f, 20.0f, 10.0f);
    SetLeg(p, Leg::RightFront, -24.0f, 22.0f, 8.0f);
    SetLeg(p, Leg::LeftHind, -18.0f, 22.0f, 0.0f);
    SetLeg(p, Leg::RightHind, -14.0f, 20.0f, 0.0f);
    p[Bone::Hips].x = 6.0f;
    p[Bone::Neck].x = -10.0f;
    p[Bone::Head].x = 10.0f;
    p[Bone::Jaw].x = 8.0f;
    Wings(p, 62.0f + 6.0f * Wave(u, 2.0f), 12.0f, 22.0f, -5.0f, 4.0f * Wave(u, 2.0f));
    TailSway(p, u, 5.0f, 8.0f);
    return p;
}

/// Knees bent at the bottom of a crouch or an impact.
Pose Crouch() {
    Pose p = Stand(0.0f);
    p.hips.y = -0.13f;
    SetLeg(p, Leg::LeftFront, -22.0f, 40.0f, -18.0f);
    SetLeg(p, Leg::RightFront, -22.0f, 40.0f, -18.0f);
    SetLeg(p, Leg::LeftHind, -30.0f, 58.0f, -28.0f);
    SetLeg(p, Leg::RightHind, -30.0f, 58.0f, -28.0f);
    p[Bone::Hips].x = 4.0f;
    p[Bone::Neck].x = 10.0f;
    p[Bone::Head].x = -6.0f;
    return p;
}

Pose Jump(float u) {
    // Crouch, spring (the body stretches up and the legs push back), then tuck in the air. Kept
    // short so that the dragon has left this state before it can land again.
    const Pose crouch = Crouch();
    Pose spring = Rise(0.0f);
    spring.hips.y = 0.12f;
    SetLeg(spring, Leg::LeftHind, 45.0f, 10.0f, 30.0f);
    SetLeg(spring, Leg::RightHind, 45.0f, 10.0f, 30.0f);
    // The body leaves the ground as the state starts, so the crouch is only a flick.
    if (u < 0.15f)
        return Mix(Stand(0.0f), crouch, Window(u, 0.0f, 0.15f));
    if (u < 0.45f)
        return Mix(crouch, spring, Window(u, 0.15f, 0.45f));
    return Mix(spring, Rise(0.0f), Window(u, 0.45f, 1.0f));
}

Pose Land(float u) {
    const Pose impact = Crouch();
    if (u < 0.25f)
        return Mix(Fall(0.0f), impact, Window(u, 0.0f, 0.25f));
    return Mix(impact, Stand(0.0f), Window(u, 0.25f, 1.0f));
}

Pose RunLand(float u) {
    Pose impact = Crouch();
    impact.hips.y = -0.08f;
    if (u < 0.3f)
        return Mix(Fall(0.0f), impact, Window(u, 0.0f, 0.3f));
    return Mix(impact, Run(0.0f), Window(u, 0.3f, 1.0f));
}

/// Flapping on the spot: the body upright, legs dangling; u runs once around a wing beat.
Pose Hover(float u) {
    Pose p = Stand(0.0f);
    const float beat = std::cos(k_Tau * u); // 1 at the top of the stroke, -1 at the bottom
    p.hips.y = -0.05f * beat;
    p[Bone::Hips].x = -28.0f;
    p[Bone::Spine].x = -4.0f;
    p[Bone::Chest].x = -4.0f + 3.0f * beat;
    p[Bone::Neck].x = 22.0f;
    p[Bone::Neck2].x = 8.0f;
    p[Bone::Head].x = 10.0f;
    p[Bone::Jaw].x = 4.0f;
    SetLeg(p, Leg::LeftFront, -10.0f, 55.0f, 20.0f);
    SetLeg(p, Leg::RightFront, -10.0f, 55.0f, 20.0f);
    SetLeg(p, Leg::LeftHind, 8.0f + 5.0f * beat, 25.0f, 35.0f);
    SetLeg(p, Leg::RightHind, 8.0f + 5.0f * beat, 25.0f, 35.0f);
    const float upstroke = std::max(0.0f, Wave(u, 1.0f, 0.5f)); // folding on the way up
    Wings(p, 12.0f + 58.0f * beat, 8.0f - 14.0f * Wave(u), 15.0f + 45.0f * upstroke, -10.0f * beat);
    TailSway(p, u, 8.0f, -6.0f - 4.0f * beat);
    return p;
}

/// Flapping flight, the body level and streamlined.
Pose Fly(float u) {
    Pose p = Stand(0.0f);
    const float beat = std::cos(k_Tau * u);
    p.hips.y = -0.04f * beat;
    p[Bone::Chest].x = 2.0f * beat;
    p[Bone::Neck].x = 38.0f;
    p[Bone::Neck2].x = 14.0f;
    p[Bone::Head].x = -30.0f;
    p[Bone::Jaw].x = 3.0f;
    SetLeg(p, Leg::LeftFront, 55.0f, 70.0f, 30.0f);
    SetLeg(p, Leg::RightFront, 55.0f, 70.0f, 30.0f);
    SetLeg(p, Leg::LeftHind, 70.0f, 30.0f, 50.0f);
    SetLeg(p, Leg::RightHind, 70.0f, 30.0f, 50.0f);
    const float upstroke = std::max(0.0f, Wave(u, 1.0f, 0.5f));
    Wings(p, 8.0f + 50.0f * beat, 10.0f - 10.0f * Wave(u), 10.0f + 40.0f * upstroke, -12.0f * beat,
          4.0f * Wave(u));
    TailSway(p, u, 6.0f, -1.0f, 1.0f);
    for (int i = 1; i < 5; ++i)
        p[static_cast<Bone>(static_cast<int>(Bone::Tail1) + i)].x +=
            4.0f * Wave(u, 1.0f, -0.1f * static_cast<float>(i));
    return p;
}

/// Wings held wide, riding the air; u runs once around a slow sway.
Pose Glide(float u) {
    Pose p = Fly(0.25f);
    p.hips.y = 0.0f;
    p[Bone::Hips].z = 4.0f * Wave(u);
    p[Bone::Chest].x = 0.0f;
    p[Bone::Head].z = -3.0f * Wave(u);
    Wings(p, -4.0f + 3.0f * Wave(u, 2.0f), 18.0f, 6.0f, -4.0f, 3.0f * Wave(u));
    for (int i = 0; i < 5; ++i)
        p[static_cast<Bone>(static_cast<int>(Bone::Tail1) + i)] = Vector3(0.0f);
    TailSway(p, u, 5.0f, -1.0f, 1.0f);
    return p;
}

Pose TakeOff(float u) {
    Pose crouch = Crouch();
    Wings(crouch, 75.0f, 0.0f, 15.0f, -15.0f); // wings raised for the first beat
    Pose leap = Hover(0.5f);                   // bottom of the first downstroke
    leap.hips.y = 0.18f;
    if (u < 0.3f)
        return Mix(Stand(0.0f), crouch, Window(u, 0.0f, 0.3f));
    if (u < 0.55f)
        return Mix(crouch, leap, Window(u, 0.3f, 0.55f));
    return Mix(leap, Hover(0.0f), Window(u, 0.55f, 1.0f));
}

/// The fireball: rear back, thrust the head forward with the jaw wide, recover. The wings flare,
/// so it reads on the ground and in the air.
Pose Attack(float u) {
    Pose base = Stand(0.0f);
    Wings(base, 45.0f, 25.0f, 45.0f, -10.0f);
    Pose rear = base;
    rear[Bone::Chest].x = -10.0f;
    rear[Bone::Neck].x = -22.0f;
    rear[Bone::Neck2].x = -14.0f;
    rear[Bone::Head].x = -8.0f;
    rear[Bone::Jaw].x = 14.0f;
    Wings(rear, 62.0f, 15.0f, 30.0f, -15.0f);
    Pose thrust = base;
    thrust.hips.y = -0.04f;
    thrust[Bone::Chest].x = 6.0f;
    thrust[Bone::Neck].x = 34.0f;
    thrust[Bone::Neck2].x = 12.0f;
    thrust[Bone::Head].x = -4.0f;
    thrust[Bone::Jaw].x = 38.0f;
    Wings(thrust, 0.0f, 35.0f, 55.0f, 0.0f);
    const Pose stand = Stand(0.0f);
    if (u < 0.4f)
        return Mix(Mix(stand, base, Window(u, 0.0f, 0.15f)), rear, Window(u, 0.0f, 0.4f));
    if (u < 0.55f)
        return Mix(rear, thrust, Window(u, 0.4f, 0.55f));
    return Mix(thrust, stand, Window(u, 0.65f, 1.0f));
}

/// The snap at a fish: jaw wide, bite, a quick chew.
Pose Catch(float u) {
    Pose p = Rise(0.0f);
    const float open = u < 0.2f ? Window(u, 0.0f, 0.15f) : 1.0f - Window(u, 0.2f, 0.3f);
    const float chew = u < 0.3f ? 0.0f : std::max(0.0f, std::sin(k_Tau * 2.0f * (u - 0.3f) / 0.7f));
    p[Bone::Jaw].x = 42.0f * open + 10.0f * chew;
    p[Bone::Neck].x = 10.0f * open;
    p[Bone::Head].x = -8.0f + 14.0f * Window(u, 0.15f, 0.25f) * (1.0f - Window(u, 0.5f, 0.9f));
    return p;
}

std::shared_ptr<AnimationClip> MakeClip(const char* name, float length, bool loop,
                                        const std::function<Pose(float)>& pose, float rootSpeed = 0.0f) {
    auto clip = rig::Kit::SampleClip(rig::Bones(), name, length, loop, pose);
    if (rootSpeed != 0.0f)
        clip->Curve("").position = {{0.0f, Vector3(0.0f)}, {length, Vector3(0.0f, 0.0f, rootSpeed * length)}};
    clip->Prepare();
    return clip;
}

} // namespace

const std::vector<std::shared_ptr<AnimationClip>>& Clips() {
    static const std::vector<std::shared_ptr<AnimationClip>> clips = {
        MakeClip(k_ClipIdle, 2.4f, true, Idle),
        MakeClip(k_ClipWalk, 0.6f, true, Walk, k_WalkSpeed),
        MakeClip(k_ClipRun, 0.45f, true, Run, k_RunSpeed),
        MakeClip(k_ClipTurnLeft, 0.6f, true, [](float u) { return Turn(u, -1.0f); }),
        MakeClip(k_ClipTurnRight, 0.6f, true, [](float u) { return Turn(u, 1.0f); }),
        MakeClip(k_ClipJump, 0.4f, false, Jump),
        MakeClip(k_ClipRise, 0.6f, true, Rise),
        MakeClip(k_ClipFall, 0.6f, true, Fall),
        MakeClip(k_ClipLand, 0.45f, false, Land),
        MakeClip(k_ClipRunLand, 0.4f, false, RunLand, 0.8f * k_RunSpeed),
        MakeClip(k_ClipTakeOff, 0.7f, false, TakeOff),
        MakeClip(k_ClipHover, 0.8f, true, Hover),
        MakeClip(k_ClipFly, 0.7f, true, Fly),
        MakeClip(k_ClipGlide, 2.0f, true, Glide),
        MakeClip(k_ClipAttack, 0.8f, false, Attack),
        MakeClip(k_ClipCatch, 0.5f, false, Catch),
    };
    return clips;
}

void RegisterClips(engine::anim::AnimationSystem& system) {
    for (const auto& clip : Clips())
        system.AddClip(clip);
}

} // namespace game::dragon
