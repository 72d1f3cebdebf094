#include "game/minigames/FireDragon.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/TouchControls.h"
#include "engine/math/Scalar.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Clock.h"
#include "game/core/Layers.h"
#include "game/minigames/TimedDestroy.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
float AngleBetween(const engine::math::Vector3& a, const engine::math::Vector3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la <= 1e-6f || lb <= 1e-6f)
        return 0.0f;
    return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)) * engine::math::k_Rad2Deg;
}

engine::math::Vector3 Towards(const engine::math::Vector3& from, const engine::math::Vector3& to) {
    const engine::math::Vector3 d = to - from;
    const float l = glm::length(d);
    return l > 1e-6f ? d / l : engine::math::Vector3(0.0f);
}
} // namespace

void FireDragon::Bind(engine::TypeBuilder<FireDragon>& t) {
    t.Field("FireballSpeed", &FireDragon::FireballSpeed)
        .Field("FirePoint", &FireDragon::FirePoint)
        .Field("Fireball", &FireDragon::Fireball)
        .Field("target", &FireDragon::target)
        .Field("maxAngle", &FireDragon::maxAngle)
        .Field("layerMask", &FireDragon::layerMask)
        .Field("lenght", &FireDragon::lenght)
        .Field("FireballPowerBar", &FireDragon::FireballPowerBar)
        .Operation("FireAttack", &FireDragon::FireAttack)
        .Operation("CalculateDir", &FireDragon::CalculateDir)
        .Operation("FirebarValue", &FireDragon::FirebarValue);
}

void FireDragon::OnFirstFrame() {
    m_animator = GetComponent<engine::anim::Animator>();
    if (const engine::render::Camera* camera = engine::render::Camera::Main())
        cam = &camera->GetTransform();
}

void FireDragon::OnFrame() {
    if (!target)
        CalculateDir();
    const engine::input::TouchControls* controls = engine::input::TouchControls::Current();
    engine::ui::Slider* bar = FireballPowerBar.Get();
    if (controls && controls->GetMouseButtonDown(0) && bar && bar->Value() >= 50.0f) {
        bar->SetValue(bar->Value() - 40.0f);
        if (m_animator)
            m_animator->CrossFadeInFixedTime("Attack1", 0.1f);
    }
    FirebarValue();
}

void FireDragon::FirebarValue() {
    engine::ui::Slider* bar = FireballPowerBar.Get();
    if (!bar || !bar->IsActiveAndEnabled() || bar->Value() >= bar->MaxValue())
        return;
    const float t = std::clamp(engine::Time::DeltaTime() * 0.2f, 0.0f, 1.0f);
    bar->SetValue(bar->Value() + (bar->MaxValue() - bar->Value()) * t);
}

void FireDragon::CalculateDir() {
    if (!cam) {
        if (const engine::render::Camera* camera = engine::render::Camera::Main())
            cam = &camera->GetTransform();
        if (!cam)
            return;
    }
    const engine::math::Vector3 origin = cam->Position();
    const engine::math::Vector3 forward = cam->Forward();
    const engine::math::Vector3 from = FirePoint ? FirePoint->Position() : GetTransform().Position();
    if (const auto hit = engine::physics::Raycast(origin, forward, lenght, layerMask))
        dir = Towards(from, hit->point);
    else
        dir = forward;
    angle = AngleBetween(GetTransform().Forward(), dir);
}

void FireDragon::FireAttack() {
    engine::Transform* mouth = FirePoint ? FirePoint.Get() : &GetTransform();
    engine::GameObject* ball = engine::Resources::Current().Instantiate(Fireball);
    if (!ball)
        return;
    ball->GetTransform().SetPosition(mouth->Position());
    if (target) {
        dir = Towards(mouth->Position(), target->Position());
    } else {
        CalculateDir();
        if (angle > maxAngle)
            dir = mouth->Forward();
    }
    if (auto* body = ball->GetComponent<engine::Rigidbody>())
        body->SetVelocity(dir * FireballSpeed);
}

void Fireball::Bind(engine::TypeBuilder<Fireball>& t) {
    t.Field("Force", &Fireball::Force)
        .Field("Radius", &Fireball::Radius)
        .Field("explotion", &Fireball::explotion);
}

void Fireball::OnTriggerEnter(engine::Collider& other) {
    if (other.GetGameObject().Layer() == engine::physics::k_IgnoreRaycastLayer)
        return;
    const engine::math::Vector3 at = GetTransform().Position();
    if (engine::Rigidbody* body = other.AttachedRigidbody())
        body->AddExplosionForce(Force * 100.0f, at, Radius * 100.0f);
    engine::Destroy(GetGameObject());
    if (engine::GameObject* effect = engine::Resources::Current().Instantiate(explotion)) {
        effect->GetTransform().SetPosition(at);
        TimedDestroy::On(*effect, 2.0f);
    }
}

void Targets::Bind(engine::TypeBuilder<Targets>& t) {
    t.Field("BreakableTarget", &Targets::BreakableTarget)
        .Field("TargetPos", &Targets::TargetPos)
        .Field("OnHit", &Targets::OnHit);
}

void Targets::OnTriggerEnter(engine::Collider& other) {
    if (!other.GetGameObject().CompareTag(layers::k_FireBallTag))
        return;
    if (auto* renderer = GetComponent<engine::render::MeshRenderer>())
        renderer->SetEnabled(false);
    engine::GameObject* broken = nullptr;
    if (engine::Transform* place = TargetPos.Get()) {
        broken = engine::Resources::Current().Instantiate(BreakableTarget);
        if (broken) {
            broken->GetTransform().SetParent(place, false);
            broken->GetTransform().SetLocalPosition(engine::math::Vector3(0.0f));
            broken->GetTransform().SetLocalRotation(engine::math::Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
        }
    }
    const engine::Ref<Targets> alive(this);
    OnHit.Invoke();
    if (!alive)
        return;
    TimedDestroy::On(GetGameObject(), 2.0f);
    if (broken)
        TimedDestroy::On(*broken, 2.0f);
}

} // namespace game
