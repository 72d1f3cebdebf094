#include "game/autopilot/MissionAutopilot.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/TouchControls.h"
#include "engine/io/Log.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/core/GameManager.h"
#include "game/cutscenes/PathManager.h"
#include "game/missions/Dialogue.h"
#include "game/missions/MissionUI.h"
#include "game/player/ControllerInputManager.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
constexpr int k_Finger = 7;
/// A person reads a finished line for a moment before tapping on.
constexpr double k_ReadingTime = 0.4;
/// The platform counts as at rest after standing this long.
constexpr double k_RestTime = 0.5;

void Say(const std::string& decision) {
    engine::io::LogInfo("Autopilot: " + decision);
}

engine::ui::Button* NextButton(const AS::DialogueManager& dialogues) {
    const engine::tween::TweenAnimation* box = dialogues.DialogueBox.Get();
    return box ? box->GetGameObject().GetComponentInChildren<engine::ui::Button>() : nullptr;
}
} // namespace

MissionAutopilot::MissionAutopilot()
    : m_ownHands(bots::DeviceFromSettings(), k_Finger), m_hands(&m_ownHands) {}

MissionAutopilot::MissionAutopilot(bots::Hands& hands)
    : m_ownHands(hands.GetDevice(), k_Finger), m_hands(&hands) {}

void MissionAutopilot::Feed(engine::input::Input& input, engine::input::TouchControls& controls,
                            double unscaledTime) {
    bots::Hands& hands = *m_hands;
    hands.Feed(input, controls, unscaledTime);
    m_now = unscaledTime;
    if (!m_walk && engine::World::CurrentOrNull()) {
        m_walk = engine::FindObjectOfType<AutopilotWalk>();
        m_next = 0;
        m_done = m_riding = m_tappedAction = m_announced = m_waiting = false;
        m_route.clear();
        m_routeNext = 0;
    }
    // Dialogues and offered actions are answered in any scene; walking needs the scene's way.
    const AutopilotWalk* walk = m_walk.Get();
    if (walk)
        hands.Move(0.0f, 0.0f);

    // A conversation on screen: tap Next once the line has been typed and read.
    AS::DialogueManager* dialogues = AS::DialogueManager::Instance();
    if (dialogues && dialogues->isDialoging) {
        if (!m_wasDialoging)
            m_line = 0;
        m_wasDialoging = true;
        engine::ui::Button* next = NextButton(*dialogues);
        if (dialogues->IsTyping() || !next || !next->IsInteractable()) {
            m_lineDone = -1.0;
            return;
        }
        if (m_lineDone < 0.0)
            m_lineDone = unscaledTime;
        if (unscaledTime - m_lineDone >= k_ReadingTime)
            if (const auto means = hands.Use(next->GetTransform().Path())) {
                Say("line " + std::to_string(++m_line) + " typed, tapping Next" + *means);
                m_lineDone = -1.0;
            }
        return;
    }
    m_wasDialoging = false;

    // An offered action: tap it.
    MissionUI* hud = MissionUI::Instance();
    engine::ui::Button* action = hud ? hud->HudActionButton() : nullptr;
    // Before the hub has initialised the HUD its action button is not yet an offer.
    const GameManager* hub = GameManager::Instance();
    if (action && hub && hub->Controller && action->IsInteractable()) {
        if (!m_tappedAction)
            if (const auto means = hands.Use(action->GetTransform().Path())) {
                m_tappedAction = true;
                Say("tapping the action button" + *means);
            }
        return;
    }
    m_tappedAction = false;
    if (walk && !m_done && m_next < walk->waypoints.size())
        Walk(*walk, unscaledTime);
    else if (walk && walk->guidePath)
        WalkGuidePath(*walk);
}

namespace {
/// A walk that has not come this far (metres) in `k_HeldUp` seconds is held up.
constexpr float k_Progress = 0.3f;
constexpr double k_HeldUp = 1.0;
/// How long a held-up walk steps aside (seconds).
constexpr double k_Sidestep = 0.8;
} // namespace

bool MissionAutopilot::StepToward(const engine::math::Vector3& target, float radius, float pace) {
    GameManager* hub = GameManager::Instance();
    const engine::Transform* player = hub ? hub->Player.Get() : nullptr;
    const engine::render::Camera* camera = engine::render::Camera::Main();
    if (!player || !camera || !hub->Controller)
        return false;
    engine::math::Vector3 toGo = target - player->Position();
    toGo.y = 0.0f;
    const float distance = engine::math::Magnitude(toGo);
    if (distance <= radius)
        return true;
    // The stick moves the dragon relative to the camera: split the way into its two axes.
    engine::math::Vector3 forward = camera->GetTransform().Forward();
    forward.y = 0.0f;
    if (engine::math::Magnitude(forward) < 1e-4f)
        return false;
    forward = engine::math::Normalized(forward);
    const engine::math::Vector3 right{forward.z, 0.0f, -forward.x};
    engine::math::Vector3 way = toGo / distance;
    // Held up (a villager or a stall in the way, which the stick of a straight course cannot get
    // round): step aside at an angle for a moment, as a person would, then make for the target
    // again; the side alternates so a second hold-up is tried the other way.
    if (m_progressSince < 0.0 || engine::math::Distance(player->Position(), m_progressFrom) > k_Progress) {
        m_progressFrom = player->Position();
        m_progressSince = m_now;
    } else if (m_now - m_progressSince > k_HeldUp && m_now >= m_sidestepUntil) {
        m_sidestepUntil = m_now + k_Sidestep;
        m_sidestepSide = -m_sidestepSide;
        m_progressSince = m_now;
    }
    if (m_now < m_sidestepUntil) {
        const engine::math::Vector3 aside{way.z * m_sidestepSide, 0.0f, -way.x * m_sidestepSide};
        way = engine::math::Normalized(aside * 2.0f + way * 0.5f);
    }
    const float speed = std::clamp(distance / 2.0f, 0.35f, 1.0f) * pace;
    m_hands->Move(engine::math::Dot(way, right) * speed, engine::math::Dot(way, forward) * speed);
    return false;
}

bool MissionAutopilot::WalkGuidePath(const AutopilotWalk& walk) {
    // A person remembers the way the path showed, also after it has faded.
    const PathManager* guide = PathManager::Instance();
    if (guide && guide->GetGameObject().ActiveInHierarchy() && !guide->corners.empty() &&
        (m_route.empty() || engine::math::Distance(guide->corners.back(), m_route.back()) > 0.5f)) {
        m_route = guide->corners;
        m_routeNext = 1;
        Say("following the guide path (" + std::to_string(m_route.size()) + " corners)");
    }
    if (m_routeNext >= m_route.size())
        return false;
    if (Behind(walk)) {
        // Lead the one left behind round whatever holds it: stand off to one side of it, then the
        // other, so it comes on at another angle.
        GameManager* hub = GameManager::Instance();
        const engine::math::Vector3 other = walk.waitFor->Position();
        engine::math::Vector3 away =
            hub && hub->Player ? hub->Player->Position() - other : engine::math::Vector3(1, 0, 0);
        away.y = 0.0f;
        if (engine::math::Magnitude(away) > 1e-3f)
            away = engine::math::Normalized(away);
        const float side = (m_waitTurns / 2) % 2 == 0 ? 1.0f : -1.0f;
        const engine::math::Vector3 aside{-away.z * side, 0.0f, away.x * side};
        if (StepToward(other + aside * 5.0f + away * 3.0f, 1.5f, walk.pace))
            ++m_waitTurns;
        return true;
    }
    // Corners are passed loosely, the end is walked to.
    const bool last = m_routeNext + 1 == m_route.size();
    if (StepToward(m_route[m_routeNext], last ? walk.radius : 2.0f, walk.pace)) {
        ++m_routeNext;
        if (m_routeNext == m_route.size())
            Say("reached the end of the guide path");
    }
    return true;
}

bool MissionAutopilot::Behind(const AutopilotWalk& walk) {
    GameManager* hub = GameManager::Instance();
    const engine::Transform* player = hub ? hub->Player.Get() : nullptr;
    const engine::Transform* other = walk.waitFor.Get();
    // Once waiting, wait until it has come half the way, so the bot does not start and stop.
    const float limit = m_waiting ? 0.5f * walk.waitDistance : walk.waitDistance;
    const bool behind =
        player && other && engine::math::Distance(player->Position(), other->Position()) > limit;
    if (behind != m_waiting)
        Say(behind ? "waiting for " + other->GetGameObject().GetName() + " to catch up (" +
                         std::to_string(static_cast<int>(
                             engine::math::Distance(player->Position(), other->Position()))) +
                         " m behind)"
                   : "walking on");
    m_waiting = behind;
    return behind;
}

void MissionAutopilot::Walk(const AutopilotWalk& walk, double unscaledTime) {
    GameManager* hub = GameManager::Instance();
    const engine::Transform* player = hub ? hub->Player.Get() : nullptr;
    const engine::render::Camera* camera = engine::render::Camera::Main();
    if (!player || !camera || !hub->Controller || m_next >= walk.waypoints.size())
        return;
    const bool rideHere = static_cast<int>(m_next) == walk.rideAt && walk.ride;
    if (m_riding) {
        // Stand still while the platform carries the dragon; walk on once it has moved and stopped.
        const engine::math::Vector3 now = walk.ride->Position();
        if (engine::math::Distance(now, m_rideLast) > 0.005f)
            m_rideStill = unscaledTime;
        m_rideLast = now;
        if (engine::math::Distance(now, m_rideFrom) > 1.0f && unscaledTime - m_rideStill >= k_RestTime) {
            m_riding = false;
            ++m_next;
            Say("the ride is over");
            if (m_next < walk.waypoints.size() && walk.waypoints[m_next])
                Say("walking to " + walk.waypoints[m_next]->GetName());
        }
        return;
    }
    if (Behind(walk))
        return;
    const engine::Transform* target = walk.waypoints[m_next].Get();
    if (!target) {
        ++m_next;
        return;
    }
    if (m_next == 0 && !m_announced) {
        m_announced = true;
        Say("walking to " + target->GetName());
    }
    engine::math::Vector3 toGo = target->Position() - player->Position();
    toGo.y = 0.0f;
    const float distance = engine::math::Magnitude(toGo);
    if (distance <= walk.radius) {
        Say("reached " + target->GetName());
        if (rideHere) {
            m_riding = true;
            m_rideFrom = m_rideLast = walk.ride->Position();
            m_rideStill = unscaledTime;
            Say("standing on the ride");
            return;
        }
        if (++m_next >= walk.waypoints.size()) {
            m_done = true;
            return;
        }
        if (walk.waypoints[m_next])
            Say("walking to " + walk.waypoints[m_next]->GetName());
        return;
    }
    // The stick moves the dragon relative to the camera: split the way into its two axes.
    engine::math::Vector3 forward = camera->GetTransform().Forward();
    forward.y = 0.0f;
    if (engine::math::Magnitude(forward) < 1e-4f)
        return;
    forward = engine::math::Normalized(forward);
    const engine::math::Vector3 right{forward.z, 0.0f, -forward.x};
    const engine::math::Vector3 way = toGo / distance;
    // Ease in to stop on the spot; the level may ask for a slower walk.
    const float speed = std::clamp(distance / 2.0f, 0.35f, 1.0f) * walk.pace;
    m_hands->Move(engine::math::Dot(way, right) * speed, engine::math::Dot(way, forward) * speed);
}

} // namespace game
