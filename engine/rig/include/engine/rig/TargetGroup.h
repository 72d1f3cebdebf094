#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeBuilder.h"

#include <vector>

namespace engine::rig {

using math::Vector3;

/// One member of a target group.
struct TargetGroupMember {
    Ref<Transform> target;
    float weight = 1.0f; ///< 0 leaves the member out; the average mode weighs positions by it
    float radius = 0.0f; ///< world units the member takes up around its position

    static void Bind(FieldsBuilder<TargetGroupMember>& b);
};

/// A sphere in world space.
struct BoundingSphere {
    Vector3 center{0.0f};
    float radius = 0.0f;
};

/// Several targets standing as one: at every rig update it moves its own Transform to the
/// group's centre, so a virtual camera can follow or look at that Transform. Members that are
/// empty, destroyed or of weight 0 are left out; with none left the Transform stays put.
class TargetGroup : public Behaviour {
public:
    enum class PositionMode {
        GroupCenter, ///< the centre of the box around every member's sphere
        GroupAverage ///< the members' positions averaged by weight
    };

    PositionMode positionMode = PositionMode::GroupCenter;
    std::vector<TargetGroupMember> m_Targets;

    void AddMember(Transform* target, float weight, float radius);
    /// Removes every entry of `target`.
    void RemoveMember(Transform* target);
    /// Index of the first entry of `target`, or -1.
    int FindMember(const Transform* target) const;
    /// True when no member counts.
    bool IsEmpty() const;

    /// The group's centre (per `positionMode`) and the smallest radius about it that holds every
    /// member's sphere, as the members stand now. Empty groups give this object's position and 0.
    BoundingSphere Sphere() const;

    /// Moves the Transform to the centre now; the rig does it at each of its updates.
    void DoUpdate();

    static void Bind(TypeBuilder<TargetGroup>& t);

protected:
    void OnEnabled() override;
    void OnDisabled() override;
};

} // namespace engine::rig
