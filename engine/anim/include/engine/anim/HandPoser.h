#pragma once

#include "engine/anim/IkSolver.h"
#include "engine/reflect/TypeBuilder.h"

namespace engine::anim {

/// Blends the finger bones below its object towards a pose: the bones below `poseRoot`, matched
/// depth-first in child order. Enable it (and set a pose root) to hold a grip; disable it or clear
/// the pose root and the fingers follow the animation again.
class HandPoser : public IkSolver {
public:
    static void Bind(TypeBuilder<HandPoser>& t);

    Ref<Transform> poseRoot;
    float weight = 1.0f;
    float localRotationWeight = 1.0f;
    float localPositionWeight = 0.0f;

    int SolveOrder() const override { return 2; }

protected:
    void CollectBones(std::vector<Transform*>& out) const override;
    void OnSolve() override;
};

} // namespace engine::anim
