#pragma once

#include "engine/anim/AnimatorController.h"
#include "engine/anim/StateMachineBehaviour.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/reflect/TypeBuilder.h"

#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace engine::anim {

/// Marks a component that takes its object's root motion itself. When an active and enabled
/// component on the animator's object derives from this (next to Behaviour), the animator calls
/// its Component::OnRootMoved() once per update instead of moving the transform, whatever
/// applyRootMotion says; the component reads Animator::DeltaPosition()/DeltaRotation() there.
/// Without one, the animator moves its object itself when applyRootMotion is on.
///
///     class CharacterController : public engine::Behaviour, public engine::anim::RootMotionReceiver {
///         void OnRootMoved() override;
///     };
class RootMotionReceiver {
public:
    virtual ~RootMotionReceiver() = default;
};

/// Plays an AnimatorController on the bones below its object: parameters, layered state
/// machines with transitions and cross-fades, blend trees, root motion, state behaviours and
/// animation events. Updated once per frame by AnimationSystem::Update while active and enabled.
///
/// Parameters are addressed by name; a name the controller does not have (or of another type)
/// logs one error line the first time this animator sees it and reads as 0 / false; without a
/// controller every parameter reads as 0 / false and writes go nowhere, quietly.
/// Play and CrossFade requests take effect at the start of the next update, so state queries
/// keep describing the current state until then.
class Animator : public Behaviour {
public:
    Animator();
    ~Animator() override;

    static void Bind(TypeBuilder<Animator>& t);

    // --- Designer fields ----------------------------------------------------------------------
    /// Name of the controller file `content/animators/NAME.controller.json`, loaded when the
    /// animator is created (through AnimationSystem::Current()).
    std::string controller;
    /// Multiplies the time step of every state and transition; 0 freezes the animator.
    float speed = 1.0f;
    /// Move the object by the root motion when no RootMotionReceiver on it takes it.
    bool applyRootMotion = false;

    // --- Controller ---------------------------------------------------------------------------
    /// Replaces the controller (null for none): parameters go to their defaults and every layer
    /// to its default state, entered at the next update. Bones are bound at the next update.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* Controller() const { return m_controller.get(); }
    /// The controller as shared, so it can be given back after SetController(nullptr).
    std::shared_ptr<const AnimatorController> SharedController() const { return m_controller; }
    /// Finds the bones again (after the hierarchy below the object changed).
    void Rebind();

    // --- Parameters ---------------------------------------------------------------------------
    void SetFloat(std::string_view name, float value);
    /// Moves the float towards `value` with math::SmoothDamp (smooth time `dampTime` seconds,
    /// step `deltaTime`), keeping the damping velocity per parameter between calls.
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    /// A trigger stays set until a transition that tests it starts (which clears it) or ResetTrigger.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    /// Whether the trigger is set (not yet consumed).
    bool IsTriggerSet(std::string_view name) const;
    /// Quiet lookup: no error line for unknown names.
    bool HasParameter(std::string_view name) const;

    // --- States -------------------------------------------------------------------------------
    /// Jumps to `state` without blending. The default normalised time (minus infinity) starts the
    /// state from its beginning unless it is already the current state, which then carries on.
    void Play(std::string_view state, int layer = 0,
              float normalizedTime = -std::numeric_limits<float>::infinity());
    /// Blends from what the layer plays to `state` over `seconds`, the new state starting
    /// `timeOffset` seconds in. A cross-fade to the playing state restarts it, blending from the
    /// old play. During a transition, the state with the larger weight is the one faded out.
    void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = 0, float timeOffset = 0.0f);
    /// As CrossFadeInFixedTime with the duration in lengths of the current state and the offset
    /// as a normalised time.
    void CrossFade(std::string_view state, float normalizedDuration, int layer = 0,
                   float normalizedOffset = 0.0f);

    /// The layer's current state: the source of a transition while one runs. Empty info for a
    /// layer that does not exist or plays nothing.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    /// The destination of the layer's transition; empty info when none runs.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    AnimatorTransitionInfo GetAnimatorTransitionInfo(int layer) const;
    bool IsInTransition(int layer) const;

    int LayerCount() const;
    /// Index of the layer called `name`, or -1.
    int GetLayerIndex(std::string_view name) const;
    /// Layer weights are in [0, 1]; layer 0 always plays at full weight.
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);

    // --- Root motion (valid after this frame's update, until the next) -------------------------
    /// World-space displacement of the root in the last update.
    math::Vector3 DeltaPosition() const { return m_deltaPosition; }
    /// Turn of the root in the last update, in the object's own frame: the rotation after the
    /// update is Rotation() * DeltaRotation().
    math::Quaternion DeltaRotation() const { return m_deltaRotation; }
    /// DeltaPosition divided by the last update's time step (zero for a zero step).
    math::Vector3 Velocity() const { return m_velocity; }

    // --- Per-frame ----------------------------------------------------------------------------
    /// Advances by `deltaTime` seconds (scaled by `speed`): requests, transitions, poses, root
    /// motion, behaviours, events, root-moved callbacks. AnimationSystem::Update calls it for
    /// every active and enabled animator, then runs its IK; call it directly only in tools.
    void Update(float deltaTime);

    /// Operation for designer wiring: Play on layer 0.
    void PlayState(const std::string& state) { Play(state); }
    void SetTriggerOp(const std::string& name) { SetTrigger(name); }
    void ResetTriggerOp(const std::string& name) { ResetTrigger(name); }

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    struct Impl;
    std::shared_ptr<const AnimatorController> m_controller;
    std::unique_ptr<Impl> m_impl;
    math::Vector3 m_deltaPosition{0.0f};
    math::Quaternion m_deltaRotation{1.0f, 0.0f, 0.0f, 0.0f};
    math::Vector3 m_velocity{0.0f};
};

} // namespace engine::anim
