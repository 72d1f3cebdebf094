#pragma once

// The villager skeleton shared by the model builder and the clip generator.

#include "engine/anim/ProceduralRig.h"

#include <cstddef>

namespace game::villager::rig {

enum class Bone : int {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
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
using BoneDef = Kit::BoneDef; ///< rest rotations are the identity
/// Arms and legs hang along -Y at rest: x < 0 swings a limb forward, z > 0 lifts the right arm
/// out to the side and z < 0 the left.
using Pose = Kit::Pose;
inline constexpr size_t k_BoneCount = Kit::k_BoneCount;

inline constexpr size_t Index(Bone b) {
    return Kit::Index(b);
}

/// Parents come before their children.
const Kit::BoneTable& Bones();

} // namespace game::villager::rig
