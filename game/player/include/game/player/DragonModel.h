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

/// Bone paths of the dragon skeleton, relative to the object that carries the DragonModel (and the
/// animator that plays the dragon clips). Every bone is a child object named after the last part of
/// its path; clips key these paths, IK rigs are wired to them. The model faces +Z with its feet on
/// the object's origin. "Model" is the pivot that leans and that cameras follow; its scale is the
/// model's scale.
namespace dragon {
inline constexpr const char* k_Model = "Model";
inline constexpr const char* k_Hips = "Model/Hips";
inline constexpr const char* k_Spine = "Model/Hips/Spine";
inline constexpr const char* k_Chest = "Model/Hips/Spine/Chest";
inline constexpr const char* k_Neck = "Model/Hips/Spine/Chest/Neck";
inline constexpr const char* k_Neck2 = "Model/Hips/Spine/Chest/Neck/Neck2";
inline constexpr const char* k_Head = "Model/Hips/Spine/Chest/Neck/Neck2/Head";
inline constexpr const char* k_Jaw = "Model/Hips/Spine/Chest/Neck/Neck2/Head/Jaw";
/// Wings: the upper wing hangs from the chest, the fore wing (with the fingers and most of the
/// membrane) from the end of the upper wing.
inline constexpr const char* k_LeftWing = "Model/Hips/Spine/Chest/LeftWing";
inline constexpr const char* k_LeftForeWing = "Model/Hips/Spine/Chest/LeftWing/LeftForeWing";
inline constexpr const char* k_RightWing = "Model/Hips/Spine/Chest/RightWing";
inline constexpr const char* k_RightForeWing = "Model/Hips/Spine/Chest/RightWing/RightForeWing";
/// Tail, from the hips to the tip.
inline constexpr const char* k_Tail1 = "Model/Hips/Tail1";
inline constexpr const char* k_Tail2 = "Model/Hips/Tail1/Tail2";
inline constexpr const char* k_Tail3 = "Model/Hips/Tail1/Tail2/Tail3";
inline constexpr const char* k_Tail4 = "Model/Hips/Tail1/Tail2/Tail3/Tail4";
inline constexpr const char* k_Tail5 = "Model/Hips/Tail1/Tail2/Tail3/Tail4/Tail5";
/// Front legs (the "arms": the hand effectors of a biped IK rig pull on them).
inline constexpr const char* k_LeftArm = "Model/Hips/Spine/Chest/LeftArm";
inline constexpr const char* k_LeftForearm = "Model/Hips/Spine/Chest/LeftArm/LeftForearm";
inline constexpr const char* k_LeftHand = "Model/Hips/Spine/Chest/LeftArm/LeftForearm/LeftHand";
inline constexpr const char* k_RightArm = "Model/Hips/Spine/Chest/RightArm";
inline constexpr const char* k_RightForearm = "Model/Hips/Spine/Chest/RightArm/RightForearm";
inline constexpr const char* k_RightHand = "Model/Hips/Spine/Chest/RightArm/RightForearm/RightHand";
/// Hind legs.
inline constexpr const char* k_LeftThigh = "Model/Hips/LeftThigh";
inline constexpr const char* k_LeftShin = "Model/Hips/LeftThigh/LeftShin";
inline constexpr const char* k_LeftFoot = "Model/Hips/LeftThigh/LeftShin/LeftFoot";
inline constexpr const char* k_RightThigh = "Model/Hips/RightThigh";
inline constexpr const char* k_RightShin = "Model/Hips/RightThigh/RightShin";
inline constexpr const char* k_RightFoot = "Model/Hips/RightThigh/RightShin/RightFoot";

/// Every bone path above, parents before children.
const std::vector<std::string>& BonePaths();

/// Height of the foot and hand bones above the soles, at scale 1 (for foot grounders).
inline constexpr float k_FootHeight = 0.1f;
/// Ground speeds (units per second) carried by the root motion of the walk and run clips.
inline constexpr float k_WalkSpeed = 2.0f;
inline constexpr float k_RunSpeed = 5.0f;

/// Names of the clips the dragon controller plays (registered by code, see RegisterClips).
inline constexpr const char* k_ClipIdle = "DragonIdle";
inline constexpr const char* k_ClipWalk = "DragonWalk";
inline constexpr const char* k_ClipRun = "DragonRun";
inline constexpr const char* k_ClipTurnLeft = "DragonTurnLeft";
inline constexpr const char* k_ClipTurnRight = "DragonTurnRight";
inline constexpr const char* k_ClipJump = "DragonJump";
inline constexpr const char* k_ClipRise = "DragonRise";
inline constexpr const char* k_ClipFall = "DragonFall";
inline constexpr const char* k_ClipLand = "DragonLand";
inline constexpr const char* k_ClipRunLand = "DragonRunLand";
inline constexpr const char* k_ClipTakeOff = "DragonTakeOff";
inline constexpr const char* k_ClipHover = "DragonHover";
inline constexpr const char* k_ClipFly = "DragonFly";
inline constexpr const char* k_ClipGlide = "DragonGlide";
inline constexpr const char* k_ClipAttack = "DragonAttack1";
inline constexpr const char* k_ClipCatch = "DragonCatch";

/// The dragon clips, built on first call and shared for the rest of the process (immutable once
/// prepared). Bone curves use the paths above; walk, run and run-land carry root motion on "".
const std::vector<std::shared_ptr<engine::anim::AnimationClip>>& Clips();

/// Makes every dragon clip available to `system` by name. Adding them again is harmless. Must
/// happen before the "Dragon" controller is first loaded from that system.
void RegisterClips(engine::anim::AnimationSystem& system);
} // namespace dragon

/// Builds the dragon under its object when created: the skeleton of `dragon::` bones, each
/// carrying a flat-shaded low-poly mesh in the colours below, with "Model" (reused when the scene
/// already has a child of that name) scaled by `scale`. Then it registers the dragon clips with
/// the current animation system, gives the Animator on the same object the controller
/// `controller` when it has none yet, and wires the bones into the IK components on the object or
/// below it whose bones are still empty (FootGrounder: hips and four legs; LookAtIK: head, spine
/// and neck; BipedIK: the front legs as hands).
///
/// In a scene, list DragonModel before the Animator, or leave the Animator's controller empty:
/// an animator that loads "Dragon" before the clips exist gets a controller without motions,
/// which this component reports as an error line.
class DragonModel : public engine::Behaviour {
public:
    static void Bind(engine::TypeBuilder<DragonModel>& t);

    engine::math::Color bodyColor{0.3f, 0.66f, 0.47f};   ///< scales, legs, neck, tail
    engine::math::Color bellyColor{0.98f, 0.85f, 0.52f}; ///< belly plates, jaw, throat
    engine::math::Color wingColor{0.97f, 0.52f, 0.30f};  ///< wing membranes, frills, tail spade
    engine::math::Color hornColor{1.0f, 0.95f, 0.80f};   ///< horns, back spikes, claws
    engine::math::Color eyeColor{0.12f, 0.09f, 0.16f};   ///< pupils and nostrils
    float scale = 1.0f;                ///< uniform scale of "Model"; 1 is about 1.5 units tall
    std::string controller = "Dragon"; ///< given to the sibling Animator when it has none; empty for none

    /// True once the skeleton exists below the object.
    bool IsBuilt() const { return m_built; }

protected:
    void OnCreated() override;

private:
    void BuildSkeleton();
    void BindAnimator();
    void WireIk();

    bool m_built = false;
};

} // namespace game
