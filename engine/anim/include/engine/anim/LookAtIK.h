#pragma once

#include "engine/anim/IkSolver.h"
#include "engine/reflect/TypeBuilder.h"

#include <vector>

namespace engine::anim {

/// Turns the spine and head so that the head's `axis` points at the target.
class LookAtIK : public IkSolver {
public:
    static void Bind(TypeBuilder<LookAtIK>& t);

    Ref<Transform> target;        ///< looked at when set
    Vector3 targetPosition{0.0f}; ///< world point looked at when `target` is empty
    float weight = 1.0f;          ///< 0 leaves the pose alone, 1 looks fully
    float bodyWeight = 0.5f;      ///< share of the turn the spine takes, split evenly
    float headWeight = 1.0f;      ///< how much of the remaining turn the head takes
    float clampWeight = 0.5f; ///< 0 free; else the look stays within 180 * (1 - clamp) degrees of the head's
                              ///< animated direction
    Ref<Transform> head;
    std::vector<Ref<Transform>> spine; ///< from the hips up to the neck
    Vector3 axis{0.0f, 0.0f, 1.0f};    ///< the head's local forward

    int SolveOrder() const override { return 3; }

protected:
    void CollectBones(std::vector<Transform*>& out) const override;
    void OnSolve() override;
};

} // namespace engine::anim
