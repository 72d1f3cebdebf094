#include "game/autopilot/MiniGameBots.h"

#include "Steering.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/io/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/time/Clock.h"
#include "engine/ui/NavigationIndicator.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/core/Accessibility.h"
#include "game/core/GameManager.h"
#include "game/core/Layers.h"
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

bool Finger::Tap(engine::math::Vector2 at) {
    if (m_down || !m_input)
        return false;
    m_at = at;
    m_input->InjectTouch(m_id, m_at, engine::input::TouchPhase::Began);
    m_down = true;
    return true;
}

bool Finger::TapWidget(const std::string& path) {
    engine::ui::UiSystem* ui = engine::ui::UiSystem::Current();
    const std::optional<engine::math::Vector2> at = ui ? ui->LocateWidget(path) : std::nullopt;
    if (!at)
        return false;
    // Only what can be pressed is pressed: a fade or a panel over the widget holds the tap back.
    const engine::GameObject* hit = ui->Raycast(*at);
    const engine::GameObject* widget = engine::World::Current().Find(path);
    for (const engine::Transform* t = hit ? &hit->GetTransform() : nullptr; t; t = t->Parent())
        if (&t->GetGameObject() == widget)
            return Tap(*at);
    return false;
}

void Finger::Feed(engine::input::Input& input) {
    m_input = &input;
    if (m_down) {
        input.InjectTouch(m_id, m_at, engine::input::TouchPhase::Ended);
        m_down = false;
    }
}

bool Shown(std::string_view path) {
    engine::World* world = engine::World::CurrentOrNull();
    const engine::GameObject* go = world ? world->Find(path) : nullptr;
    return go && go->ActiveInHierarchy();
}

bool Project(const engine::math::Vector3& world, engine::math::Vector3& screen) {
    const engine::render::Camera* camera = engine::render::Camera::Main();
    if (!camera)
        return false;
    screen = camera->WorldToScreenPoint(world);
    return true;
}

void SteerToward(engine::input::TouchControls& controls, const engine::math::Vector3& from,
                 const engine::math::Vector3& target) {
    const engine::render::Camera* camera = engine::render::Camera::Main();
    if (!camera)
        return;
    const engine::math::Vector3 toGo = target - from;
    const engine::math::Vector3 forward = camera->GetTransform().Forward();
    steering::SteerCamera(controls, forward, toGo, k_MiniGameGains);
}

// --- Rings ----------------------------------------------------------------------------------

bool RingBot::Feed(engine::input::TouchControls& controls, double now) {
    using engine::input::TouchControls;
    engine::World* world = engine::World::CurrentOrNull();
    if (!world)
        return false;
    const engine::ui::NavigationIndicator* marker = nullptr;
    world->FindObjectsOfType(m_markers);
    for (const engine::ui::NavigationIndicator* m : m_markers)
        if (m->IsActiveAndEnabled()) {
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
        if (now - m_lastPress > 1.0) {
            controls.SetButton(TouchControls::k_E, true);
            m_lastPress = now;
            Say("taking off");
        }
        return true;
    }
    if (!m_boosted && now - m_lastPress > 0.5) {
        controls.SetButton(TouchControls::k_Run, true);
        m_lastPress = now;
        m_boosted = true;
    }
    SteerToward(controls, dragon->GetTransform().Position(),
                marker->GetTransform().Position() + marker->offset);
    return true;
}

// --- Fish -----------------------------------------------------------------------------------

bool FishBot::Feed(Finger& finger, double now) {
    if (!Shown("Canvas/FishUI"))
        return false;
    if (Shown("Canvas/FishUI/Start")) {
        if (!m_started && finger.TapWidget("Canvas/FishUI/Start")) {
            m_started = true;
            Say("pressing Start");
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
    const engine::math::Vector3 p = fish->GetTransform().Position();
    if (m_fish.Get() != fish) {
        m_fish = fish;
        m_lastPosition = p;
        m_lastSeen = now;
        m_sawComing = -1.0;
        m_jumped = false;
        ++m_throws;
        Say("fish " + std::to_string(m_throws) + " thrown");
        return true;
    }
    // Where the fish flies, from how it moved on screen since the last look.
    const double dt = now - m_lastSeen;
    if (dt <= 1e-4)
        return true;
    const engine::math::Vector3 velocity = (p - m_lastPosition) / static_cast<float>(dt);
    m_lastPosition = p;
    m_lastSeen = now;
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
    if (finger.TapWidget("Canvas/FishUI/JumpBtn"))
        Say("jump for fish " + std::to_string(m_throws));
    return true;
}

// --- Fireballs ------------------------------------------------------------------------------

bool FireBot::Feed(Finger& finger, double now) {
    if (!Shown("Canvas/FireUI"))
        return false;
    if (Shown("Canvas/FireUI/StartGame")) {
        if (!m_started && finger.TapWidget("Canvas/FireUI/StartGame")) {
            m_started = true;
            Say("pressing Start");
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
    if (finger.TapWidget("Canvas/FireUI/FireBtn")) {
        m_lastShot = now;
        ++m_shots;
        Say("crosshair green, fire (" + std::to_string(m_shots) + ")");
    }
    return true;
}

// --- Egg ------------------------------------------------------------------------------------

bool EggBot::Feed(Finger& finger, double now) {
    if (!Shown("Canvas/EggUI"))
        return false;
    engine::World& world = engine::World::Current();
    const engine::GameObject* egg = world.FindWithTag(layers::k_EggTag);
    engine::math::Vector3 screen;
    if (!egg || now - m_lastTap < 0.18 ||
        !Project(egg->GetTransform().Position() + engine::math::Vector3(0, 0.6f, 0), screen) ||
        screen.z <= 0.0f)
        return true;
    if (finger.Tap(engine::math::Vector2(screen.x, screen.y))) {
        m_lastTap = now;
        ++m_taps;
        Say("tap the egg (" + std::to_string(m_taps) + ")");
    }
    return true;
}

} // namespace game::bots
