#pragma once

#include "engine/core/ComponentTypes.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

#include <cstdint>

namespace engine {

class GameObject;
class Transform;
class Collider;

/// A piece of behaviour or data attached to a GameObject, owned by it.
///
/// Lifecycle: OnCreated (once, when its object is active in the hierarchy as the scene loads, as
/// it is added, or the first time an inactive object becomes active) -> OnEnabled (each time it
/// becomes active and enabled) -> OnFirstFrame (once, while enabled, before its first OnFrame) ->
/// OnFrame / OnPhysicsStep / OnAfterAnimation -> OnDisabled -> OnDestroyed (only if created).
class Component : public Object {
public:
    ~Component() override;

    GameObject& GetGameObject() const { return *m_gameObject; }
    Transform& GetTransform() const;
    const std::string& GetName() const override;

    /// Components without an enabled switch (Transform, colliders) are always enabled.
    virtual bool IsEnabled() const { return true; }
    /// Created, active in the hierarchy and enabled: the window in which the frame calls arrive.
    bool IsActiveAndEnabled() const { return m_activeAndEnabled; }
    bool IsCreated() const { return m_created; }

    /// The first component of type T on the same object, or null.
    template <class T> T* GetComponent() const;

protected:
    Component() = default;

    virtual void OnCreated() {}
    virtual void OnEnabled() {}
    virtual void OnFirstFrame() {}
    // The base versions mark the component as not taking that call, so the world drops it from
    // that frame list after the first call: only overriding types stay in the lists.
    virtual void OnFrame() { m_skipCalls |= 1u << 0; }
    virtual void OnPhysicsStep() { m_skipCalls |= 1u << 1; }
    virtual void OnAfterAnimation() { m_skipCalls |= 1u << 2; }
    virtual void OnDisabled() {}
    virtual void OnDestroyed() {}

public:
    /// Trigger volume calls; both objects' components receive them.
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    /// The animator on this object moved its root this frame.
    virtual void OnRootMoved() {}
    /// A pointer went down this frame on a collider of this object (not over a widget): the
    /// topmost collider under the pointer as the main camera sees it.
    virtual void OnPointerDown() {}

private:
    friend class World;
    friend class GameObject;
    friend class ComponentTypes;

    GameObject* m_gameObject = nullptr;
    uint32_t m_typeId = 0;      // ComponentTypes id of the most-derived type, 0 until first asked
    uint32_t m_byTypeIndex = 0; // place in its world's list of components of that type
    uint32_t m_skipCalls = 0;
    bool m_created = false;
    bool m_activeAndEnabled = false;
    bool m_started = false;
    bool m_firstFrameQueued = false;
    int32_t m_listIndex[3] = {-1, -1, -1};
};

/// A component with an enabled switch.
class Behaviour : public Component {
public:
    bool IsEnabled() const override { return m_enabled; }
    /// Enabling or disabling runs OnEnabled / OnDisabled at once when the object is active.
    void SetEnabled(bool enabled);

private:
    bool m_enabled = true;
};

inline int32_t ComponentTypes::Offset(Component* component, uint32_t lookup, Caster cast) {
    const uint32_t type = component->m_typeId;
    if (type != 0) {
        const std::vector<int32_t>& row = s_rows[type];
        if (lookup < row.size() && row[lookup] != k_Unknown)
            return row[lookup];
    }
    return Learn(component, lookup, cast);
}

} // namespace engine
