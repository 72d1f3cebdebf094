#pragma once

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/reflect/TypeBuilder.h"

#include <memory>
#include <string>
#include <vector>

namespace engine::anim {
class AnimationClip;
class AnimationSystem;
} // namespace engine::anim

namespace game {

/// Bone paths of the villager skeleton, relative to the object that carries the VillagerModel
/// and its Animator. The figure faces +Z with its feet on the object's origin, about 1.75 units
/// tall at scale 1.
namespace villager {
inline constexpr const char* k_Model = "Model";
inline constexpr const char* k_Hips = "Model/Hips";
inline constexpr const char* k_Spine = "Model/Hips/Spine";
inline constexpr const char* k_Chest = "Model/Hips/Spine/Chest";
inline constexpr const char* k_Neck = "Model/Hips/Spine/Chest/Neck";
inline constexpr const char* k_Head = "Model/Hips/Spine/Chest/Neck/Head";
inline constexpr const char* k_LeftArm = "Model/Hips/Spine/Chest/LeftArm";
inline constexpr const char* k_LeftForearm = "Model/Hips/Spine/Chest/LeftArm/LeftForearm";
inline constexpr const char* k_LeftHand = "Model/Hips/Spine/Chest/LeftArm/LeftForearm/LeftHand";
inline constexpr const char* k_RightArm = "Model/Hips/Spine/Chest/RightArm";
inline constexpr const char* k_RightForearm = "Model/Hips/Spine/Chest/RightArm/RightForearm";
inline constexpr const char* k_RightHand = "Model/Hips/Spine/Chest/RightArm/RightForearm/RightHand";
inline constexpr const char* k_LeftThigh = "Model/Hips/LeftThigh";
inline constexpr const char* k_LeftShin = "Model/Hips/LeftThigh/LeftShin";
inline constexpr const char* k_LeftFoot = "Model/Hips/LeftThigh/LeftShin/LeftFoot";
inline constexpr const char* k_RightThigh = "Model/Hips/RightThigh";
inline constexpr const char* k_RightShin = "Model/Hips/RightThigh/RightShin";
inline constexpr const char* k_RightFoot = "Model/Hips/RightThigh/RightShin/RightFoot";

/// Clip names of the "Villager" controller's states. Throw and PullLever call the animator
/// object's "ActionEvents" operation with "Throw" / "Pull" at their key moment; Throw calls it
/// with "Pick" first, as the wind-up starts.
inline constexpr const char* k_ClipNone = "VillagerNone";
inline constexpr const char* k_ClipIdle = "VillagerIdle";
inline constexpr const char* k_ClipTalk = "VillagerTalk";
inline constexpr const char* k_ClipWave = "VillagerWave";
inline constexpr const char* k_ClipPoint = "VillagerPoint";
inline constexpr const char* k_ClipThrow = "VillagerThrow";
inline constexpr const char* k_ClipPullLever = "VillagerPullLever";
inline constexpr const char* k_ClipCelebrate = "VillagerCelebrate";

/// The clips, built on first use and shared for the rest of the process.
const std::vector<std::shared_ptr<engine::anim::AnimationClip>>& Clips();
/// Makes the villager clips available to `system` by name (again is harmless).
void RegisterClips(engine::anim::AnimationSystem& system);
} // namespace villager

/// Body shapes a villager can take.
enum class VillagerBody {
    Adult,    ///< plain shirt and trousers, short hair
    Stout,    ///< broad and round, an apron
    Elder,    ///< a long robe, a white beard, a little stooped
    Fisherman ///< a broad oilskin coat, a sou'wester hat, a dark beard
};

/// Builds a humanoid villager under its object when created: a skeleton of `villager::` bones
/// carrying flat-shaded primitives in the colours below, scaled by `scale`. Then it registers the
/// villager clips and gives the Animator on the same object the controller `controller` when it
/// has none. List it before the Animator in a scene.
class VillagerModel : public engine::Behaviour {
public:
    static void Bind(engine::TypeBuilder<VillagerModel>& t);

    VillagerBody body = VillagerBody::Adult;
    engine::math::Color skinColor{0.93f, 0.74f, 0.58f};
    engine::math::Color shirtColor{0.36f, 0.52f, 0.78f};
    engine::math::Color trousersColor{0.42f, 0.32f, 0.24f};
    engine::math::Color hairColor{0.35f, 0.22f, 0.12f};
    engine::math::Color bootColor{0.25f, 0.18f, 0.13f};
    float scale = 1.0f;
    std::string controller = "Villager";

    bool IsBuilt() const { return m_built; }

protected:
    void OnCreated() override;

private:
    void BuildSkeleton();
    void BindAnimator();
    bool m_built = false;
};

void RegisterVillagerTypes();

} // namespace game
