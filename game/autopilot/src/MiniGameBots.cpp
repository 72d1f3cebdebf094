#include "game/autopilot/MiniGameBots.h"

#include "Steering.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/time/Clock.h"
#include "engine/ui/Layout.h"
#include "engine/ui/NavigationIndicator.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/core/Accessibility.h"
#include "game/core/GameManager.h"
#include "game/core/Layers.h"
#include "game/cutscenes/PathManager.h"
#include "game/player/CharacterController.h"

#include <algorithm>
#include <cmath>

namespace game::bots {

namespace {
// The mini-game bots turn harder than free flight: a full stick 30 degrees off the heading, 15 off
// the pitch.
constexpr steering::Gains k_MiniGameGains{30.0f, 15.0f};
// A person needs a moment between seeing something and pressing.
constexpr double k_Reaction = 0.12;
// The power a fireball needs (the dragon's own rule).
constexpr float k_ShotPower = 50.0f;

void Say(const std::string& what) {
    engine::io::LogInfo("Autopilot: " + what);
}
} // namespace

bool Shown(std::string_view path) {
    engine::World* world = engine::World::CurrentOrNull();
    const engine::GameObject* go = world ? world->Find(path) : nullptr;
    return go && go->ActiveInHierarchy();
}

bool CanvasShown(std::string_view name) {
    engine::World* world = engine::World::CurrentOrNull();
    if (!world)
        return false;
    thread_local std::vector<engine::ui::Canvas*> canvases; // keeps its storage from frame to frame
    world->FindObjectsOfType(canvases, true);
    return std::any_of(canvases.begin(), canvases.end(), [&](const engine::ui::Canvas* c) {
        const engine::GameObject& go = c->GetGameObject();
        return go.GetName() == name && go.ActiveInHierarchy();
    });
}

bool Project(const engine::math::Vector3& world, engine::math::Vector3& screen) {
    const engine::render::Camera* camera = engine::render::Camera::Main();
    if (!camera)
        return false;
    screen = camera->WorldToScreenPoint(world);
    return true;
}

void SteerToward(Hands& hands, const engine::math::Vector3& from, const engine::math::Vector3& target) {
    const engine::render::Camera* camera = engine::render::Camera::Main();
    if (!camera)
        return;
    const engine::math::Vector3 toGo = target - from;
    const engine::math::Vector3 forward = camera->GetTransform().Forward();
    steering::SteerCamera(hands, forward, toGo, k_MiniGameGains);
}

// --- Rings ----------------------------------------------------------------------------------

bool RingBot::Feed(Hands& hands, double now) {
    using engine::input::Action;
    engine::World* world = engine::World::CurrentOrNull();
    if (!world)
        return false;
    const engine::ui::NavigationIndicator* marker = nullptr;
    world->FindObjectsOfType(m_markers);
    // Only a ring's marker: the one over a walk's objective (with its distance) is no ring.
    const auto objective = [](const engine::ui::NavigationIndicator* m) {
        for (const GuideKeeper* keeper : engine::FindObjectsOfType<GuideKeeper>())
            if (keeper->marker.Get() == m)
                return true;
        return false;
    };
    for (const engine::ui::NavigationIndicator* m : m_markers)
        if (m->IsActiveAndEnabled() && !objective(m)) {
            marker = m;
            break;
        }
    GameManager* hub = GameManager::Instance();
    auto* dragon =
        hub && hub->Player ? hub->Player->GetGameObject().GetComponent<AS::CharacterController>() : nullptr;
    if (!marker || !dragon || !dragon->GetGameObject().ActiveInHierarchy())
        return false;
    if (m_ring.Get() != &marker->GetGameObject()) {
        m_ring = &marker->GetGameObject();
        ++m_rings;
        Say("flying to ring " + std::to_string(m_rings) + ", its marker " +
            (marker->Placement() && marker->Placement()->onScreen ? "on screen" : "at the screen edge"));
    }
    if (!dragon->Fly()) {
        if (now - m_lastPress > 1.0)
            if (const auto means = hands.Press(Action::Fly)) {
                m_lastPress = now;
                Say("taking off" + *means);
            }
        return true;
    }
    if (!m_boosted && now - m_lastPress > 0.5)
        if (hands.Press(Action::Run)) {
            m_lastPress = now;
            m_boosted = true;
        }
    SteerToward(hands, dragon->GetTransform().Position(), marker->GetTransform().Position() + marker->offset);
    return true;
}

// --- Fish -----------------------------------------------------------------------------------

bool FishBot::Feed(Hands& hands, double now) {
    if (!Shown("Canvas/FishUI"))
        return false;
    if (Shown("Canvas/FishUI/Start")) {
        if (!m_started)
            if (const auto means = hands.Use("Canvas/FishUI/Start")) {
                m_started = true;
                Say("pressing Start" + *means);
            }
        return true;
    }
    engine::World& world = engine::World::Current();
    const engine::GameObject* catcher = world.FindWithTag(layers::k_CatcherTag);
    engine::GameObject* fish = nullptr;
    world.FindAllWithTag(layers::k_FishTag, m_fishes);
    for (engine::GameObject* f : m_fishes)
        if (auto* body = f->GetComponent<engine::Rigidbody>(); body && !body->IsKinematic())
            fish = f;
    if (!catcher || !fish) {
        m_fish.Reset();
        return true;
    }
    // What the bot sees is the picture the last frame ended with: it was made at the start of this
    // frame, one frame time ago. Frame times vary (a window follows the wall clock), so the fish's
    // speed is its move between two pictures over the time between those pictures, not between the
    // frames that look at them.
    const double seenAt = now - engine::Time::UnscaledDeltaTime();
    const engine::math::Vector3 p = fish->GetTransform().Position();
    if (m_fish.Get() != fish) {
        m_fish = fish;
        m_lastPosition = p;
        m_lastSeen = seenAt;
        m_sawComing = -1.0;
        m_jumped = false;
        ++m_throws;
        Say("fish " + std::to_string(m_throws) + " thrown");
        return true;
    }
    // Where the fish flies, from how it moved on screen since the last look.
    const double dt = seenAt - m_lastSeen;
    if (dt <= 1e-4)
        return true;
    const engine::math::Vector3 velocity = (p - m_lastPosition) / static_cast<float>(dt);
    m_lastPosition = p;
    m_lastSeen = seenAt;
    const engine::Transform& body = catcher->GetTransform();
    const engine::math::Vector3 mouth = body.Position() + body.Up() * 1.9f + body.Forward() * 0.7f;
    const engine::math::Vector3 toMouth = mouth - p;
    const float closing = glm::dot(toMouth, velocity) / std::max(glm::length(toMouth), 1e-3f);
    // In game seconds, as the dragon's jump takes them (the player may have slowed the game).
    const float eta =
        (closing > 0.1f ? glm::length(toMouth) / closing : 1e9f) * std::max(engine::Time::TimeScale(), 0.01f);
    if (m_jumped || eta > 0.55f)
        return true;
    if (m_sawComing < 0.0) {
        m_sawComing = now;
        return true;
    }
    if (now - m_sawComing < k_Reaction)
        return true;
    m_jumped = true;
    if (m_miss) {
        Say("letting fish " + std::to_string(m_throws) + " go");
        return true;
    }
    if (const auto means = hands.Use("Canvas/FishUI/JumpBtn"))
        Say("jump for fish " + std::to_string(m_throws) + *means);
    return true;
}

// --- Fireballs ------------------------------------------------------------------------------

bool FireBot::Feed(Hands& hands, double now) {
    if (!Shown("Canvas/FireUI"))
        return false;
    if (Shown("Canvas/FireUI/StartGame")) {
        if (!m_started)
            if (const auto means = hands.Use("Canvas/FireUI/StartGame")) {
                m_started = true;
                Say("pressing Start" + *means);
            }
        return true;
    }
    engine::World& world = engine::World::Current();
    const engine::GameObject* cross = world.Find("Canvas/FireUI/CrossHair");
    const auto* image =
        cross && cross->ActiveInHierarchy() ? cross->GetComponent<engine::ui::Image>() : nullptr;
    if (!image || !Shown("Canvas/FireUI/FireBtn"))
        return true;
    // The crosshair's on-target colour of the player's palette (green in the standard one).
    const engine::math::Color on = Accessibility::Current().CrosshairColour(true);
    const bool green = std::abs(image->color.r - on.r) < 0.05f && std::abs(image->color.g - on.g) < 0.05f &&
                       std::abs(image->color.b - on.b) < 0.05f;
    if (!green) {
        m_greenSince = -1.0;
        return true;
    }
    if (m_greenSince < 0.0)
        m_greenSince = now;
    // A press while the power bar is below a shot's worth throws nothing: wait for it, as a player
    // watching the bar does, so the shots counted are the fireballs thrown.
    const engine::GameObject* barObject = world.Find("Canvas/FireUI/PowerBar");
    const auto* bar = barObject ? barObject->GetComponent<engine::ui::Slider>() : nullptr;
    if ((bar && bar->Value() < k_ShotPower) || now - m_lastShot < 0.25)
        return true;
    // The Fire button is a touch screen's; keys, the mouse and the pad fire without it.
    const auto means = hands.GetDevice() == Device::Touch ? hands.Use("Canvas/FireUI/FireBtn")
                                                          : hands.Press(engine::input::Action::Fire);
    if (means) {
        m_lastShot = now;
        ++m_shots;
        Say("crosshair green, fire (" + std::to_string(m_shots) + ")" + *means);
    }
    return true;
}

// --- Egg ------------------------------------------------------------------------------------

bool EggBot::Feed(Hands& hands, double now) {
    if (!Shown("Canvas/EggUI"))
        return false;
    engine::World& world = engine::World::Current();
    const engine::GameObject* egg = world.FindWithTag(layers::k_EggTag);
    engine::math::Vector3 screen;
    if (!egg || now - m_lastTap < 0.18 ||
        !Project(egg->GetTransform().Position() + engine::math::Vector3(0, 0.6f, 0), screen) ||
        screen.z <= 0.0f)
        return true;
    if (const auto means = hands.TapAt(engine::math::Vector2(screen.x, screen.y))) {
        m_lastTap = now;
        ++m_taps;
        Say("tap the egg (" + std::to_string(m_taps) + ")" + *means);
    }
    return true;
}

} // namespace game::bots
