/*
 * Computes world-space placement on demand from local position, rotation and scale, and edits the
 * parent and child links. No world value is cached here: each getter recurses up the parent chain,
 * so a moved parent needs no notification, but the cost grows with depth. World setters convert
 * into the parent's space before storing. SetParent also keeps the scene root lists in step and
 * tells the World when the move changes whether the object is active.
 */
#include "engine/core/Transform.h"

#include "engine/core/Assert.h"
#include "engine/core/World.h"

#include <algorithm>

namespace engine {

namespace {
math::Matrix4 LocalMatrix(const Vector3& p, const Quaternion& q, const Vector3& s) {
    return math::TRS(p, q, s);
}
} // namespace

Vector3 Transform::Position() const {
    return m_parent ? m_parent->TransformPoint(m_localPosition) : m_localPosition;
}

void Transform::SetPosition(const Vector3& world) {
    // The stored position is relative to the parent, so the world point goes through the inverse
    // of the parent's full matrix, the reverse of what Position does.
    m_localPosition = m_parent ? m_parent->InverseTransformPoint(world) : world;
}

Quaternion Transform::Rotation() const {
    return m_parent ? m_parent->Rotation() * m_localRotation : m_localRotation;
}

void Transform::SetRotation(const Quaternion& world) {
    const Quaternion q = glm::normalize(world);
    // World rotation is parent * local, so local is inverse(parent) * world. Normalising again
    // keeps rounding errors from building up over repeated calls.
    m_localRotation = m_parent ? glm::normalize(glm::inverse(m_parent->Rotation()) * q) : q;
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

Vector3 Transform::LossyScale() const {
    // Multiplies scales axis by axis and ignores rotation, so under a rotated, unevenly scaled
    // parent it is an approximation; the matrix holds the exact result.
    return m_parent ? m_parent->LossyScale() * m_localScale : m_localScale;
}

void Transform::SetForward(const Vector3& direction) {
    // This compares squared length, so directions shorter than about 1e-6 are ignored, as they
    // give no usable heading.
    if (glm::dot(direction, direction) < 1e-12f)
        return;
    SetRotation(math::LookRotation(direction, math::k_Up));
}

math::Matrix4 Transform::LocalToWorldMatrix() const {
    const math::Matrix4 local = LocalMatrix(m_localPosition, m_localRotation, m_localScale);
    return m_parent ? m_parent->LocalToWorldMatrix() * local : local;
}

math::Matrix4 Transform::WorldToLocalMatrix() const {
    return glm::inverse(LocalToWorldMatrix());
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    // With w = 1 the matrix's translation applies; TransformVector passes w = 0 to leave it out
    // while keeping rotation and scale.
    return Vector3(LocalToWorldMatrix() * glm::vec4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    return Vector3(WorldToLocalMatrix() * glm::vec4(world, 1.0f));
}

Vector3 Transform::InverseTransformDirection(const Vector3& world) const {
    // Uses rotation alone, so the length is preserved, unlike InverseTransformVector, which also
    // undoes scale.
    return glm::inverse(Rotation()) * world;
}

Vector3 Transform::TransformVector(const Vector3& local) const {
    return Vector3(LocalToWorldMatrix() * glm::vec4(local, 0.0f));
}

Vector3 Transform::InverseTransformVector(const Vector3& world) const {
    return Vector3(WorldToLocalMatrix() * glm::vec4(world, 0.0f));
}

void Transform::Translate(const Vector3& delta, bool worldSpace) {
    SetPosition(Position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(const Vector3& eulerDegrees, bool worldSpace) {
    const Quaternion turn = math::Euler(eulerDegrees);
    // Multiplying on the left turns about the world axes, on the right about the object's own
    // axes.
    if (worldSpace)
        SetRotation(turn * Rotation());
    else
        SetLocalRotation(m_localRotation * turn);
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    const Quaternion turn = math::AngleAxis(degrees, axis);
    // The offset from the pivot is turned, then added back. With the pivot at x = 1 and the object
    // at x = 3, the offset 2 turned 180 degrees about the y axis gives -2, so x becomes -1.
    SetPosition(point + turn * (Position() - point));
    SetRotation(turn * Rotation());
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp) {
    const Vector3 direction = worldTarget - Position();
    if (glm::dot(direction, direction) < 1e-12f)
        return;
    SetRotation(math::LookRotation(direction, worldUp));
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->m_parent)
        t = t->m_parent;
    return *t;
}

size_t Transform::SiblingIndex() const {
    if (!m_parent) {
        const GameObject& go = GetGameObject();
        if (const Scene* scene = go.GetScene()) {
            const auto& roots = scene->Roots();
            return static_cast<size_t>(std::find(roots.begin(), roots.end(), &go) - roots.begin());
        }
        return 0;
    }
    const auto& siblings = m_parent->m_children;
    return static_cast<size_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(size_t index) {
    if (!m_parent)
        return;
    auto& siblings = m_parent->m_children;
    // Removing the entry first makes the index count the remaining siblings. Moving A to 2 in A,
    // B, C leaves B, C and inserts at the end: B, C, A. Larger indices are clamped to the end.
    std::erase(siblings, this);
    index = std::min(index, siblings.size());
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), this);
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        // For "Arm/Hand" the step is "Arm" and the rest "Hand". The first child with a matching
        // name is followed without backtracking to later namesakes; an empty path yields this
        // transform.
        const size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const Transform* child : current->m_children)
            if (child->GetGameObject().GetName() == step) {
                next = child;
                break;
            }
        if (!next)
            return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(current);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    // The walk starts at this transform, so it counts as a child of itself; SetParent relies on
    // that to reject self-parenting.
    for (const Transform* t = this; t; t = t->m_parent)
        if (t == &ancestor)
            return true;
    return false;
}

std::string Transform::Path() const {
    std::string path = GetGameObject().GetName();
    for (const Transform* t = m_parent; t; t = t->m_parent)
        path = t->GetGameObject().GetName() + "/" + path;
    return path;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_parent)
        return;
    VEL_ASSERT(!parent || !parent->IsChildOf(*this), "an object cannot become its own descendant");
    GameObject& go = GetGameObject();
    World& world = go.GetWorld();
    // The active state, world pose and scene must be read before the links change, since all of
    // them can depend on the old parent.
    const bool wasActive = go.ActiveInHierarchy();
    const Vector3 position = Position();
    const Quaternion rotation = Rotation();
    const Vector3 scale = LossyScale();
    Scene* scene = go.GetScene();

    if (m_parent)
        std::erase(m_parent->m_children, this);
    else
        world.RemoveRoot(go);
    m_parent = parent;
    if (parent)
        parent->m_children.push_back(this);
    else if (scene)
        world.AddRoot(go, *scene);
    else
        world.AddRoot(go, world.ActiveScene());

    if (worldPositionStays) {
        SetPosition(position);
        SetRotation(rotation);
        const Vector3 parentScale = parent ? parent->LossyScale() : Vector3(1.0f);
        // Dividing by the parent's scale restores the old world scale: 6 under a parent of 2
        // stores 3. A zero parent axis cannot be divided out, so the world value is stored as it
        // is.
        m_localScale = Vector3(parentScale.x != 0 ? scale.x / parentScale.x : scale.x,
                               parentScale.y != 0 ? scale.y / parentScale.y : scale.y,
                               parentScale.z != 0 ? scale.z / parentScale.z : scale.z);
    }
    // Objects that are not live yet get their lifecycle calls later, when ActivateScene or
    // ActivateDormant marks them live.
    if (!go.m_live)
        return;
    const bool nowActive = go.ActiveInHierarchy();
    if (!wasActive && nowActive)
        world.ActivateHierarchy(go);
    else if (wasActive && !nowActive)
        world.DeactivateHierarchy(go);
}

} // namespace engine
