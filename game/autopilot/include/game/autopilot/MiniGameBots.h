#pragma once

#include "engine/core/Ref.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/math/Vector.h"
#include "game/autopilot/Hands.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
class Transform;
} // namespace engine
namespace engine::ui {
class NavigationIndicator;
} // namespace engine::ui

namespace game::bots {

/// True when the scene object at `path` is shown (active in the hierarchy).
bool Shown(std::string_view path);
/// True when an object named `name` that holds a canvas is shown: what Shown(name) finds for a
/// name only canvas objects carry, from the world's list of canvases instead of a walk over every
/// object.
bool CanvasShown(std::string_view name);
/// Where the main camera shows a world point: pixels (bottom-left origin) and depth; empty when
/// no camera is there.
bool Project(const engine::math::Vector3& world, engine::math::Vector3& screen);

/// Steers the flying dragon the way a thumb on the camera area (or the mouse, or a pad's stick)
/// does: the camera's heading and pitch toward `target`, full speed unless the view has to swing
/// far round.
void SteerToward(Hands& hands, const engine::math::Vector3& from, const engine::math::Vector3& target);

/// Ring flight: takes off, boosts, and flies at the ring whose HUD marker is on.
class RingBot {
public:
    /// False when no ring marker is showing (not this game).
    bool Feed(Hands& hands, double now);

private:
    std::vector<engine::ui::NavigationIndicator*> m_markers; ///< scratch of Feed, kept for its storage
    engine::Ref<engine::GameObject> m_ring;
    int m_rings = 0;
    bool m_boosted = false;
    double m_lastPress = -10.0;
};

/// Fish catching: presses Start, then jumps when a thrown fish is about to reach the catching
/// dragon's mouth (with a reaction delay); with `miss` it lets every fish go.
class FishBot {
public:
    explicit FishBot(bool miss) : m_miss(miss) {}
    bool Feed(Hands& hands, double now);

private:
    bool m_miss;
    bool m_started = false;
    std::vector<engine::GameObject*> m_fishes; ///< scratch of Feed, kept for its storage
    engine::Ref<engine::GameObject> m_fish;
    engine::math::Vector3 m_lastPosition{0.0f};
    double m_lastSeen = 0.0;
    double m_sawComing = -1.0;
    bool m_jumped = false;
    int m_throws = 0;
};

/// Fireball shooting: presses Start, then taps Fire whenever the crosshair turns green.
class FireBot {
public:
    bool Feed(Hands& hands, double now);

private:
    bool m_started = false;
    double m_greenSince = -1.0;
    double m_lastShot = -10.0;
    int m_shots = 0;
};

/// Egg hatching: taps the egg where the camera shows it, a few times a second.
class EggBot {
public:
    bool Feed(Hands& hands, double now);

private:
    double m_lastTap = -10.0;
    int m_taps = 0;
};

} // namespace game::bots
