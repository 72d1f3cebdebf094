#pragma once

// The dragon skeleton shared by the model builder and the clip generator: which bones exist,
// where each sits in its parent at rest, and the pose type the clips are written in.

#include "engine/math/Math.h"

#include <array>
#include <cstddef>

namespace game::dragon::rig {

using engine::math::Quaternion;
using engine::math::Vector3;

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

inline constexpr size_t k_BoneCount = static_cast<size_t>(Bone::Count);

inline constexpr size_t Index(Bone b) {
    return static_cast<size_t>(b);
}

struct BoneDef {
    Bone bone;
    const char* path;  ///< from the animator's object, see DragonModel.h
    int parent;        ///< index of the parent bone; -1 for "Model"
    Vector3 position;  ///< local rest position, at scale 1
    Vector3 restEuler; ///< local rest rotation, Euler degrees
};

/// Parents come before their children.
const std::array<BoneDef, k_BoneCount>& Bones();

inline const BoneDef& Def(Bone b) {
    return Bones()[Index(b)];
}

/// Local rest rotation of a bone.
Quaternion RestRotation(Bone b);

/// A pose as offsets from the rest pose: per bone an Euler rotation (degrees) applied after the
/// rest rotation, and a displacement of the hips from their rest position.
struct Pose {
    std::array<Vector3, k_BoneCount> euler{};
    Vector3 hips{0.0f};

    Vector3& operator[](Bone b) { return euler[Index(b)]; }
    const Vector3& operator[](Bone b) const { return euler[Index(b)]; }
};

} // namespace game::dragon::rig
