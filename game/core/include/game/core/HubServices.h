#pragma once

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

#include <string>

namespace game {

/// The player's input reader as the hub sees it: the switch that lets player input through.
/// The input reader on the player dragon is one.
class PlayerInput : public engine::Behaviour {
public:
    bool CanControl = true; ///< starts true; switched by the hub's SetControlls
};

/// The layers above the core that the hub's service wrappers forward to: the ad layer, the
/// analytics layer and the movement helpers. The game installs one at start-up; with none
/// installed the hub behaves as when those layers are absent.
class HubServices {
public:
    virtual ~HubServices() = default;
    /// Requests an interstitial; false when none was shown.
    virtual bool ShowAds() = 0;
    /// Sends a screen hit on the analytics instance, when there is one.
    virtual void LogScreen(const std::string& screen) = 0;
    /// Sets `target`'s world position and rotation to those of `to` in one step.
    virtual void Align(engine::Transform* target, const engine::Transform* to) = 0;
    /// The player has been put on a marker (a level's start, the way back from the water): the
    /// following camera is turned to stand behind it.
    virtual void PlayerPlaced(const engine::Transform& player) { (void)player; }

    /// The installed services (null when none); the caller keeps `services` alive.
    static HubServices* Installed() { return s_installed; }
    static void Install(HubServices* services) { s_installed = services; }

private:
    static inline HubServices* s_installed = nullptr;
};

} // namespace game
