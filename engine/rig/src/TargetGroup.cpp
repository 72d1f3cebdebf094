/*
 * Keeps an object at the centre of a weighted set of targets and computes a sphere around them.
 * Members whose target is gone or whose weight is not above zero are ignored throughout. Enabled
 * groups register in a shared list and leave it when disabled.
 */
#include "engine/rig/TargetGroup.h"

#include "RigInternal.h"

#include <algorithm>

namespace engine::rig {

void TargetGroupMember::Bind(FieldsBuilder<TargetGroupMember>& b) {
    b.Field("target", &TargetGroupMember::target)
        .Field("weight", &TargetGroupMember::weight)
        .Field("radius", &TargetGroupMember::radius);
}

// Adding the same target twice makes two entries, and both weights count.
void TargetGroup::AddMember(Transform* target, float weight, float radius) {
    m_Targets.push_back(TargetGroupMember{Ref<Transform>(target), weight, radius});
}

// Removes every entry for the target; null removes those whose target is gone.
void TargetGroup::RemoveMember(Transform* target) {
    std::erase_if(m_Targets, [target](const TargetGroupMember& m) { return m.target.Get() == target; });
}

int TargetGroup::FindMember(const Transform* target) const {
    for (size_t i = 0; i < m_Targets.size(); ++i)
        if (m_Targets[i].target.Get() == target)
            return static_cast<int>(i);
    return -1;
}

bool TargetGroup::IsEmpty() const {
    return std::none_of(m_Targets.begin(), m_Targets.end(),
                        [](const TargetGroupMember& m) { return m.target && m.weight > 0.0f; });
}

// Finds the centre in one pass and the radius in a second, since the radius depends on the centre.
// With members of radius 0 at x = 0 (weight 1) and x = 4 (weight 3), the average is 3 and the
// radius 3; the box centre is 2 with radius 2.
BoundingSphere TargetGroup::Sphere() const {
    Vector3 boxMin(math::k_Infinity);
    Vector3 boxMax(-math::k_Infinity);
    Vector3 weighted(0.0f);
    float totalWeight = 0.0f;
    for (const TargetGroupMember& m : m_Targets) {
        const Transform* t = m.target.Get();
        if (!t || !(m.weight > 0.0f))
            continue;
        const Vector3 p = t->Position();
        const float r = std::max(m.radius, 0.0f);
        boxMin = glm::min(boxMin, p - Vector3(r));
        boxMax = glm::max(boxMax, p + Vector3(r));
        weighted += p * m.weight;
        totalWeight += m.weight;
    }
    if (totalWeight <= 0.0f)
        return BoundingSphere{GetTransform().Position(), 0.0f};

    BoundingSphere sphere;
    sphere.center =
        positionMode == PositionMode::GroupAverage ? weighted / totalWeight : (boxMin + boxMax) * 0.5f;
    for (const TargetGroupMember& m : m_Targets) {
        const Transform* t = m.target.Get();
        if (t && m.weight > 0.0f)
            sphere.radius = std::max(sphere.radius,
                                     math::Distance(sphere.center, t->Position()) + std::max(m.radius, 0.0f));
    }
    return sphere;
}

void TargetGroup::DoUpdate() {
    // An empty group stays where it is.
    if (!IsEmpty())
        GetTransform().SetPosition(Sphere().center);
}

void TargetGroup::OnEnabled() {
    auto& groups = detail::Groups();
    // Removing first keeps the group listed once, at the end.
    detail::Remove(groups, this);
    groups.push_back(Ref<TargetGroup>(this));
}

void TargetGroup::OnDisabled() {
    detail::Remove(detail::Groups(), this);
}

void TargetGroup::Bind(TypeBuilder<TargetGroup>& t) {
    t.Field("positionMode", &TargetGroup::positionMode).Field("m_Targets", &TargetGroup::m_Targets);
}

} // namespace engine::rig
