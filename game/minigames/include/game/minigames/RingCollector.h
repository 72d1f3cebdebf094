#pragma once

#include "engine/anim/Animator.h"
#include "engine/events/Event.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/render/ParticleSystem.h"
#include "engine/time/Sequence.h"
#include "game/core/Singletons.h"
#include "game/minigames/MaterialSpec.h"
#include "game/missions/MiniGameHud.h"
#include "game/missions/TriggerEvents.h"

#include <string>
#include <vector>

namespace game {

/// The ring flight training: the ordered rings, at most two shown (the one to fly through now
/// and the next), the collected count on the HUD ("3/8") and the completion event.
///
/// Every ring's first child carries the mesh renderer whose material is swapped, the ring or a
/// descendant carries a NavigationIndicator (on only for the current ring), and the ring
/// carries a PickRing. A course has at least two rings.
class RingCollector : public engine::Behaviour {
public:
    /// Looked up by type when none is stored; the first frame stores the running one.
    static RingCollector* Instance() { return _Instance.Get(); }

    std::vector<engine::Ref<engine::GameObject>> Rings;
    MaterialSpec ActiveMaterial;
    MaterialSpec DeactiveMaterial;
    engine::Ref<engine::GameObject> DashEffect;
    engine::Ref<engine::GameObject> MainVolume;
    engine::Event<> OnComplete;
    int currentRing = 0;
    int nextRing = 1;
    int collect = 0;
    InterfaceRef<RingHud> UI; ///< the HUD's ring counter, taken on the first frame

    /// Shows the counter and the first two rings, the current one marked.
    void StartTraining();
    /// Counts one ring and moves the course on.
    void ShowRings();
    /// Shows the dash effect for one second.
    void ShowDashEffect();
    /// OnComplete once every ring is counted.
    void Result();
    /// "collect/rings".
    std::string CounterText() const;

    static void Bind(engine::TypeBuilder<RingCollector>& t);

protected:
    void OnCreated() override { _Instance.Record(this); }
    void OnFirstFrame() override;

private:
    engine::Sequence Dash();
    /// Tells the current mission the rings flown through so far ("3 of 8 rings").
    void ReportRings() const;
    static inline LookedUpInstance<RingCollector> _Instance;
};

/// The trigger volume of one ring: the dragon flying through plays the burst, tells the
/// collector and hides the ring.
class PickRing : public TriggerEvents {
public:
    engine::Ref<engine::render::ParticleSystem> CollectParticle;
    engine::Ref<RingCollector> ringCollector;

    void OnTriggerEnter(engine::Collider& other) override;
    /// The collect reaction for whoever flew through (its animator glides).
    void RingPicked(engine::anim::Animator* animator);

    static void Bind(engine::TypeBuilder<PickRing>& t);

protected:
    void OnFirstFrame() override;
};

} // namespace game
