#include "game/autopilot/Autopilot.h"

#include "Steering.h"
#include "engine/core/World.h"
#include "engine/input/TouchControls.h"
#include "engine/io/Log.h"
#include "engine/io/Settings.h"
#include "engine/math/Math.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "game/core/GameManager.h"
#include "game/player/CharacterController.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
// Free flight turns gently: a full stick only 45 degrees off the heading, 20 off the pitch.
constexpr steering::Gains k_FlightGains{45.0f, 20.0f};
} // namespace

namespace {
bool MissEveryFish() {
    return engine::io::Settings::Current() && engine::io::Settings::Current()->GetBool("autopilot.miss");
}
} // namespace

Autopilot::Autopilot()
    : m_ownHands(bots::DeviceFromSettings(), 7), m_hands(&m_ownHands), m_fishBot(MissEveryFish()) {}

Autopilot::Autopilot(bots::Hands& hands)
    : m_ownHands(hands.GetDevice(), 7), m_hands(&hands), m_fishBot(MissEveryFish()) {}

void Autopilot::Feed(engine::input::Input& input, engine::input::TouchControls& controls,
                     double unscaledTime) {
    // Presses last one feed, like a tap.
    bots::Hands& hands = *m_hands;
    hands.Feed(input, controls, unscaledTime);
    if (!engine::World::CurrentOrNull())
        return;

    // A result panel ends the level: started in a gameplay scene, the bot plays that level only.
    const bool complete = bots::Shown("Canvas/MissionComplete");
    if (complete || bots::Shown("Canvas/MissionFailed")) {
        hands.Move(0.0f, 0.0f);
        hands.Look(0.0f, 0.0f);
        if (!m_announcedResult) {
            m_announcedResult = true;
            engine::io::LogInfo(std::string("Autopilot: level ") + (complete ? "complete" : "failed"));
        }
        return;
    }
    if (m_fishBot.Feed(hands, unscaledTime) || m_fireBot.Feed(hands, unscaledTime) ||
        m_eggBot.Feed(hands, unscaledTime) || m_ringBot.Feed(hands, unscaledTime))
        return;
    FlyRoute(unscaledTime);
}

void Autopilot::FlyRoute(double unscaledTime) {
    using engine::input::Action;
    bots::Hands& hands = *m_hands;

    // The route is looked up only while there is none: a scene change destroys the old one.
    if (!m_route && engine::World::CurrentOrNull()) {
        m_route = engine::FindObjectOfType<AutopilotRoute>();
        m_next = 0;
        m_complete = false;
        m_pressedFly = m_pressedRun = false;
    }
    const AutopilotRoute* route = m_route.Get();
    GameManager* hub = GameManager::Instance();
    auto* dragon =
        hub && hub->Player ? hub->Player->GetGameObject().GetComponent<AS::CharacterController>() : nullptr;
    const engine::render::Camera* camera = engine::render::Camera::Main();
    if (!route || !dragon || !camera) {
        if (!m_announcedMissing && route) {
            m_announcedMissing = true;
            engine::io::LogInfo("Autopilot: waiting for the player dragon and its camera");
        }
        return;
    }
    if (m_complete || route->waypoints.empty()) {
        hands.Move(0.0f, 0.0f);
        hands.Look(0.0f, 0.0f);
        return;
    }

    // Take off first, then toggle the boost once; presses are spaced so each is a fresh tap.
    if (!dragon->Fly()) {
        if (unscaledTime - m_lastPress > 1.0)
            if (const auto means = hands.Press(Action::Fly)) {
                if (!means->empty())
                    engine::io::LogInfo("Autopilot: taking off" + *means);
                m_lastPress = unscaledTime;
                m_pressedFly = true;
            }
        return;
    }
    if (!m_pressedRun && unscaledTime - m_lastPress > 0.5)
        if (hands.Press(Action::Run)) {
            m_lastPress = unscaledTime;
            m_pressedRun = true;
        }

    const engine::math::Vector3 position = dragon->GetTransform().Position();
    const engine::Transform* waypoint = route->waypoints[static_cast<size_t>(m_next)].Get();
    if (!waypoint) {
        ++m_next;
        return;
    }
    const engine::math::Vector3 toGo = waypoint->Position() - position;
    // Reached within the radius in all three directions: the dragon has to climb or dive to it.
    if (engine::math::Magnitude(toGo) <= route->radius) {
        ++m_next;
        const auto ground =
            engine::physics::Raycast(position, engine::math::Vector3(0.0f, -1.0f, 0.0f), 5000.0f,
                                     dragon->GroundMask, engine::physics::QueryTriggerInteraction::Ignore);
        const std::string height =
            ground
                ? ", " + std::to_string(static_cast<int>(std::lround(ground->distance))) + " m above ground"
                : "";
        engine::io::LogInfo("Autopilot: waypoint " + std::to_string(m_next) + "/" +
                            std::to_string(route->waypoints.size()) + " reached" + height);
        if (m_next == static_cast<int>(route->waypoints.size())) {
            m_complete = true;
            engine::io::LogInfo("Autopilot: route complete");
        }
        return;
    }

    // Steer the camera, which the flying dragon follows: heading by "Mouse X", pitch by "Mouse Y".
    const engine::math::Vector3 forward = camera->GetTransform().Forward();
    steering::SteerCamera(hands, forward, toGo, k_FlightGains);
}

} // namespace game
