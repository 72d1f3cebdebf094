#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A loaded (or loading) scene: a name and its root objects in order.
class Scene {
public:
    const std::string& Name() const { return m_name; }
    int Handle() const { return m_handle; }
    /// Loaded scenes are the ones whose objects lookups see; a scene still being built is not.
    bool IsLoaded() const { return m_loaded; }
    const std::vector<GameObject*>& Roots() const { return m_roots; }

private:
    friend class World;
    friend class GameObject;
    friend class Transform;
    std::string m_name;
    int m_handle = 0;
    bool m_loaded = false;
    std::vector<GameObject*> m_roots;
};

/// Owns every game object and runs their lifecycle. The frame function of the runtime calls the
/// Run* steps in frame order; nothing here decides by itself when it runs.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The world game code talks to; set while a World exists (the newest one).
    static World& Current();
    static World* CurrentOrNull() { return s_current; }

    // --- Scenes -------------------------------------------------------------------------------
    /// A new empty scene. Not loaded until MarkLoaded; objects built into it stay dormant until
    /// ActivateScene.
    Scene& CreateScene(std::string name);
    /// Makes the scene's objects visible to lookups (before their lifecycle starts, so managers
    /// created during activation can find each other).
    void MarkLoaded(Scene& scene) { scene.m_loaded = true; }
    /// Starts the lifecycle of every object of a freshly built scene: all objects are created
    /// and enabled, root by root in order, before any first frame runs.
    void ActivateScene(Scene& scene);
    /// Destroys the scene's objects at once (except those that survive loads) and forgets it.
    void UnloadScene(Scene& scene);
    Scene* FindScene(std::string_view name) const;
    Scene* FindScene(int handle) const;
    const std::vector<std::unique_ptr<Scene>>& Scenes() const { return m_scenes; }
    /// Scene that new objects made by code go into.
    Scene& ActiveScene();
    void SetActiveScene(Scene& scene) { m_activeScene = scene.m_handle; }
    /// Holds the objects marked to survive scene loads.
    Scene& SurvivorScene() { return *m_survivors; }

    // --- Objects ------------------------------------------------------------------------------
    /// A live, active object with a Transform at the root of `scene` (active scene by default).
    GameObject& CreateGameObject(std::string name, Scene* scene = nullptr);
    /// An object for a loader: not live until its scene (or the clone it belongs to) is
    /// activated, so no lifecycle call reaches it while it is being filled in.
    GameObject& CreateDormant(std::string name, Scene& scene, Transform* parent);
    /// Starts the lifecycle of a dormant subtree built by a loader (a clone).
    void ActivateDormant(GameObject& root);

    /// Destroys at the end of the frame; Refs keep reading the object until then.
    void Destroy(Object& object);
    /// Destroys at once: OnDisabled, OnDestroyed, then Refs read empty.
    void DestroyImmediate(Object& object);
    /// Moves the object (a root) into the survivor scene so that scene loads keep it.
    void SurviveLoads(GameObject& object);

    /// First live component of type T on an active object of a loaded scene (or any object
    /// with `includeInactive`), never one on an object already destroyed; "first" in the order a
    /// walk of the scenes meets them (scenes in order, each object before its children, children
    /// and components in order). Read from the world's lists of components by type, not a walk.
    template <class T> T* FindObjectOfType(bool includeInactive = false) const {
        using Plain = std::remove_cv_t<T>;
        Component* first = CollectOfType(ComponentTypes::LookupId<Plain>(), &ComponentTypes::Cast<Plain>,
                                         includeInactive, true);
        return first ? ComponentTypes::As<T>(first) : nullptr;
    }
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> found;
        FindObjectsOfType(found, includeInactive);
        return found;
    }
    /// The same into `found` (cleared first), which keeps its storage from call to call; in the
    /// order FindObjectOfType picks the first of.
    template <class T> void FindObjectsOfType(std::vector<T*>& found, bool includeInactive = false) const {
        using Plain = std::remove_cv_t<T>;
        found.clear();
        CollectOfType(ComponentTypes::LookupId<Plain>(), &ComponentTypes::Cast<Plain>, includeInactive,
                      false);
        for (Component* c : m_collected)
            found.push_back(ComponentTypes::As<T>(c));
    }
    /// An active object by name, or by path "Root/Child" from a scene root.
    GameObject* Find(std::string_view nameOrPath) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
    /// The same into `found` (cleared first), which keeps its storage from call to call.
    void FindAllWithTag(std::string_view tag, std::vector<GameObject*>& found) const;

    // --- Frame steps (called by the runtime in frame order) -----------------------------------
    /// First frames of every component enabled since the last call (and of those they enable).
    void RunFirstFrames();
    void RunPhysicsStep();
    void RunFrame();
    void RunAfterAnimation();
    /// Deferred destroys; runs at the end of the frame.
    void FlushDestroyed();

    // --- Hooks for other modules --------------------------------------------------------------
    /// Called for each object that stops being active in the hierarchy (its components' timed
    /// sequences must stop) and for each component about to be destroyed.
    using ObjectHook = std::function<void(GameObject&)>;
    using ComponentHook = std::function<void(Component&)>;
    void SetDeactivatedHook(ObjectHook hook) { m_onDeactivated = std::move(hook); }
    void SetComponentDestroyedHook(ComponentHook hook) { m_onComponentDestroyed = std::move(hook); }

    size_t ObjectCount() const { return m_objects.size(); }

private:
    friend class GameObject;
    friend class Component;
    friend class Behaviour;
    friend class Transform;

    enum List { k_Frame = 0, k_Physics = 1, k_After = 2 };

    void ForEachLiveObject(bool includeInactive, const std::function<bool(GameObject&)>& visit) const;
    /// The components of lookup type `lookup` that lookups see, in walk order, into m_collected;
    /// with `firstOnly` just the first, returned (null when there is none).
    Component* CollectOfType(uint32_t lookup, ComponentTypes::Caster cast, bool includeInactive,
                             bool firstOnly) const;
    bool SeenByLookups(const GameObject& go, bool includeInactive) const;
    /// Whether `a` comes before `b` in walk order.
    bool WalkOrderBefore(const Component& a, const Component& b) const;
    void Register(Component& c);
    void Unregister(Component& c);
    void Attached(GameObject& go, Component& component);
    void ActivateHierarchy(GameObject& go);
    void DeactivateHierarchy(GameObject& go);
    void EnableComponent(Component& c);
    void DisableComponent(Component& c);
    void JoinLists(Component& c);
    void LeaveLists(Component& c);
    void RunList(List list);
    void DestroyObjectNow(GameObject& go);
    void DestroyComponentNow(Component& c);
    void RemoveRoot(GameObject& go);
    void AddRoot(GameObject& go, Scene& scene);
    void Free(GameObject& go);

    static inline World* s_current = nullptr;
    World* m_previous = nullptr;

    std::vector<std::unique_ptr<Scene>> m_scenes;
    Scene* m_survivors = nullptr;
    int m_nextSceneHandle = 1;
    int m_activeScene = 0;
    std::vector<std::unique_ptr<GameObject>> m_objects; // every object, roots and children
    std::vector<Component*> m_lists[3];
    // Live components by ComponentTypes id, each in no particular order; a component knows its
    // place (m_byTypeIndex).
    std::vector<std::vector<Component*>> m_byType;
    // Per lookup id: the component type ids known to be of it, and the type ids up to which that
    // list is complete; types not yet learnt (no component of them had been seen) wait in
    // `unknown`.
    struct Lookup {
        std::vector<uint32_t> types;
        std::vector<uint32_t> unknown;
        uint32_t checkedUpTo = 1;
    };
    mutable std::vector<Lookup> m_lookups;
    mutable std::vector<Component*> m_collected;
    int m_iterating[3] = {0, 0, 0};
    bool m_listHoles[3] = {false, false, false};
    std::vector<Ref<Component>> m_firstFrameQueue;
    std::vector<Ref<Component>> m_firstFrameDue; // storage of RunFirstFrames' batch, kept between frames
    std::vector<ObjectId> m_destroyQueue;
    ObjectHook m_onDeactivated;
    ComponentHook m_onComponentDestroyed;
};

/// Shorthands for game code; they act on World::Current().
template <class T> T* FindObjectOfType(bool includeInactive = false) {
    return World::Current().FindObjectOfType<T>(includeInactive);
}
template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return World::Current().FindObjectsOfType<T>(includeInactive);
}
inline void Destroy(Object& object) {
    World::Current().Destroy(object);
}
inline void DestroyImmediate(Object& object) {
    World::Current().DestroyImmediate(object);
}

} // namespace engine
