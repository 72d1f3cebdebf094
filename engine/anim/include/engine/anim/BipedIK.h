#pragma once

#include "engine/anim/IkSolver.h"
#include "engine/reflect/TypeBuilder.h"

namespace engine::anim {

/// One hand of a BipedIK: a two-bone arm pulled towards a target.
struct HandEffector {
    static void Bind(FieldsBuilder<HandEffector>& t);

    Ref<Transform> upper; ///< upper arm
    Ref<Transform> lower; ///< forearm
    Ref<Transform> hand;
    Ref<Transform> target;       ///< nothing happens without one
    Ref<Transform> bendGoal;     ///< the elbow bends towards it when set
    float positionWeight = 0.0f; ///< 0 keeps the animated hand position, 1 puts it on the target
    float rotationWeight = 0.0f; ///< 0 keeps the animated hand rotation, 1 takes the target's
};

/// The hand effectors of a biped rig (arms solved as two-bone chains).
class BipedIK : public IkSolver {
public:
    static void Bind(TypeBuilder<BipedIK>& t);

    HandEffector leftHand;
    HandEffector rightHand;

    int SolveOrder() const override { return 1; }

protected:
    void CollectBones(std::vector<Transform*>& out) const override;
    void OnSolve() override;
};

} // namespace engine::anim
