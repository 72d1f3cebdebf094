#pragma once

// The villager skeleton shared by the model builder and the clip generator. Poses, clip sampling
// and skeleton building are the kit's.

#include "engine/anim/ProceduralRig.h"

namespace game::villager::rig {

/// Arms and legs hang along -Y at rest (every rest rotation is the identity): a pose's x < 0
/// swings a limb forward, z > 0 lifts the right arm out to the side and z < 0 the left.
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

/// Parents come before their children.
const Kit::BoneTable& Bones();

} // namespace game::villager::rig
