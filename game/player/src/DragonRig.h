#pragma once

// The dragon skeleton shared by the model builder and the clip generator: which bones exist and
// where each sits in its parent at rest. Poses, clip sampling and skeleton building are the kit's.

#include "engine/anim/ProceduralRig.h"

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

/// Parents come before their children.
const Kit::BoneTable& Bones();

inline const Kit::BoneDef& Def(Bone b) {
    return Bones()[Kit::Index(b)];
}

} // namespace game::dragon::rig
