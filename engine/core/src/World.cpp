/*
 * Owns the scenes and game objects, drives component lifecycles and answers lookups. Activation
 * creates and enables components, RunFirstFrames gives each its first frame and puts it into the
 * per-step lists, and RunList calls those lists. Lifecycle calls may destroy, move or switch off
 * nearly anything, so the code holds Refs or copies across them and checks again afterwards.
 * Objects are created dormant and get lifecycle calls only once live. Type lookups read lists of
 * components by type and sort the result into walk order, while lookups by name or tag walk the
 * scenes.
 */
#include "engine/core/World.h"

#include "engine/core/Assert.h"
#include "engine/core/ScratchStack.h"

#include <algorithm>
#include <deque>

namespace engine {

namespace {

/// Visits each object of the subtrees under the roots in `stack` once, parents before their children: the
/// last root's subtree first, and within a subtree the last child's first.
template <class Visit> void ForEachInSubtrees(std::vector<GameObject*> stack, Visit&& visit) {
    // The stack is a copy, so passing a scene's root list leaves that list as it was.
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        visit(*go);
        for (Transform* child : go->GetTransform().Children())
            stack.push_back(&child->GetGameObject());
    }
}

} // namespace

World::World() : m_previous(s_current) {
    s_current = this;
    m_survivors = &CreateScene("DontDestroyOnLoad");
    m_survivors->m_loaded = true;
}

World::~World() {
    // Survivors last: they may hold on to managers of the scenes going first.
    for (auto& scene : m_scenes)
        if (scene.get() != m_survivors)
            for (GameObject* root : std::vector<GameObject*>(scene->m_roots))
                if (ObjectRegistry::Resolve(root->Id()))
                    DestroyObjectNow(*root);
    for (GameObject* root : std::vector<GameObject*>(m_survivors->m_roots))
        if (ObjectRegistry::Resolve(root->Id()))
            DestroyObjectNow(*root);
    // Frees what is left, such as objects made during the destroy calls. It happens here because
    // ~Component still needs m_byType, which is declared after m_objects and would be destroyed
    // before it.
    m_objects.clear();
    if (s_current == this)
        s_current = m_previous;
}

World& World::Current() {
    VEL_ASSERT(s_current, "no World exists: create one (the runtime or a test fixture) first");
    return *s_current;
}

// --- Scenes ------------------------------------------------------------------------------------

Scene& World::CreateScene(std::string name) {
    auto scene = std::make_unique<Scene>();
    scene->m_name = std::move(name);
    scene->m_handle = m_nextSceneHandle++;
    Scene& ref = *scene;
    m_scenes.push_back(std::move(scene));
    // The first scene made after the survivor scene becomes the active one. While the constructor
    // makes the survivor scene, m_survivors is still null, so that scene is passed over.
    if (m_activeScene == 0 && m_survivors)
        m_activeScene = ref.m_handle;
    return ref;
}

void World::ActivateScene(Scene& scene) {
    m_activeScene = m_activeScene ? m_activeScene : scene.m_handle;
    scene.m_loaded = true;
    // Refs, because the calls for one root may destroy a later one, whose Ref then reads null.
    std::vector<Ref<GameObject>> roots(scene.m_roots.begin(), scene.m_roots.end());
    // Every object goes live before any lifecycle call, so that the first manager created can
    // already find the others by type.
    ForEachInSubtrees(scene.m_roots, [](GameObject& go) { go.m_live = true; });
    for (const Ref<GameObject>& root : roots)
        if (GameObject* go = root.Get(); go && go->ActiveInHierarchy())
            ActivateHierarchy(*go);
}

void World::UnloadScene(Scene& scene) {
    VEL_ASSERT(&scene != m_survivors, "the survivor scene is never unloaded");
    for (GameObject* root : std::vector<GameObject*>(scene.m_roots))
        if (ObjectRegistry::Resolve(root->Id()))
            DestroyObjectNow(*root);
    // Copied because the erase below frees the scene.
    const int handle = scene.m_handle;
    std::erase_if(m_scenes, [&](const auto& s) { return s.get() == &scene; });
    if (m_activeScene == handle) {
        m_activeScene = 0;
        // The first loaded scene takes over. With none, m_activeScene stays 0 and ActiveScene
        // picks or makes one when next asked.
        for (auto& s : m_scenes)
            if (s.get() != m_survivors && s->m_loaded) {
                m_activeScene = s->m_handle;
                break;
            }
    }
}

Scene* World::FindScene(std::string_view name) const {
    for (auto& s : m_scenes)
        if (s->m_name == name && s.get() != m_survivors)
            return s.get();
    return nullptr;
}

// Unlike the lookup by name, this one finds the survivor scene too, which GetScene needs for
// objects kept there.
Scene* World::FindScene(int handle) const {
    for (auto& s : m_scenes)
        if (s->m_handle == handle)
            return s.get();
    return nullptr;
}

Scene& World::ActiveScene() {
    if (Scene* s = FindScene(m_activeScene))
        return *s;
    // The stored handle names no scene here, so the first scene other than the survivors is taken,
    // loaded or not; an empty world gets a new loaded one.
    for (auto& s : m_scenes)
        if (s.get() != m_survivors) {
            m_activeScene = s->m_handle;
            return *s;
        }
    Scene& untitled = CreateScene("Untitled");
    untitled.m_loaded = true;
    m_activeScene = untitled.m_handle;
    return untitled;
}

// --- Objects -----------------------------------------------------------------------------------

GameObject& World::CreateDormant(std::string name, Scene& scene, Transform* parent) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject& go = *owned;
    // The object's own place in m_objects, which lets Free remove it without a search.
    go.m_worldIndex = m_objects.size();
    m_objects.push_back(std::move(owned));
    auto transform = std::unique_ptr<Transform>(new Transform());
    go.m_transform = transform.get();
    transform->m_gameObject = &go;
    // Counts as created from the start, so activation makes no OnCreated call for the Transform.
    transform->m_created = true;
    Register(*transform);
    go.m_components.push_back(std::move(transform));
    // `scene` matters only for a root; a child belongs to whatever scene its root is in.
    if (parent) {
        go.m_transform->m_parent = parent;
        parent->m_children.push_back(go.m_transform);
    } else {
        AddRoot(go, scene);
    }
    return go;
}

GameObject& World::CreateGameObject(std::string name, Scene* scene) {
    GameObject& go = CreateDormant(std::move(name), scene ? *scene : ActiveScene(), nullptr);
    // Live before anything is attached, so Attached can create and enable each component as it is
    // added.
    go.m_live = true;
    return go;
}

void World::ActivateDormant(GameObject& root) {
    ForEachInSubtrees({&root}, [](GameObject& go) { go.m_live = true; });
    if (root.ActiveInHierarchy())
        ActivateHierarchy(root);
}

void World::AddRoot(GameObject& go, Scene& scene) {
    go.m_sceneHandle = scene.m_handle;
    scene.m_roots.push_back(&go);
}

void World::RemoveRoot(GameObject& go) {
    if (Scene* scene = FindScene(go.m_sceneHandle))
        std::erase(scene->m_roots, &go);
}

void World::SurviveLoads(GameObject& object) {
    // Scenes hold roots only, so passing a child moves the whole tree it belongs to.
    GameObject& root = object.GetTransform().Root().GetGameObject();
    if (root.m_sceneHandle == m_survivors->m_handle)
        return;
    RemoveRoot(root);
    AddRoot(root, *m_survivors);
}

void World::Destroy(Object& object) {
    if (object.m_destroyPending)
        return;
    // Besides stopping a second entry in the queue, the flag hides a game object and everything
    // below it from lookups at once, although Refs still resolve until the flush.
    object.m_destroyPending = true;
    // The id is queued, not the pointer, since the object may be destroyed by other means before
    // the flush.
    m_destroyQueue.push_back(object.Id());
}

void World::DestroyImmediate(Object& object) {
    if (auto* go = dynamic_cast<GameObject*>(&object))
        DestroyObjectNow(*go);
    else if (auto* c = dynamic_cast<Component*>(&object))
        DestroyComponentNow(*c);
}

void World::FlushDestroyed() {
    // OnDestroyed may queue more destroys; they are honoured in the same flush.
    for (size_t i = 0; i < m_destroyQueue.size(); ++i) {
        // An object that went earlier, for example together with its parent, no longer resolves
        // and is passed over.
        Object* object = ObjectRegistry::Resolve(m_destroyQueue[i]);
        if (!object)
            continue;
        if (auto* go = dynamic_cast<GameObject*>(object))
            DestroyObjectNow(*go);
        else if (auto* c = dynamic_cast<Component*>(object))
            DestroyComponentNow(*c);
    }
    m_destroyQueue.clear();
}

void World::DestroyObjectNow(GameObject& go) {
    Ref<GameObject> self(&go);
    if (go.m_live && go.ActiveInHierarchy()) {
        // Switched off before the calls, so that OnDisabled sees the object as inactive and
        // enabling a component from there does not start it again.
        go.m_activeSelf = false;
        DeactivateHierarchy(go);
        if (!self)
            return;
    }
    // OnDestroyed for the whole subtree before anything is freed, so that a component may still
    // look at its children while it is told it goes.
    std::vector<Ref<Component>> created;
    ForEachInSubtrees({&go}, [&](GameObject& current) {
        current.m_destroyPending = true;
        for (auto& c : current.m_components)
            if (c->m_created)
                created.emplace_back(c.get());
    });
    for (const Ref<Component>& ref : created)
        if (Component* c = ref.Get()) {
            // Cleared before the calls, so that a nested destroy of the same object does not run
            // OnDestroyed a second time.
            c->m_created = false;
            if (m_onComponentDestroyed)
                m_onComponentDestroyed(*c);
            c->OnDestroyed();
        }
    if (!self)
        return;
    // Unlinked before it is freed, so that neither the parent nor the scene keeps a pointer to it.
    if (Transform* parent = go.GetTransform().m_parent)
        std::erase(parent->m_children, go.m_transform);
    else
        RemoveRoot(go);
    go.GetTransform().m_parent = nullptr;
    Free(go);
}

void World::Free(GameObject& go) {
    // The subtree is freed from the bottom up, each child before the object that holds it.
    for (Transform* child : std::vector<Transform*>(go.GetTransform().m_children)) {
        child->m_parent = nullptr;
        Free(child->GetGameObject());
    }
    // Nulls the entries in the per-step lists, which would otherwise point at freed components; a
    // RunList pass may be under way right now.
    for (auto& c : go.m_components)
        LeaveLists(*c);
    const size_t index = go.m_worldIndex;
    VEL_ASSERT(index < m_objects.size() && m_objects[index].get() == &go,
               "every game object is owned by its world");
    // The last object fills the gap: freeing index 2 of 5 moves the object at 4 to 2 and corrects
    // its m_worldIndex. `go` is freed by the pop below and must not be used after it.
    if (index + 1 != m_objects.size()) {
        std::swap(m_objects[index], m_objects.back());
        m_objects[index]->m_worldIndex = index;
    }
    m_objects.pop_back();
}

void World::DestroyComponentNow(Component& c) {
    GameObject& go = c.GetGameObject();
    VEL_ASSERT(&c != go.m_transform, "a Transform goes only with its game object");
    Ref<Component> self(&c);
    // Disabled before it is destroyed, so OnDisabled comes before OnDestroyed; nothing happens
    // here if it was not enabled.
    DisableComponent(c);
    if (!self)
        return;
    if (c.m_created) {
        c.m_created = false;
        if (m_onComponentDestroyed)
            m_onComponentDestroyed(c);
        c.OnDestroyed();
        if (!self)
            return;
    }
    LeaveLists(c);
    // Frees `c`, as the object's component list owns it; its destructor then takes it out of the
    // by-type list.
    std::erase_if(go.m_components, [&](const auto& p) { return p.get() == &c; });
}

// --- Lifecycle ---------------------------------------------------------------------------------

void World::Attached(GameObject& go, Component& c) {
    // On a dormant or inactive object no call is made yet. ActivateHierarchy later finds m_created
    // false and catches up.
    if (!go.m_live || !go.ActiveInHierarchy())
        return;
    Ref<Component> ref(&c);
    // Set before the call, so that an OnCreated that enables its own component takes effect at
    // once; the EnableComponent below then finds it enabled and returns.
    c.m_created = true;
    c.OnCreated();
    // `ref` is tested first because OnCreated may have destroyed the component or its object, and
    // then neither may be read.
    if (ref && c.IsEnabled() && go.ActiveInHierarchy())
        EnableComponent(c);
}

namespace {
// Copies of the component and child lists that (de)activation walks, since the calls it makes may
// add, remove or destroy them; one per level of the recursion, kept for their storage.
thread_local ScratchStack<Ref<Component>> t_componentLists;
thread_local ScratchStack<Ref<GameObject>> t_childLists;
} // namespace

void World::ActivateHierarchy(GameObject& go) {
    Ref<GameObject> self(&go);
    {
        // The block ends this lease before the children are visited, so the descent itself holds
        // no component lists, only one child list per level.
        const auto components = t_componentLists.Borrow();
        for (auto& c : go.m_components)
            components->emplace_back(c.get());
        for (const Ref<Component>& ref : *components) {
            // Checked again for each component, since the calls of the one before may have
            // destroyed or deactivated the object.
            if (!self || !go.ActiveInHierarchy())
                return;
            Component* c = ref.Get();
            if (!c)
                continue;
            if (!c->m_created) {
                c->m_created = true;
                c->OnCreated();
                if (!ref || !self || !go.ActiveInHierarchy())
                    continue;
            }
            if (c->IsEnabled())
                EnableComponent(*c);
        }
    }
    if (!self || !go.ActiveInHierarchy())
        return;
    const auto children = t_childLists.Borrow();
    for (Transform* child : go.GetTransform().Children())
        children->emplace_back(&child->GetGameObject());
    for (const Ref<GameObject>& ref : *children) {
        GameObject* child = ref.Get();
        // A child that an earlier sibling's calls destroyed, switched off or moved to another
        // parent is passed over.
        if (child && child->m_activeSelf && child->GetTransform().Parent() == &go.GetTransform() &&
            go.ActiveInHierarchy())
            ActivateHierarchy(*child);
    }
}

void World::DeactivateHierarchy(GameObject& go) {
    Ref<GameObject> self(&go);
    for (size_t i = 0; i < go.m_components.size() && self; ++i)
        DisableComponent(*go.m_components[i]);
    if (!self)
        return;
    // Runs after the object's own components have been disabled and before its children are
    // reached.
    if (m_onDeactivated)
        m_onDeactivated(go);
    const auto children = t_childLists.Borrow();
    for (Transform* child : go.GetTransform().Children())
        children->emplace_back(&child->GetGameObject());
    // A child whose own flag is off was inactive already, so nothing below it needs disabling.
    for (const Ref<GameObject>& ref : *children)
        if (GameObject* child = ref.Get(); child && child->m_activeSelf)
            DeactivateHierarchy(*child);
}

void World::EnableComponent(Component& c) {
    if (c.m_activeAndEnabled || !c.m_created)
        return;
    // Set before OnEnabled, so a nested enable returns early, and an OnEnabled that disables its
    // own component clears the flag and is caught by the check after the call.
    c.m_activeAndEnabled = true;
    Ref<Component> ref(&c);
    c.OnEnabled();
    if (!ref || !c.m_activeAndEnabled)
        return;
    // A component that has had its first frame goes straight back into the lists; a new one waits
    // for RunFirstFrames. The queued flag keeps one that is disabled and enabled again before then
    // from being queued twice.
    if (c.m_started) {
        JoinLists(c);
    } else if (!c.m_firstFrameQueued) {
        c.m_firstFrameQueued = true;
        m_firstFrameQueue.emplace_back(&c);
    }
}

void World::DisableComponent(Component& c) {
    if (!c.m_activeAndEnabled)
        return;
    c.m_activeAndEnabled = false;
    // Out of the lists before OnDisabled. An entry in the first-frame queue stays, and
    // RunFirstFrames passes over it unless the component is enabled again by then.
    LeaveLists(c);
    c.OnDisabled();
}

void World::JoinLists(Component& c) {
    for (int list = 0; list < 3; ++list) {
        // Bits 1, 2 and 4 of m_skipCalls keep a component out of the OnFrame, OnPhysicsStep and
        // OnAfterAnimation lists. An index of 0 or more means it is in the list already, so
        // joining twice does no harm.
        if ((c.m_skipCalls & (1u << list)) || c.m_listIndex[list] >= 0)
            continue;
        c.m_listIndex[list] = static_cast<int32_t>(m_lists[list].size());
        m_lists[list].push_back(&c);
    }
}

void World::LeaveLists(Component& c) {
    for (int list = 0; list < 3; ++list) {
        const int32_t index = c.m_listIndex[list];
        if (index < 0)
            continue;
        // The entry is nulled, not erased: the other components keep their indices, and a pass
        // over the list keeps its place. RunList closes the holes later.
        m_lists[list][static_cast<size_t>(index)] = nullptr;
        m_listHoles[list] = true;
        c.m_listIndex[list] = -1;
    }
}

void World::RunList(List list) {
    auto& entries = m_lists[list];
    auto compact = [&] {
        // Entries must not shift under a running pass, so a nested RunList of the same list leaves
        // the holes to the outermost one.
        if (!m_listHoles[list] || m_iterating[list])
            return;
        // Order is kept while the holes close: {A, null, B} becomes {A, B}, and B's index goes
        // from 2 to 1.
        size_t out = 0;
        for (Component* c : entries)
            if (c) {
                c->m_listIndex[list] = static_cast<int32_t>(out);
                entries[out++] = c;
            }
        entries.resize(out);
        m_listHoles[list] = false;
    };
    compact();
    ++m_iterating[list];
    const uint32_t skipBit = 1u << list;
    // Components that join during the pass are appended past `count` and first called next time.
    const size_t count = entries.size();
    for (size_t i = 0; i < count; ++i) {
        // Read by index on each round, since a component that joins during the pass may make the
        // vector reallocate.
        Component* c = entries[i];
        if (!c)
            continue;
        switch (list) {
        case k_Frame:
            c->OnFrame();
            break;
        case k_Physics:
            c->OnPhysicsStep();
            break;
        case k_After:
            c->OnAfterAnimation();
            break;
        }
        // LeaveLists nulls the entry of a component that was disabled or destroyed during its
        // call, so comparing the entry first shows that `c` may still be read. If its skip bit is
        // set by now, it leaves this one list and is not called from it again.
        if (entries[i] == c && (c->m_skipCalls & skipBit)) {
            entries[i] = nullptr;
            c->m_listIndex[list] = -1;
            m_listHoles[list] = true;
        }
    }
    --m_iterating[list];
    compact();
}

void World::RunFirstFrames() {
    // Repeats until the queue stays empty, so components enabled by a first frame get their own
    // within the same call.
    while (!m_firstFrameQueue.empty()) {
        // The batch is taken into the storage of the last one, so a steady frame allocates
        // nothing for it; taken out of the member, a first frame that ran this step again
        // would only start from empty storage.
        std::vector<Ref<Component>> due = std::move(m_firstFrameDue);
        due.clear();
        due.swap(m_firstFrameQueue);
        for (const Ref<Component>& ref : due) {
            Component* c = ref.Get();
            if (!c)
                continue;
            // Cleared before the checks, so that a component passed over because it is disabled
            // can be queued again when it is next enabled.
            c->m_firstFrameQueued = false;
            if (!c->m_activeAndEnabled || c->m_started)
                continue;
            // Nothing here clears this again, so OnFirstFrame runs once per component, however
            // often it is disabled and enabled.
            c->m_started = true;
            c->OnFirstFrame();
            // A component that its first frame disabled joins the lists when it is next enabled,
            // because m_started is set by then.
            if (ref && c->m_activeAndEnabled)
                JoinLists(*c);
        }
        due.clear();
        // Keeps the larger storage, as a nested run may have left its own batch there.
        if (due.capacity() > m_firstFrameDue.capacity())
            m_firstFrameDue = std::move(due);
    }
}

void World::RunPhysicsStep() {
    RunList(k_Physics);
}
void World::RunFrame() {
    RunList(k_Frame);
}
void World::RunAfterAnimation() {
    RunList(k_After);
}

// --- Lookups -----------------------------------------------------------------------------------

void World::Register(Component& c) {
    // IdOf goes by the dynamic type on first use, so the component must be fully constructed by
    // now.
    const uint32_t type = ComponentTypes::IdOf(c);
    if (m_byType.size() <= type)
        m_byType.resize(type + 1);
    std::vector<Component*>& list = m_byType[type];
    c.m_byTypeIndex = static_cast<uint32_t>(list.size());
    list.push_back(&c);
}

void World::Unregister(Component& c) {
    // Uses the stored id because this runs from ~Component, where the dynamic type is already
    // plain Component. One that never got an id has 0, whose row is empty, and ends at the index
    // check.
    if (c.m_typeId >= m_byType.size())
        return;
    std::vector<Component*>& list = m_byType[c.m_typeId];
    const uint32_t index = c.m_byTypeIndex;
    if (index >= list.size() || list[index] != &c)
        return;
    // The last component fills the gap, which is why these lists have no fixed order. If `c` is
    // itself the last, it is written onto itself and popped.
    list[index] = list.back();
    list[index]->m_byTypeIndex = index;
    list.pop_back();
}

bool World::SeenByLookups(const GameObject& go, bool includeInactive) const {
    const GameObject* current = &go;
    while (true) {
        // One failing ancestor is enough to hide the object. With `includeInactive` the active
        // flags are ignored, but dormant and destroy-pending objects stay hidden.
        if (!current->m_live || current->m_destroyPending || (!includeInactive && !current->m_activeSelf))
            return false;
        const Transform* parent = current->GetTransform().Parent();
        if (!parent)
            break;
        current = &parent->GetGameObject();
    }
    const Scene* scene = FindScene(current->m_sceneHandle);
    return scene && scene->m_loaded;
}

namespace {

const GameObject* ParentOf(const GameObject& go) {
    const Transform* parent = go.GetTransform().Parent();
    return parent ? &parent->GetGameObject() : nullptr;
}

// A root has depth 0.
int Depth(const GameObject& go) {
    int depth = 0;
    for (const GameObject* p = ParentOf(go); p; p = ParentOf(*p))
        ++depth;
    return depth;
}

// Position of `item`, or the list's size when it is not there. `&*entry` gives the address for raw
// and owning pointers alike, so one function serves components, children, roots and scenes.
template <class List, class Item> size_t PlaceIn(const List& list, const Item* item) {
    size_t index = 0;
    for (const auto& entry : list) {
        if (&*entry == item)
            return index;
        ++index;
    }
    return index;
}

} // namespace

bool World::WalkOrderBefore(const Component& a, const Component& b) const {
    const GameObject& goA = a.GetGameObject();
    const GameObject& goB = b.GetGameObject();
    if (&goA == &goB)
        return PlaceIn(goA.m_components, &a) < PlaceIn(goA.m_components, &b);
    const GameObject* x = &goA;
    const GameObject* y = &goB;
    // Both sides climb to the same depth and then together until they are siblings, whose places
    // decide. For A/B/C against A/D the depths are 2 and 1: C climbs to B, and B is compared with
    // D among A's children.
    int depthX = Depth(*x);
    int depthY = Depth(*y);
    // An object comes before everything below it.
    for (; depthX > depthY; --depthX)
        if ((x = ParentOf(*x)) == &goB)
            return false;
    for (; depthY > depthX; --depthY)
        if ((y = ParentOf(*y)) == &goA)
            return true;
    // Two roots both have a null parent, so the loop ends there at the latest.
    while (ParentOf(*x) != ParentOf(*y)) {
        x = ParentOf(*x);
        y = ParentOf(*y);
    }
    if (const GameObject* parent = ParentOf(*x)) {
        const auto& children = parent->GetTransform().Children();
        return PlaceIn(children, &x->GetTransform()) < PlaceIn(children, &y->GetTransform());
    }
    // Both are roots, possibly of different scenes. CollectOfType passes only components that
    // SeenByLookups accepted, so both scenes exist.
    const Scene* sceneX = FindScene(x->m_sceneHandle);
    const Scene* sceneY = FindScene(y->m_sceneHandle);
    if (sceneX != sceneY)
        return PlaceIn(m_scenes, sceneX) < PlaceIn(m_scenes, sceneY);
    return PlaceIn(sceneX->m_roots, x) < PlaceIn(sceneX->m_roots, y);
}

Component* World::CollectOfType(uint32_t lookup, ComponentTypes::Caster cast, bool includeInactive,
                                bool firstOnly) const {
    m_collected.clear();
    if (m_lookups.size() <= lookup)
        m_lookups.resize(lookup + 1);
    Lookup& known = m_lookups[lookup];
    // Learns whether a type is of the lookup type from one of its components here; a type with
    // none here stays unknown until it has one (nothing of it can be found before that anyway).
    auto learn = [&](uint32_t type) {
        Component* sample =
            type < m_byType.size() && !m_byType[type].empty() ? m_byType[type].front() : nullptr;
        return ComponentTypes::OffsetOfType(type, lookup, sample, cast);
    };
    // Types that had no component at the last lookup are tried again. A settled one is replaced by
    // the last entry, so `i` stays put to look at that one next.
    for (size_t i = 0; i < known.unknown.size();) {
        const int32_t offset = learn(known.unknown[i]);
        if (offset == ComponentTypes::k_Unknown) {
            ++i;
            continue;
        }
        if (offset != ComponentTypes::k_NotOne)
            known.types.push_back(known.unknown[i]);
        known.unknown[i] = known.unknown.back();
        known.unknown.pop_back();
    }
    // Only type ids handed out since the last lookup of this type are looked at. Row 0 means no
    // id, hence the start at 1.
    for (const uint32_t count = ComponentTypes::Count(); known.checkedUpTo < count; ++known.checkedUpTo) {
        const int32_t offset = learn(known.checkedUpTo);
        if (offset == ComponentTypes::k_Unknown)
            known.unknown.push_back(known.checkedUpTo);
        else if (offset != ComponentTypes::k_NotOne)
            known.types.push_back(known.checkedUpTo);
    }
    Component* first = nullptr;
    for (const uint32_t type : known.types) {
        if (type >= m_byType.size())
            continue;
        for (Component* c : m_byType[type]) {
            if (!SeenByLookups(c->GetGameObject(), includeInactive))
                continue;
            // For a single result the earliest is tracked in one pass, which avoids the sort;
            // m_collected stays empty then.
            if (!firstOnly)
                m_collected.push_back(c);
            else if (!first || WalkOrderBefore(*c, *first))
                first = c;
        }
    }
    // The by-type lists have no useful order, so the result is sorted to match a walk of the
    // scenes.
    if (m_collected.size() > 1)
        std::sort(m_collected.begin(), m_collected.end(),
                  [this](const Component* a, const Component* b) { return WalkOrderBefore(*a, *b); });
    return first;
}

void World::ForEachLiveObject(bool includeInactive, const std::function<bool(GameObject&)>& visit) const {
    // One walk stack per nesting level (a visit may walk again), kept for its storage so that
    // lookups in a steady frame allocate nothing; a deque never moves the stacks in use.
    thread_local std::deque<std::vector<GameObject*>> t_stacks;
    thread_local size_t t_depth = 0;
    if (t_stacks.size() <= t_depth)
        t_stacks.emplace_back();
    std::vector<GameObject*>& stack = t_stacks[t_depth];
    stack.clear();
    ++t_depth;
    // Gives the stack back on every way out, including the early return when a visit ends the
    // walk.
    struct Leave {
        ~Leave() { --t_depth; }
    } leave;
    for (const auto& scene : m_scenes) {
        if (!scene->m_loaded)
            continue;
        // Pushed in reverse so that the first root is popped first, and the same for children
        // below. This yields the order WalkOrderBefore defines.
        for (auto it = scene->m_roots.rbegin(); it != scene->m_roots.rend(); ++it)
            stack.push_back(*it);
        while (!stack.empty()) {
            GameObject* go = stack.back();
            stack.pop_back();
            // Children of a skipped object are never pushed, so its whole subtree is left out.
            if (!go->m_live || go->m_destroyPending || (!includeInactive && !go->m_activeSelf))
                continue;
            // A visit that returns true ends the walk over all scenes, not just this one.
            if (visit(*go))
                return;
            const auto& children = go->GetTransform().Children();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(&(*it)->GetGameObject());
        }
    }
}

GameObject* World::Find(std::string_view nameOrPath) const {
    const size_t slash = nameOrPath.find('/');
    GameObject* found = nullptr;
    if (slash == std::string_view::npos) {
        ForEachLiveObject(false, [&](GameObject& go) {
            if (go.GetName() == nameOrPath)
                found = &go;
            return found != nullptr;
        });
        return found;
    }
    // "Root/Child/Leaf" splits into "Root" and "Child/Leaf"; the rest is resolved from that root
    // by Transform::Find.
    const std::string_view rootName = nameOrPath.substr(0, slash);
    for (const auto& scene : m_scenes) {
        if (!scene->m_loaded)
            continue;
        for (GameObject* root : scene->m_roots) {
            // The root's active flag needs no test here, since ActiveInHierarchy on the target
            // covers it. If the path fails under this root, others of the same name are still
            // tried.
            if (root->GetName() != rootName || !root->m_live || root->m_destroyPending)
                continue;
            if (Transform* t = root->GetTransform().Find(nameOrPath.substr(slash + 1));
                t && t->GetGameObject().ActiveInHierarchy())
                return &t->GetGameObject();
        }
    }
    return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    ForEachLiveObject(false, [&](GameObject& go) {
        if (go.CompareTag(tag))
            found = &go;
        return found != nullptr;
    });
    return found;
}

std::vector<GameObject*> World::FindAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> found;
    FindAllWithTag(tag, found);
    return found;
}

void World::FindAllWithTag(std::string_view tag, std::vector<GameObject*>& found) const {
    found.clear();
    ForEachLiveObject(false, [&](GameObject& go) {
        if (go.CompareTag(tag))
            found.push_back(&go);
        // Never ends the walk, so all matches are gathered, in walk order.
        return false;
    });
}

} // namespace engine
