#pragma once

#include "engine/anim/Animator.h"
#include "engine/input/TouchControls.h"
#include "engine/math/Vector.h"
#include "engine/physics/LayerMask.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Widgets.h"

#include <optional>
#include <string>

namespace engine {
class Rigidbody;
}

namespace game {

/// The dragon's fire attack: the power bar, the fire input, the aim and the launch. With a
/// `target` every fireball flies straight at it; without one it flies where the camera looks
/// (or along the mouth when that is more than `maxAngle` off the dragon's heading).
class FireDragon : public engine::Behaviour {
public:
    float FireballSpeed = 40.0f;
    engine::Ref<engine::Transform> FirePoint; ///< the mouth
    std::string Fireball;                     ///< resource template of the fireball
    engine::Ref<engine::Transform> target;
    float maxAngle = 80.0f; ///< degrees
    engine::physics::LayerMask layerMask;
    float lenght = 100.0f;
    engine::Ref<engine::ui::Slider> FireballPowerBar;
    engine::Ref<engine::anim::Animator> m_animator;
    float angle = 0.0f;
    engine::math::Vector3 dir{0.0f};
    engine::Ref<engine::Transform> cam;

    /// Spawns one fireball at the mouth and launches it.
    void FireAttack();
    /// Free aim: `dir` toward what the camera's centre ray hits (or the camera's forward), and
    /// `angle` between the dragon's forward and `dir`.
    void CalculateDir();
    /// Refills the power bar by one frame's share while it is shown and not full.
    void FirebarValue();

    /// Seconds between two shots of a held (or toggled-on) Fire: the power bar alone would let
    /// the second follow the first in the next frame.
    static constexpr float k_RepeatSeconds = 0.5f;
    /// The power bar must hold this much for a shot, which takes `k_ShotCost` from it.
    static constexpr float k_ShotNeeds = 50.0f;
    static constexpr float k_ShotCost = 40.0f;

    static void Bind(engine::TypeBuilder<FireDragon>& t);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    /// Whether the player's Fire asks for a shot this frame, by the chosen way of working Fire.
    bool FireWanted(const engine::input::TouchControls& controls);
    bool m_fireLatched = false;                        ///< toggled-on Fire: shooting until the next press
    float m_sinceShot = 1.0e9f;                        ///< game seconds since the player's last shot
    std::optional<engine::math::Color> m_designedFill; ///< the power bar's own fill colour
};

/// A fireball: explodes on the first collider it touches (the "Ignore Raycast" layer excepted),
/// pushing bodies away.
class Fireball : public engine::Behaviour {
public:
    float Force = 10.0f;   ///< applied times 100
    float Radius = 10.0f;  ///< applied times 100
    std::string explotion; ///< resource template of the explosion effect

    void OnTriggerEnter(engine::Collider& other) override;
    static void Bind(engine::TypeBuilder<Fireball>& t);

protected:
    /// With aim assist on: breaks the first target whose box the ball's path of this frame passed
    /// within the assist's tolerance of, and explodes there.
    void OnFrame() override;

private:
    /// The explosion where the ball is: pushes `pushed` (if any) away and removes the ball.
    void Explode(engine::Rigidbody* pushed);
    engine::math::Vector3 m_last{0.0f}; ///< where the ball was in the previous frame
    bool m_seen = false;                ///< m_last holds a position
};

/// A target that breaks when a fireball touches it: its renderer goes off, the broken version
/// appears at TargetPos, OnHit fires, and both go 2 seconds later. It breaks only once.
class Targets : public engine::Behaviour {
public:
    std::string BreakableTarget; ///< resource template of the broken target
    engine::Ref<engine::Transform> TargetPos;
    engine::Event<> OnHit; ///< invoked once, when the target breaks
    bool broken = false;   ///< set by the first fireball; later ones pass unheard

    void OnTriggerEnter(engine::Collider& other) override;
    /// Breaks the target as a fireball touching it does (once; later calls do nothing).
    void Hit();
    /// Whether the straight path from `from` to `to` comes within `tolerance` metres of one of the
    /// target's enabled colliders' boxes (a box grown by `tolerance` on every side).
    bool PassesNear(const engine::math::Vector3& from, const engine::math::Vector3& to,
                    float tolerance) const;
    static void Bind(engine::TypeBuilder<Targets>& t);
};

} // namespace game
