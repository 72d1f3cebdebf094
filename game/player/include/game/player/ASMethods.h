#pragma once

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"
#include "engine/reflect/TypeBuilder.h"

#include <vector>

namespace engine {
class Collider;
}

namespace AS {

using engine::math::Quaternion;
using engine::math::Vector3;

/// Movement helpers shared across the game. Stateless.
class ASMethods {
public:
    /// Sets `target`'s world position and rotation to those of `AlighTo` in one step. Either
    /// being null does nothing.
    static void Align(engine::Transform* target, const engine::Transform* AlighTo) {
        if (!target || !AlighTo)
            return;
        target->SetPositionAndRotation(AlighTo->Position(), AlighTo->Rotation());
    }

    /// Frame-rate independent approach: lerp from `source` to `target` by 1 - e^(-speed * dt),
    /// clamped to [0, 1]. dt = 0 gives `source`; a very large speed * dt gives `target`.
    static float Damp(float source, float target, float speed, float dt);
    static Vector3 Damp(const Vector3& source, const Vector3& target, float speed, float dt);
    /// The same factor, by spherical interpolation.
    static Quaternion Damp(const Quaternion& source, const Quaternion& target, float speed, float dt);

    /// Turns `t` about the vertical axis only, to face the world point `target`.
    static void LookAt(const Vector3& target, engine::Transform* t);
    /// The same yaw-only turn, approached from `t`'s rotation by 1 - e^(-frameTime * Smoothness).
    static void LookAt(const Vector3& target, engine::Transform* t, float Smoothness);

    /// The element nearest to `from` (the first of equally near ones); null for an empty list.
    static engine::Transform* GetClosestTranfrom(const std::vector<engine::Transform*>& obj,
                                                 const engine::Transform* from);
    static engine::Transform* GetClosestTranfrom(const std::vector<engine::Transform*>& obj,
                                                 const Vector3& from);
    /// The transform of the nearest collider's object.
    static engine::Transform* GetClosestTranfrom(const std::vector<engine::Collider*>& obj,
                                                 const engine::Transform* from);

    /// `p` when `Condition`, else `n`.
    template <class T> static T BoolCondition(bool Condition, T p, T n) { return Condition ? p : n; }
};

/// Snaps its own object onto another transform on request.
class Align : public engine::Behaviour {
public:
    /// ASMethods::Align(own transform, t).
    void AlignTransform(engine::Transform* t) { ASMethods::Align(&GetTransform(), t); }

    static void Bind(engine::TypeBuilder<Align>& t) { t.Operation("AlignTransform", &Align::AlignTransform); }
};

} // namespace AS
