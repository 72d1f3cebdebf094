#pragma once

#include "engine/core/Transform.h"
#include "engine/events/CallbackList.h"
#include "engine/reflect/TypeBuilder.h"
#include "game/core/HubServices.h"
#include "game/core/Singletons.h"

#include <string>

namespace game {

/// The hub of a gameplay scene: one initialisation list called once on its first frame, one
/// per-frame list called every frame, one physics-step list; the player handle; and wrappers
/// around analytics and ads that never pass a failure on. The layers it forwards to are reached
/// through HubServices.
class GameManager : public engine::Behaviour {
public:
    /// The hub; looked up by type when none is recorded or the recorded one is gone.
    static GameManager* Instance() { return s_instance.Get(); }

    engine::CallbackList<> m_InitAllBehavior; ///< one-time initialisation, called on the first frame
    engine::CallbackList<> m_TickUpdate;      ///< per-frame subscribers
    engine::CallbackList<> m_FixedTickUpdate; ///< per-physics-step subscribers
    /// The player dragon (designer-set); other code reaches the player's components through it.
    engine::Ref<engine::Transform> Player;
    /// The player's input reader; set on the hub's first frame, empty before.
    engine::Ref<PlayerInput> Controller;

    /// Sets Controller from Player, then calls the initialisation list once.
    void InitAllBehavior();
    /// Player control on or off (the input reader's CanControl).
    void SetControlls(bool value);
    /// Moves and turns the player onto the marker and has the services put the camera behind it.
    void SetPlayerPosition(engine::Transform* t);
    /// The engine's global time scale.
    void TimeScale(float time);
    /// Sends an analytics screen hit and logs the text; a failure is swallowed.
    void GoogleAnalytic(const std::string& str);
    /// Requests an interstitial ad; a failure is swallowed and logged as "No Ads".
    void Ads();

    static void Bind(engine::TypeBuilder<GameManager>& t);

protected:
    void OnCreated() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnPhysicsStep() override;

private:
    static inline LookedUpInstance<GameManager> s_instance;
};

} // namespace game
