#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Math.h"

#include <string_view>
#include <vector>

namespace engine {

using math::Quaternion;
using math::Vector3;

/// Position, rotation and scale of a GameObject relative to its parent, and the hierarchy.
/// World values are derived from the parent chain on each read, so they are never stale.
class Transform final : public Component {
public:
    Vector3 LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(const Vector3& p) { m_localPosition = p; }
    Quaternion LocalRotation() const { return m_localRotation; }
    void SetLocalRotation(const Quaternion& q) { m_localRotation = glm::normalize(q); }
    Vector3 LocalScale() const { return m_localScale; }
    void SetLocalScale(const Vector3& s) { m_localScale = s; }
    /// Local rotation as Euler angles in degrees (Z, then X, then Y).
    Vector3 LocalEulerAngles() const { return math::EulerAngles(m_localRotation); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(math::Euler(degrees)); }

    Vector3 Position() const;
    void SetPosition(const Vector3& world);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& world);
    Vector3 EulerAngles() const { return math::EulerAngles(Rotation()); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(math::Euler(degrees)); }
    /// Product of the scales up the chain (exact only without rotated, non-uniform parents).
    Vector3 LossyScale() const;
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 Forward() const { return Rotation() * math::k_Forward; }
    Vector3 Right() const { return Rotation() * math::k_Right; }
    Vector3 Up() const { return Rotation() * math::k_Up; }
    /// Turns the object so +Z points along `direction` (ignored when zero).
    void SetForward(const Vector3& direction);

    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return Rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const;
    Vector3 TransformVector(const Vector3& local) const;
    Vector3 InverseTransformVector(const Vector3& world) const;

    void Translate(const Vector3& delta, bool worldSpace = false);
    /// Rotates by Euler angles in degrees, in local space unless `worldSpace`.
    void Rotate(const Vector3& eulerDegrees, bool worldSpace = false);
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
    void LookAt(const Vector3& worldTarget, const Vector3& worldUp = math::k_Up);

    Transform* Parent() const { return m_parent; }
    /// Re-parents; keeps the world pose when `worldPositionStays`. A change of active state in
    /// the hierarchy runs the lifecycle calls at once. Null makes the object a root of its scene.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform& Root();
    size_t ChildCount() const { return m_children.size(); }
    Transform& GetChild(size_t index) const { return *m_children[index]; }
    const std::vector<Transform*>& Children() const { return m_children; }
    size_t SiblingIndex() const;
    void SetSiblingIndex(size_t index);
    /// Descendant by relative path "A/B/C" of child names (first match at each step), or null.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;
    /// Path from the scene root, "Root/Child/Grandchild".
    std::string Path() const;

    math::Matrix4 LocalToWorldMatrix() const;
    math::Matrix4 WorldToLocalMatrix() const;

private:
    friend class World;
    friend class GameObject;

    Vector3 m_localPosition{0.0f};
    Quaternion m_localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 m_localScale{1.0f};
    Transform* m_parent = nullptr;
    std::vector<Transform*> m_children;
};

template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy())
        return nullptr;
    if (T* own = GetComponent<T>())
        return own;
    for (Transform* child : m_transform->Children())
        if (T* found = child->GetGameObject().GetComponentInChildren<T>(includeInactive))
            return found;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    if (!includeInactive && !ActiveInHierarchy())
        return found;
    for (T* own : GetComponents<T>())
        found.push_back(own);
    for (Transform* child : m_transform->Children())
        for (T* below : child->GetGameObject().GetComponentsInChildren<T>(includeInactive))
            found.push_back(below);
    return found;
}

template <class T> T* GameObject::GetComponentInParent() const {
    for (const Transform* t = m_transform; t; t = t->Parent())
        if (T* found = t->GetGameObject().GetComponent<T>())
            return found;
    return nullptr;
}

} // namespace engine
