#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

#include <vector>

namespace engine::anim {

namespace detail {

/// What an IK solver wrote to its bones, so that it can take it back. Animated bones are posed
/// afresh every frame, but bones nobody animates would otherwise pile one frame's correction on
/// the last: a bone that still holds exactly what the solver wrote gets its pre-solve pose back
/// before the next solve, or when the solver is switched off.
class BoneMemory {
public:
    /// Takes back last frame's writes where they are still in place, then remembers `bones` as
    /// they are now.
    void Begin(const std::vector<Transform*>& bones);
    /// Remembers what the solve left in the bones.
    void End();
    /// Takes back the last writes still in place and forgets the bones.
    void Restore();

private:
    struct Entry {
        Ref<Transform> bone;
        Vector3 basePosition{0.0f};
        Quaternion baseRotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vector3 writtenPosition{0.0f};
        Quaternion writtenRotation{1.0f, 0.0f, 0.0f, 0.0f};
        bool written = false;
    };
    void Undo();
    std::vector<Entry> m_entries;
};

} // namespace detail

/// Base of the IK components. AnimationSystem::Update runs every active and enabled solver once
/// per frame, right after the animator above it (on its object or a parent) has posed the bones;
/// solvers with no animator above them run after all animators. Within one animator the order is
/// foot grounders, hand effectors, hand posers, then look-at, so the head aims from the final body.
/// Switching a solver off (disabling it, weight 0) leaves the bones as the animation posed them.
class IkSolver : public Behaviour {
public:
    /// Lower runs first within one animator's IK pass.
    virtual int SolveOrder() const = 0;
    /// One solve on the current pose.
    void Solve();

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    /// Every bone the solver may move this frame.
    virtual void CollectBones(std::vector<Transform*>& out) const = 0;
    virtual void OnSolve() = 0;

private:
    detail::BoneMemory m_memory;
    std::vector<Transform*> m_bones;
};

/// Bends a two-bone chain (upper -> lower -> end) so that `end` lands on `target`, or as close
/// as the chain reaches along the line to it. The chain bends towards `bendGoal` when given,
/// else the way it already bends. Only the upper and lower bones turn.
void SolveTwoBone(Transform& upper, Transform& lower, Transform& end, const Vector3& target,
                  const Vector3* bendGoal = nullptr);

} // namespace engine::anim
