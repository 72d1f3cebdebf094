#include "VillagerRig.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/math/Scalar.h"
#include "game/actors/VillagerModel.h"

#include <algorithm>
#include <cmath>
#include <functional>

// Villager motions are poses as functions of the normalised clip time u in [0, 1], sampled at a
// fixed key rate. Looping motions are periodic in u.

namespace game::villager {

namespace {

using engine::anim::AnimationClip;
using engine::math::Vector3;
using rig::Bone;
using Pose = rig::Kit::Pose;

using engine::anim::shape::Wave;
using engine::anim::shape::Window;

/// Standing at ease, arms a little away from the body and elbows soft.
Pose Stand() {
    Pose p;
    p[Bone::LeftArm] = {-4.0f, 0.0f, -7.0f};
    p[Bone::RightArm] = {-4.0f, 0.0f, 7.0f};
    p[Bone::LeftForearm].x = -10.0f;
    p[Bone::RightForearm].x = -10.0f;
    return p;
}

Pose None(float u) {
    Pose p = Stand();
    p[Bone::Chest].x = -1.0f * Wave(u);
    return p;
}

/// Breathing, a slow weight shift and a glance about.
Pose Idle(float u) {
    Pose p = Stand();
    p.hips.x = 0.015f * Wave(u);
    p.hips.y = -0.006f * (0.5f + 0.5f * Wave(u, 2.0f));
    p[Bone::Spine].z = -2.0f * Wave(u);
    p[Bone::Chest].x = -2.0f * Wave(u, 2.0f);
    p[Bone::Head].y = 12.0f * Wave(u, 1.0f, 0.25f);
    p[Bone::Head].x = 3.0f * Wave(u, 2.0f);
    p[Bone::LeftArm].z -= 2.0f * Wave(u, 2.0f);
    p[Bone::RightArm].z += 2.0f * Wave(u, 2.0f);
    return p;
}

/// Talking with the hands: the forearms come up and open in turn, the head nods.
Pose Talk(float u) {
    Pose p = Stand();
    p[Bone::LeftArm] = {-25.0f - 10.0f * Wave(u, 2.0f), 0.0f, -12.0f};
    p[Bone::RightArm] = {-30.0f - 12.0f * Wave(u, 2.0f, 0.5f), 0.0f, 14.0f};
    p[Bone::LeftForearm] = {-55.0f - 15.0f * Wave(u, 2.0f, 0.2f), 0.0f, -10.0f * Wave(u, 2.0f)};
    p[Bone::RightForearm] = {-60.0f - 20.0f * Wave(u, 2.0f, 0.7f), 0.0f, 12.0f * Wave(u, 2.0f, 0.5f)};
    p[Bone::Head].x = 6.0f * Wave(u, 3.0f);
    p[Bone::Head].y = 6.0f * Wave(u);
    p[Bone::Chest].y = 4.0f * Wave(u);
    return p;
}

/// The right arm up, the forearm swinging side to side.
Pose WaveHand(float u) {
    Pose p = Stand();
    p[Bone::RightArm] = {-20.0f, 0.0f, 150.0f};
    p[Bone::RightForearm] = {0.0f, 0.0f, 25.0f * Wave(u, 2.0f)};
    p[Bone::RightHand].z = 10.0f * Wave(u, 2.0f, 0.1f);
    p[Bone::Chest].z = -4.0f;
    p[Bone::Head].z = 5.0f;
    return p;
}

/// Raises the right arm and points ahead, then holds.
Pose Point(float u) {
    Pose point = Stand();
    point[Bone::RightArm] = {-85.0f, 8.0f, 6.0f};
    point[Bone::RightForearm].x = -5.0f;
    point[Bone::Chest].y = -10.0f;
    point[Bone::Head].y = 8.0f;
    return Mix(Stand(), point, Window(u, 0.0f, 0.35f));
}

/// Wind up behind the shoulder, throw forward and follow through; the release is at u = 0.5.
Pose Throw(float u) {
    Pose wind = Stand();
    wind[Bone::RightArm] = {60.0f, 0.0f, 95.0f};
    wind[Bone::RightForearm].x = -70.0f;
    wind[Bone::Chest].y = 25.0f;
    wind[Bone::Spine].x = 6.0f;
    wind[Bone::LeftArm] = {-40.0f, 0.0f, -20.0f};
    Pose release = Stand();
    release[Bone::RightArm] = {-110.0f, 0.0f, 20.0f};
    release[Bone::RightForearm].x = -10.0f;
    release[Bone::Chest].y = -20.0f;
    release[Bone::Spine].x = -8.0f;
    release[Bone::LeftArm] = {10.0f, 0.0f, -25.0f};
    if (u < 0.4f)
        return Mix(Stand(), wind, Window(u, 0.0f, 0.4f));
    if (u < 0.55f)
        return Mix(wind, release, Window(u, 0.4f, 0.55f));
    return Mix(release, Stand(), Window(u, 0.6f, 1.0f));
}

/// Both hands reach up and haul a lever down; the pull lands at u = 0.55.
Pose PullLever(float u) {
    Pose reach = Stand();
    reach[Bone::LeftArm] = {-150.0f, 0.0f, -10.0f};
    reach[Bone::RightArm] = {-150.0f, 0.0f, 10.0f};
    reach[Bone::LeftForearm].x = -15.0f;
    reach[Bone::RightForearm].x = -15.0f;
    reach[Bone::Chest].x = -5.0f;
    Pose pull = Stand();
    pull[Bone::LeftArm] = {-60.0f, 0.0f, -8.0f};
    pull[Bone::RightArm] = {-60.0f, 0.0f, 8.0f};
    pull[Bone::LeftForearm].x = -50.0f;
    pull[Bone::RightForearm].x = -50.0f;
    pull[Bone::Spine].x = 15.0f;
    pull.hips.y = -0.08f;
    pull[Bone::LeftThigh].x = -25.0f;
    pull[Bone::RightThigh].x = -25.0f;
    pull[Bone::LeftShin].x = 35.0f;
    pull[Bone::RightShin].x = 35.0f;
    if (u < 0.35f)
        return Mix(Stand(), reach, Window(u, 0.0f, 0.35f));
    if (u < 0.6f)
        return Mix(reach, pull, Window(u, 0.35f, 0.55f));
    return Mix(pull, Stand(), Window(u, 0.7f, 1.0f));
}

/// Both arms up, a hop on every beat.
Pose Celebrate(float u) {
    Pose p = Stand();
    const float hop = std::max(0.0f, Wave(u, 2.0f));
    p.hips.y = 0.12f * hop;
    p[Bone::LeftArm] = {-10.0f, 0.0f, -150.0f + 15.0f * Wave(u, 2.0f)};
    p[Bone::RightArm] = {-10.0f, 0.0f, 150.0f - 15.0f * Wave(u, 2.0f)};
    p[Bone::LeftForearm].z = -20.0f;
    p[Bone::RightForearm].z = 20.0f;
    p[Bone::LeftThigh].x = -15.0f * hop;
    p[Bone::RightThigh].x = -15.0f * hop;
    p[Bone::LeftShin].x = 25.0f * hop;
    p[Bone::RightShin].x = 25.0f * hop;
    p[Bone::Head].x = -10.0f;
    return p;
}

std::shared_ptr<AnimationClip> MakeClip(const char* name, float length, bool loop,
                                        const std::function<Pose(float)>& pose) {
    return rig::Kit::SampleClip(rig::Bones(), name, length, loop, pose);
}

std::shared_ptr<AnimationClip> WithEvent(std::shared_ptr<AnimationClip> clip, float u, const char* name) {
    clip->events.push_back(engine::anim::AnimationEvent{u * clip->length, "ActionEvents", std::string(name)});
    return clip;
}

std::shared_ptr<AnimationClip> Prepared(std::shared_ptr<AnimationClip> clip) {
    clip->Prepare();
    return clip;
}

} // namespace

const std::vector<std::shared_ptr<AnimationClip>>& Clips() {
    static const std::vector<std::shared_ptr<AnimationClip>> clips = {
        Prepared(MakeClip(k_ClipNone, 3.0f, true, None)),
        Prepared(MakeClip(k_ClipIdle, 4.0f, true, Idle)),
        Prepared(MakeClip(k_ClipTalk, 2.0f, true, Talk)),
        Prepared(MakeClip(k_ClipWave, 1.0f, true, WaveHand)),
        Prepared(MakeClip(k_ClipPoint, 1.2f, false, Point)),
        // The thing thrown comes into the hand as the wind-up starts and leaves it at the release.
        Prepared(
            WithEvent(WithEvent(MakeClip(k_ClipThrow, 1.2f, false, Throw), 0.1f, "Pick"), 0.5f, "Throw")),
        Prepared(WithEvent(MakeClip(k_ClipPullLever, 1.4f, false, PullLever), 0.55f, "Pull")),
        Prepared(MakeClip(k_ClipCelebrate, 1.0f, true, Celebrate)),
    };
    return clips;
}

void RegisterClips(engine::anim::AnimationSystem& system) {
    for (const auto& clip : Clips())
        system.AddClip(clip);
}

} // namespace game::villager
