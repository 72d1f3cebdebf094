/*
 * Draws from and clamps a float range, and supplies stateless helpers that ease values, turn
 * transforms toward a point and pick the nearest of a list. The easing overloads share one
 * exponential factor, both turning methods share one yaw-only goal, and the nearest searches share
 * one template.
 */
#include "game/player/ASMethods.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/time/Clock.h"
#include "game/player/MinMax.h"

#include <cmath>
#include <limits>

float MinMax::RandomValue() const {
    return engine::math::Random::Range(m_min, m_max);
}

float MinMax::Clamp(float value) const {
    // Written out rather than std::clamp, which requires min <= max.
    if (value < m_min)
        return m_min;
    // Testing the lower bound first decides reversed ranges: with min 5 and max 2, 3 gives 5 but 6
    // gives 2.
    if (value > m_max)
        return m_max;
    return value;
}

namespace AS {

namespace {

// Fraction of the remaining gap to close in dt. Speed 15 over 0.02 s gives 1 - exp(-0.3), about
// 0.26; two steps of 0.01 s close the same share, so easing toward a fixed target doesn't depend
// on frame rate.
float DampFactor(float speed, float dt) {
    return engine::math::Clamp01(1.0f - std::exp(-speed * dt));
}

Quaternion YawTowards(const Vector3& target, const engine::Transform& t) {
    const Quaternion q = engine::math::LookRotation(target - t.Position(), engine::math::k_Up);
    // Keeping only y and w drops pitch and roll, so the object stays upright; the shortened
    // quaternion must be normalised again.
    return engine::math::Normalized(engine::math::FromXYZW(0.0f, q.y, 0.0f, q.w));
}

template <class Item, class Position>
engine::Transform* Closest(const std::vector<Item*>& items, const Vector3& from, Position position) {
    engine::Transform* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (Item* item : items) {
        if (!item)
            continue;
        engine::Transform& t = position(*item);
        const float d = engine::math::Distance(t.Position(), from);
        // The first non-null item is taken even at infinite distance; on a tie the earlier one
        // stays.
        if (!best || d < bestDistance) {
            best = &t;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace

float ASMethods::Damp(float source, float target, float speed, float dt) {
    return engine::math::LerpUnclamped(source, target, DampFactor(speed, dt));
}

Vector3 ASMethods::Damp(const Vector3& source, const Vector3& target, float speed, float dt) {
    return engine::math::LerpUnclamped(source, target, DampFactor(speed, dt));
}

Quaternion ASMethods::Damp(const Quaternion& source, const Quaternion& target, float speed, float dt) {
    return engine::math::Slerp(source, target, DampFactor(speed, dt));
}

void ASMethods::LookAt(const Vector3& target, engine::Transform* t) {
    if (t)
        t->SetRotation(YawTowards(target, *t));
}

void ASMethods::LookAt(const Vector3& target, engine::Transform* t, float Smoothness) {
    if (!t)
        return;
    // Uses the current frame's time, so call it once per frame.
    const float f = engine::math::Clamp01(1.0f - std::exp(-engine::Time::DeltaTime() * Smoothness));
    t->SetRotation(engine::math::Slerp(t->Rotation(), YawTowards(target, *t), f));
}

engine::Transform* ASMethods::GetClosestTranfrom(const std::vector<engine::Transform*>& obj,
                                                 const engine::Transform* from) {
    if (!from)
        return nullptr;
    return GetClosestTranfrom(obj, from->Position());
}

engine::Transform* ASMethods::GetClosestTranfrom(const std::vector<engine::Transform*>& obj,
                                                 const Vector3& from) {
    return Closest(obj, from, [](engine::Transform& t) -> engine::Transform& { return t; });
}

engine::Transform* ASMethods::GetClosestTranfrom(const std::vector<engine::Collider*>& obj,
                                                 const engine::Transform* from) {
    if (!from)
        return nullptr;
    // Distance is measured to the collider's transform position, not its surface.
    return Closest(obj, from->Position(),
                   [](engine::Collider& c) -> engine::Transform& { return c.GetTransform(); });
}

} // namespace AS
