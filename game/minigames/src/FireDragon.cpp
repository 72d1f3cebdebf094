/*
 * Lets the dragon shoot fireballs and lets targets break under them. FireDragon::OnFrame pays for
 * a shot from the power bar and starts the attack animation; the ball itself comes from
 * FireAttack, a bound operation that OnFrame does not call. A Fireball ends in Explode, either on
 * touching a collider or, with aim assist on, on passing close to a target. Targets::Hit is the
 * common end of both routes, and its broken flag makes repeated calls harmless.
 */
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
#include "game/core/Accessibility.h"
#include "game/core/Layers.h"
#include "game/minigames/TimedDestroy.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace game {

namespace {
// Angle in degrees, 0 when either vector has almost no length. The clamp matters because rounding
// can push the cosine to just above 1, where acos gives NaN.
float AngleBetween(const engine::math::Vector3& a, const engine::math::Vector3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la <= 1e-6f || lb <= 1e-6f)
        return 0.0f;
    return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)) * engine::math::k_Rad2Deg;
}

// Unit direction between two points, or the zero vector when they coincide, so callers get no NaN.
engine::math::Vector3 Towards(const engine::math::Vector3& from, const engine::math::Vector3& to) {
    const engine::math::Vector3 d = to - from;
    const float l = glm::length(d);
    return l > 1e-6f ? d / l : engine::math::Vector3(0.0f);
}
// Whether the segment a-b meets the box grown by `grow` on every side (slabs, one axis at a time).
bool SegmentMeetsBox(const engine::math::Vector3& a, const engine::math::Vector3& b,
                     const engine::physics::Bounds& box, float grow) {
    const engine::math::Vector3 low = box.Min() - engine::math::Vector3(grow);
    const engine::math::Vector3 high = box.Max() + engine::math::Vector3(grow);
    const engine::math::Vector3 d = b - a;
    // The part of the segment still inside all slabs seen so far, as fractions of its length.
    // Starting at 0 and 1 limits the test to the segment instead of the endless line through it.
    float enter = 0.0f, leave = 1.0f;
    for (int i = 0; i < 3; ++i) {
        // The segment runs parallel to this slab, so dividing by d[i] is no use: it is either
        // within the slab all along or outside it all along.
        if (std::abs(d[i]) < 1e-9f) {
            if (a[i] < low[i] || a[i] > high[i])
                return false;
            continue;
        }
        // From 0 to 10 against a slab of 4 to 6 this gives 0.4 and 0.6. Travelling from 10 to 0
        // gives 0.6 and 0.4, hence the swap.
        float t0 = (low[i] - a[i]) / d[i];
        float t1 = (high[i] - a[i]) / d[i];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    return true;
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
    m_sinceShot += engine::Time::DeltaTime();
    // FireWanted stands before the bar tests on purpose of order: in Toggle mode it flips the
    // latch, and that has to happen on a press even while the bar is too low to shoot.
    if (controls && FireWanted(*controls) && bar && bar->Value() >= k_ShotNeeds) {
        bar->SetValue(bar->Value() - k_ShotCost);
        m_sinceShot = 0.0f;
        if (m_animator)
            m_animator->CrossFadeInFixedTime("Attack1", 0.1f);
    }
    FirebarValue();
    // The fill colour is stored once, before the first tint; read later, it would return a cue
    // colour instead of the designed one. It is also the fallback when the palette has no colour
    // for the cue.
    if (bar) {
        // The palette's colours tell a bar that holds a shot from one still filling.
        if (!m_designedFill)
            m_designedFill = bar->fillColor;
        const auto cue =
            bar->Value() >= k_ShotNeeds ? Accessibility::Cue::PowerReady : Accessibility::Cue::PowerCharging;
        bar->fillColor = Accessibility::Current().CueColour(cue).value_or(*m_designedFill);
    }
}

// Call once per frame, since a press in Toggle mode changes m_fireLatched. Hold and Toggle repeat
// only after k_RepeatSeconds since the last paid shot, while a fresh press in Hold, or one that
// switches the latch on, asks for a shot immediately.
bool FireDragon::FireWanted(const engine::input::TouchControls& controls) {
    using Mode = Accessibility::FireMode;
    const bool pressed = controls.GetMouseButtonDown(0);
    switch (Accessibility::Current().fire) {
    case Mode::Hold:
        return pressed || (controls.GetMouseButton(0) && m_sinceShot >= k_RepeatSeconds);
    case Mode::Toggle:
        if (pressed) {
            m_fireLatched = !m_fireLatched;
            return m_fireLatched;
        }
        return m_fireLatched && m_sinceShot >= k_RepeatSeconds;
    case Mode::Press:
        break;
    }
    // Reached in Press mode, so a latch left on by Toggle does not resume firing when the player
    // returns to that mode.
    m_fireLatched = false;
    return pressed;
}

// Closes a fifth of the remaining gap per second, so filling slows towards the top: at 50 of 100,
// a frame of 0.1 s gives t = 0.02 and adds 1. OnFrame already calls it, so another call in the
// same frame refills twice.
void FireDragon::FirebarValue() {
    engine::ui::Slider* bar = FireballPowerBar.Get();
    if (!bar || !bar->IsActiveAndEnabled() || bar->Value() >= bar->MaxValue())
        return;
    const float t = std::clamp(engine::Time::DeltaTime() * 0.2f, 0.0f, 1.0f);
    bar->SetValue(bar->Value() + (bar->MaxValue() - bar->Value()) * t);
}

// The ray starts at the camera, but dir runs from the fire point to what the ray hit, so a ball
// meets the spot in the middle of the view although it starts elsewhere. With no hit within
// lenght, dir is the camera's forward. The angle is taken against the dragon's own forward.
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
        // With maxAngle 60, an aim 75 degrees off the dragon's forward is dropped and the ball
        // leaves straight from the mouth. A set target skips this limit.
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

// Contact with a collider outside the ignored layer ends the ball, target or not. The body passed
// on may be null.
void Fireball::OnTriggerEnter(engine::Collider& other) {
    if (other.GetGameObject().Layer() == engine::physics::k_IgnoreRaycastLayer)
        return;
    Explode(other.AttachedRigidbody());
}

// Tests the whole path since the last frame, so a fast ball cannot jump over a target between two
// frames. The first frame has no earlier position and tests a single point. The position is stored
// before the aim assist check, so switching the assist on in flight does not sweep from an old
// place.
void Fireball::OnFrame() {
    const engine::math::Vector3 now = GetTransform().Position();
    const engine::math::Vector3 from = m_seen ? m_last : now;
    m_last = now;
    m_seen = true;
    if (!Accessibility::Current().AimAssisted())
        return;
    engine::World* world = engine::World::CurrentOrNull();
    if (!world)
        return;
    for (Targets* target : world->FindObjectsOfType<Targets>()) {
        if (target->broken || !target->PassesNear(from, now, Accessibility::k_AimAssistMetres))
            continue;
        // Fetched before Hit, which disables the colliders and runs OnHit listeners that may
        // destroy the target.
        engine::Rigidbody* body = nullptr;
        if (auto* collider = target->GetComponent<engine::Collider>())
            body = collider->AttachedRigidbody();
        target->Hit();
        Explode(body);
        // One ball breaks one target. Going on would also walk a list that OnHit listeners may
        // have made stale.
        return;
    }
}

// Takes null when there is nothing to push. The effect is an object of its own, so it stays for
// its two seconds after the ball is gone.
void Fireball::Explode(engine::Rigidbody* pushed) {
    const engine::math::Vector3 at = GetTransform().Position();
    if (pushed)
        pushed->AddExplosionForce(Force * 100.0f, at, Radius * 100.0f);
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
    if (other.GetGameObject().CompareTag(layers::k_FireBallTag))
        Hit();
}

// True when the path passes within `tolerance` of the bounds of an enabled collider; a target
// whose colliders are all disabled is not near anything.
bool Targets::PassesNear(const engine::math::Vector3& from, const engine::math::Vector3& to,
                         float tolerance) const {
    bool near = false;
    GetGameObject().ForEachComponent<engine::Collider>([&](engine::Collider* c) {
        if (!near && c->IsEnabled())
            near = SegmentMeetsBox(from, to, c->GetBounds(), tolerance);
    });
    return near;
}

void Targets::Hit() {
    if (broken)
        return;
    // A target breaks once: a second fireball in the two seconds before it is cleared away
    // neither breaks it again nor reports a second hit, so a counter on OnHit counts targets.
    // Its colliders go too, so the crosshair no longer shows it and fireballs fly past it.
    broken = true;
    GetGameObject().ForEachComponent<engine::Collider>([](engine::Collider* c) { c->SetEnabled(false); });
    if (auto* renderer = GetComponent<engine::render::MeshRenderer>())
        renderer->SetEnabled(false);
    engine::GameObject* pieces = nullptr;
    if (engine::Transform* place = TargetPos.Get()) {
        pieces = engine::Resources::Current().Instantiate(BreakableTarget);
        if (pieces) {
            // Parented without keeping the world pose and then reset to the identity (w comes
            // first), so the pieces stand exactly at TargetPos.
            pieces->GetTransform().SetParent(place, false);
            pieces->GetTransform().SetLocalPosition(engine::math::Vector3(0.0f));
            pieces->GetTransform().SetLocalRotation(engine::math::Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
        }
    }
    // A listener of OnHit may destroy this target; the Ref tells, before the component is touched
    // again.
    const engine::Ref<Targets> alive(this);
    OnHit.Invoke();
    if (!alive)
        return;
    TimedDestroy::On(GetGameObject(), 2.0f);
    if (pieces)
        TimedDestroy::On(*pieces, 2.0f);
}

} // namespace game
