#pragma once

#include "engine/core/Component.h"
#include "engine/io/Log.h"
#include "game/core/GameManager.h"

namespace game {

/// A per-frame subscriber of the hub. `Self` joins the hub's per-frame list with its public
/// `TickUpdate` when enabled (AddUpdate) and leaves it when disabled (RemoveUpdate); it takes no
/// per-frame engine call of its own.
template <class Self> class IUpdateOptimizer {
public:
    void AddUpdate() {
        if (GameManager* hub = Hub())
            hub->m_TickUpdate.template Add<&Self::TickUpdate>(static_cast<Self*>(this));
    }
    void RemoveUpdate() {
        if (GameManager* hub = GameManager::Instance())
            hub->m_TickUpdate.template Remove<&Self::TickUpdate>(static_cast<Self*>(this));
    }

protected:
    ~IUpdateOptimizer() = default;

private:
    GameManager* Hub() {
        GameManager* hub = GameManager::Instance();
        if (!hub && !m_reported) {
            m_reported = true;
            engine::io::LogError("'" + static_cast<Self*>(this)->GetName() +
                                 "' needs a GameManager in its scene to tick; it stays still");
        }
        return hub;
    }
    bool m_reported = false;
};

/// A per-frame subscriber that ticks through the hub exactly while it is enabled: it joins the
/// hub's per-frame list when enabled and leaves it when disabled. `Base` is the behaviour it
/// derives from (an interface of the core or of a subsystem, or the plain engine behaviour).
template <class Self, class Base = engine::Behaviour>
class TickBehaviour : public Base, public IUpdateOptimizer<Self> {
protected:
    void OnEnabled() override { this->AddUpdate(); }
    void OnDisabled() override { this->RemoveUpdate(); }
};

/// A physics-step subscriber of the hub, the same against its physics-step list.
template <class Self> class IFixedUpdateOptimizer {
public:
    void AddFixedUpdate() {
        if (GameManager* hub = GameManager::Instance())
            hub->m_FixedTickUpdate.template Add<&Self::FixedTickUpdate>(static_cast<Self*>(this));
    }
    void RemoveFixedUpdate() {
        if (GameManager* hub = GameManager::Instance())
            hub->m_FixedTickUpdate.template Remove<&Self::FixedTickUpdate>(static_cast<Self*>(this));
    }

protected:
    ~IFixedUpdateOptimizer() = default;
};

/// Managers that join the hub's initialisation list when their InitFromGameManager flag is set.
template <class Self> void JoinHubInit(Self* self) {
    if (GameManager* hub = GameManager::Instance())
        hub->m_InitAllBehavior.template Add<&Self::Init>(self);
    else
        engine::io::LogError("'" + self->GetName() +
                             "' asks the GameManager to initialise it, but there is none");
}

} // namespace game
