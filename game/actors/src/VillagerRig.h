#pragma once

// The villager skeleton shared by the model builder and the clip generator.

#include "engine/math/Math.h"

#include <array>
#include <cstddef>

namespace game::villager::rig {

using engine::math::Vector3;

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

inline constexpr size_t k_BoneCount = static_cast<size_t>(Bone::Count);

inline constexpr size_t Index(Bone b) {
    return static_cast<size_t>(b);
}

struct BoneDef {
    Bone bone;
    const char* path;
    int parent;       ///< index of the parent bone; -1 for "Model"
    Vector3 position; ///< local rest position at scale 1; rest rotations are the identity
};

/// Parents come before their children.
const std::array<BoneDef, k_BoneCount>& Bones();

/// Euler offsets (degrees) from the rest pose per bone, and a displacement of the hips.
/// Arms and legs hang along -Y at rest: x < 0 swings a limb forward, z > 0 lifts the right arm
/// out to the side and z < 0 the left.
struct Pose {
    std::array<Vector3, k_BoneCount> euler{};
    Vector3 hips{0.0f};

    Vector3& operator[](Bone b) { return euler[Index(b)]; }
    const Vector3& operator[](Bone b) const { return euler[Index(b)]; }
};

} // namespace game::villager::rig
