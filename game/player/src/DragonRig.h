#pragma once

// The dragon skeleton shared by the model builder and the clip generator: which bones exist,
// where each sits in its parent at rest, and the pose type the clips are written in.

#include "engine/anim/ProceduralRig.h"

#include <cstddef>

namespace game::dragon::rig {

enum class Bone : int {
    Hips,
    Spine,
    Chest,
    Neck,
    Neck2,
    Head,
    Jaw,
    LeftWing,
    LeftForeWing,
    RightWing,
    RightForeWing,
    Tail1,
    Tail2,
    Tail3,
    Tail4,
    Tail5,
    LeftArm,
    LeftForearm,
    LeftHand,
    RightArm,
    RightForearm,
    RightHand,
    LeftThigh,
    LeftShin,
    LeftFoot,
    RightThigh,
    RightShin,
    RightFoot,
    Count
};

using Kit = engine::anim::ProceduralRig<Bone>;
using BoneDef = Kit::BoneDef;
using Pose = Kit::Pose;
inline constexpr size_t k_BoneCount = Kit::k_BoneCount;

inline constexpr size_t Index(Bone b) {
    return Kit::Index(b);
}

/// Parents come before their children.
const Kit::BoneTable& Bones();

inline const BoneDef& Def(Bone b) {
    return Bones()[Index(b)];
}

} // namespace game::dragon::rig
