#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene;
class Transform;

/// A named scene object with a tag, a layer (0-31), an active flag, a Transform and an ordered
/// list of components it owns. Active in the hierarchy = its own flag and every ancestor's.
class GameObject final : public Object {
public:
    ~GameObject() override;

    const std::string& GetName() const override { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }
    int Layer() const { return m_layer; }
    void SetLayer(int layer);

    bool ActiveSelf() const { return m_activeSelf; }
    bool ActiveInHierarchy() const;
    /// Activating runs OnCreated/OnEnabled for this object's subtree at once, deactivating runs
    /// OnDisabled and stops the timed sequences of every component that goes inactive.
    void SetActive(bool active);

    Transform& GetTransform() const { return *m_transform; }
    /// A new live object named `name`, the last child of this one, at rest in it (local position
    /// 0, no rotation, scale 1), active itself (so active in the hierarchy while this object is:
    /// its components are created when they and it first are), and in this object's scene. On
    /// this object's layer, or on `layer` (0-31).
    GameObject& CreateChild(std::string name);
    GameObject& CreateChild(std::string name, int layer);
    World& GetWorld() const { return *m_world; }
    /// The scene this object belongs to (its root's scene).
    Scene* GetScene() const;

    /// Adds a component; on an object active in the hierarchy it is created and enabled at once.
    template <class T, class... Args> T* AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    /// Adds a component built elsewhere (by the type registry).
    Component* AddComponent(std::unique_ptr<Component> component) {
        Component* raw = component.get();
        Attach(std::move(component));
        return raw;
    }

    template <class T> T* GetComponent() const {
        for (const auto& c : m_components)
            if (auto* typed = ComponentTypes::As<T>(c.get()))
                return typed;
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        ForEachComponent<T>([&](T* typed) { found.push_back(typed); });
        return found;
    }
    /// Calls `visit(T*)` for each component of type T, in the order GetComponents lists them.
    template <class T, class F> void ForEachComponent(F&& visit) const {
        for (const auto& c : m_components)
            if (auto* typed = ComponentTypes::As<T>(c.get()))
                visit(typed);
    }
    /// Depth-first over this object and its descendants, this object first.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    size_t ComponentCount() const { return m_components.size(); }
    Component& ComponentAt(size_t index) const { return *m_components[index]; }

    /// True for the objects that a scene load must keep.
    bool SurvivesLoads() const;

private:
    friend class World;
    friend class Transform;
    friend class Behaviour;
    GameObject(World& world, std::string name);
    void Attach(std::unique_ptr<Component> component);

    World* m_world;
    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_live = false;   // false while a loader is still building the object
    int m_sceneHandle = 0; // meaningful on roots only
    size_t m_worldIndex = 0;
    Transform* m_transform = nullptr;
    std::vector<std::unique_ptr<Component>> m_components;
};

template <class T> T* Component::GetComponent() const {
    return m_gameObject->GetComponent<T>();
}

} // namespace engine
