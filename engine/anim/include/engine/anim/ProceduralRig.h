#pragma once

// A skeleton built by code from a table of bones, poses written as Euler offsets from its rest
// pose, and clips sampled from poses that are functions of the normalised clip time u in [0, 1].
// A creature is its bone enum, its table and its pose functions; everything else is here.

#include "engine/anim/AnimationClip.h"
#include "engine/core/Assert.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::anim {

/// Shapes for writing motion over the normalised clip time u.
namespace shape {

inline constexpr float k_Tau = 2.0f * math::k_Pi;

/// 0 at t <= 0, 1 at t >= 1, smooth (zero slope at both ends) in between.
inline float Smooth(float t) {
    return math::SmoothStep(0.0f, 1.0f, t);
}
/// 0 up to `a`, 1 from `b` on, smooth in between. Needs a < b.
inline float Window(float u, float a, float b) {
    return Smooth((u - a) / (b - a));
}
/// sin(2π (cycles·u + phase)): `cycles` waves over the clip, periodic in u for whole cycles.
inline float Wave(float u, float cycles = 1.0f, float phase = 0.0f) {
    return std::sin(k_Tau * (cycles * u + phase));
}

} // namespace shape

/// The last part of a bone path ("Model/Hips/Spine" gives "Spine"); a path without '/' is whole.
inline std::string LeafName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

/// A pose of the skeleton whose bones `BoneId` lists, as offsets from its rest pose: per bone an
/// Euler rotation (degrees) applied after the rest rotation, and a displacement of the root bone
/// (the first, the hips) from its rest position.
template <class BoneId> struct RigPose {
    std::array<Vector3, static_cast<size_t>(BoneId::Count)> euler{};
    Vector3 hips{0.0f};

    Vector3& operator[](BoneId b) { return euler[static_cast<size_t>(b)]; }
    const Vector3& operator[](BoneId b) const { return euler[static_cast<size_t>(b)]; }
};

/// `a` at w = 0, `b` at w = 1, every angle and the root's displacement linear in between.
template <class BoneId> RigPose<BoneId> Mix(const RigPose<BoneId>& a, const RigPose<BoneId>& b, float w) {
    RigPose<BoneId> out;
    for (size_t i = 0; i < out.euler.size(); ++i)
        out.euler[i] = a.euler[i] + (b.euler[i] - a.euler[i]) * w;
    out.hips = a.hips + (b.hips - a.hips) * w;
    return out;
}

/// The kit for one skeleton. `BoneId` is an enum class listing the bones, ending in `Count`; the
/// first bone is the root of the skeleton (the hips), the only one that a pose moves.
template <class BoneId> class ProceduralRig {
public:
    using Bone = BoneId;
    static constexpr size_t k_BoneCount = static_cast<size_t>(Bone::Count);
    /// Key rate of sampled clips: keys per second of clip time.
    static constexpr float k_KeysPerSecond = 30.0f;

    static constexpr size_t Index(Bone b) { return static_cast<size_t>(b); }

    struct BoneDef {
        Bone bone;
        const char* path;    ///< below the animator's object; the last part names the bone's object
        int parent;          ///< index of the parent bone; -1 for the skeleton's pivot
        Vector3 position;    ///< local rest position, at scale 1
        Vector3 restEuler{}; ///< local rest rotation, Euler degrees
    };
    /// Bones in the order of `Bone`, so parents come before their children.
    using BoneTable = std::array<BoneDef, k_BoneCount>;

    using Pose = RigPose<Bone>;

    static Quaternion RestRotation(const BoneDef& def) { return math::Euler(def.restEuler); }

    /// Every bone path of `bones`, in table order.
    static std::vector<std::string> Paths(const BoneTable& bones) {
        std::vector<std::string> out;
        for (const BoneDef& def : bones)
            out.emplace_back(def.path);
        return out;
    }

    /// Builds the skeleton below `pivot` in table order: each bone a child object named after the
    /// leaf of its path, on its parent's layer, at its rest position and rotation. Right after a
    /// bone is made, `onBone(def, bone)` may dress it (meshes, colliders). Returns the bones'
    /// transforms by bone index.
    template <class OnBone>
    static std::array<Transform*, k_BoneCount> BuildSkeleton(Transform& pivot, const BoneTable& bones,
                                                             OnBone&& onBone) {
        std::array<Transform*, k_BoneCount> made{};
        for (size_t i = 0; i < k_BoneCount; ++i) {
            const BoneDef& def = bones[i];
            VEL_ASSERT(Index(def.bone) == i && def.parent < static_cast<int>(i),
                       "bones are listed in enum order, parents first");
            Transform& parent = def.parent < 0 ? pivot : *made[static_cast<size_t>(def.parent)];
            GameObject& bone = parent.GetGameObject().CreateChild(LeafName(def.path));
            bone.GetTransform().SetLocalPosition(def.position);
            bone.GetTransform().SetLocalRotation(RestRotation(def));
            made[i] = &bone.GetTransform();
            onBone(def, bone);
        }
        return made;
    }

    /// A clip named `name` of `length` seconds keying every bone of `bones` with `pose(u)` at
    /// k_KeysPerSecond (at least three keys, the first at u = 0 and the last at u = 1, so a pose
    /// periodic in u loops seamlessly): rotations as rest rotation times the pose's offset, and
    /// the root bone's position as rest position plus the pose's displacement. Not prepared:
    /// add root motion or events, then call Prepare.
    static std::shared_ptr<AnimationClip> SampleClip(const BoneTable& bones, const char* name, float length,
                                                     bool loop, const std::function<Pose(float)>& pose) {
        auto clip = std::make_shared<AnimationClip>();
        clip->name = name;
        clip->length = length;
        clip->loop = loop;
        const int intervals = std::max(2, static_cast<int>(std::ceil(length * k_KeysPerSecond)));
        // Every curve exists before any is held by pointer: adding curves moves them.
        for (const BoneDef& def : bones)
            clip->Curve(def.path);
        std::vector<BoneCurve*> curves;
        for (const BoneDef& def : bones)
            curves.push_back(&clip->Curve(def.path));
        for (int i = 0; i <= intervals; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(intervals);
            const float t = u * length;
            const Pose p = pose(u);
            for (const BoneDef& def : bones) {
                BoneCurve& curve = *curves[Index(def.bone)];
                curve.rotation.push_back({t, RestRotation(def) * math::Euler(p[def.bone])});
                if (Index(def.bone) == 0)
                    curve.position.push_back({t, def.position + p.hips});
            }
        }
        return clip;
    }
};

} // namespace engine::anim
