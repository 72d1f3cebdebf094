#pragma once

// Animators and IK solvers that are active and enabled, in the order they were enabled; kept by
// the components themselves so that the frame's animation step never searches the scene.

namespace engine::anim {
class Animator;
class IkSolver;
} // namespace engine::anim

namespace engine::anim::detail {

void AddAnimator(Animator& animator);
void RemoveAnimator(Animator& animator);
void AddSolver(IkSolver& solver);
void RemoveSolver(IkSolver& solver);

} // namespace engine::anim::detail
