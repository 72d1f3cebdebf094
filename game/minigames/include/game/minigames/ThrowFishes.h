#pragma once

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/events/Event.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/ParticleSystem.h"
#include "engine/rig/TargetGroup.h"
#include "engine/time/Sequence.h"
#include "engine/ui/Widgets.h"
#include "game/camera/CameraFocus.h"
#include "game/core/Singletons.h"
#include "game/missions/MiniGameHud.h"
#include "game/missions/TriggerEvents.h"

#include <string>

namespace game {

class GameManager;

/// The fish-catching referee: the counters and their HUD texts, the Start and Jump buttons,
/// the pacing of the throws, the gaze and camera on the flying fish, and the result after the
/// last throw (OnComplete with at least TotalFishesCatch catches, else OnFailed).
class ThrowFishes : public engine::Behaviour {
public:
    static ThrowFishes* Instance() { return _Instance.Get(); }

    engine::Ref<engine::anim::Animator> Viking;
    engine::Ref<engine::anim::Animator> Dragon; ///< the catching dragon; a look-at solver sits on it
    engine::Ref<engine::Transform> DragonLookAt;
    engine::Ref<AS::CameraFocus> cameraFocus;
    engine::Ref<engine::Transform> CamLookAt;
    engine::Ref<engine::rig::TargetGroup> targetGroup; ///< member 1 follows the flying fish
    int TotalFishesInBucket = 10;
    int TotalFishesCatch = 5;
    InterfaceRef<FishHud> UI; ///< the HUD's fish panel, taken on the first frame
    int FishCount = 0;
    engine::Ref<GameManager> gameManager;
    engine::Ref<engine::ui::Button> jumpBtn;
    int totalChances = 0;
    engine::Event<> OnComplete;
    engine::Event<> OnFailed;

    /// Stages the game: fisherman idle, focus shot, the game's characters in.
    void StartLevel();
    /// True: the game's characters and HUD in, the player's dragon out; false the reverse.
    void ActiveChar(bool status);
    /// One throw: 1 s, the throw animation, the bucket label, one chance less.
    void ThrowFish();
    /// The catching dragon jumps, unless it is still in its last jump or its chance at the coming
    /// fish is spent: a jump holds the dragon for `k_JumpCommit` seconds of game time (a press in
    /// that time does nothing), and the first press after the fisherman starts a throw is that
    /// fish's one chance until it is scored (a jump, or nothing while a jump is still going on).
    /// So only a jump timed to the fish catches it, and pressing blindly spends the chance before
    /// the fish comes. A catch frees the dragon at once.
    void JumpDragon();
    /// The jump's rise, fall and landing (0.4 + 0.15 + 0.45 s).
    static constexpr double k_JumpCommit = 1.0;
    /// Gaze and camera follow the launched fish.
    void LookAtFish(engine::Transform* t);
    /// Gaze and camera back to their resting targets.
    void RefreshLookAt();
    /// The slow-motion beat of a catch: time scale 0.3 for 0.2 s of game time.
    void CatchPause();
    /// Scores one fish (caught or not) and goes on to the next throw or the result.
    void ScoreChecker(bool pick);
    void PickFish() { ++FishCount; }

    static void Bind(engine::TypeBuilder<ThrowFishes>& t);

protected:
    void OnCreated() override { _Instance.Record(this); }
    void OnFirstFrame() override;

private:
    engine::Sequence Throw();
    engine::Sequence Score(bool pick);
    engine::Sequence SlowMotion();
    double m_jumpReadyAt = -1.0;  ///< game time from which a press jumps again
    bool m_fishComing = false;    ///< a throw has started and its fish is not yet scored
    bool m_jumpedForFish = false; ///< the first press since that throw started has come
    static inline LookedUpInstance<ThrowFishes> _Instance;
};

/// The fisherman's hand: spawns a fish there and throws it.
class ThrowObject : public engine::Behaviour {
public:
    std::string Fish; ///< resource template; a kinematic body until thrown, a collider, the fish tag
    engine::Ref<engine::Transform> FishPickPoint;
    float Speed = 10.0f; ///< along the fish's own up axis, units per second
    float ForceZ = 3.0f; ///< along world +Z
    engine::ForceMode forceMode = engine::ForceMode::Force;
    engine::Ref<engine::GameObject> fish;
    engine::Ref<ThrowFishes> throwFishes;

    /// A new fish in the hand.
    void PickFish();
    /// Lets the fish go and launches it.
    void Throw();

    static void Bind(engine::TypeBuilder<ThrowObject>& t);

protected:
    void OnFirstFrame() override;
};

/// Aims the fisherman's throws. On its first frame it gives `Thrower` (by default the ThrowObject
/// on this object) the right hand of the villager `Character` as its pick point when the thrower
/// has none, so the fish rides in that hand. `Aim`, called at the throw's release just before the
/// thrower's `Throw`, turns the fish in hand so that its up axis is the direction that carries
/// it, at the thrower's `Speed` under the physics world's gravity, to `Target`: the flatter of the
/// two arcs that reach it, or 45 degrees up toward it when it is out of reach.
class ThrowAim : public engine::Behaviour {
public:
    engine::Ref<ThrowObject> Thrower;
    engine::Ref<engine::Transform> Character;
    engine::Ref<engine::Transform> Target;

    void Aim();
    /// The unit launch direction from `from` to `to` at `speed` under `gravity` (downward,
    /// units per second squared), as `Aim` chooses it.
    static engine::math::Vector3 LaunchDirection(const engine::math::Vector3& from,
                                                 const engine::math::Vector3& to, float speed, float gravity);

    static void Bind(engine::TypeBuilder<ThrowAim>& t);

protected:
    void OnFirstFrame() override;
};

/// The catch volume inside the catching dragon: a fish reaching it while the dragon is in its
/// "Jump" state is caught, otherwise it is a miss (retagged "Dash" so it counts only once).
class CatchFish : public TriggerEvents {
public:
    std::string EatingClip;
    engine::Ref<engine::audio::AudioSource> audioSource;
    engine::Ref<engine::render::ParticleSystem> EatingParticle;
    engine::Ref<engine::render::ParticleSystem> CatchParticle;
    engine::Ref<ThrowFishes> throwFishes;
    engine::Ref<engine::anim::Animator> m_Animator;

    void OnTriggerEnter(engine::Collider& other) override;
    /// The catch decision for one fish: caught when the dragon is jumping. With the relaxed
    /// assist a fish the dragon is not yet jumping for waits a grace time (game seconds) and is
    /// caught if the jump starts within it; otherwise it is missed at once.
    void PickFish(engine::GameObject& other);

    static constexpr float k_RelaxedGrace = 0.3f;

    static void Bind(engine::TypeBuilder<CatchFish>& t);

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    bool Jumping() const;
    void Catch(engine::GameObject& fish, ThrowFishes* referee);
    void Miss(engine::GameObject& fish, ThrowFishes* referee);
    bool m_inGrace = false;
    engine::Ref<engine::GameObject> m_waiting; ///< the fish in its grace time
    float m_graceLeft = 0.0f;                  ///< game seconds
};

} // namespace game
