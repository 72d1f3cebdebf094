/*
 * Keeps the registry that turns object ids back into pointers, and carries out the calls of
 * Component, Behaviour and GameObject that need the World. An Object takes a registry slot when
 * constructed and gives it back when destroyed, so ids held elsewhere stop resolving then. Changes
 * of enabled or active state are stored first and passed to the World only when they change what
 * is live, created and active; the World then makes the lifecycle calls.
 */
#include "engine/core/Assert.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

void AssertFailed(const char* condition, const char* message, const char* file, unsigned line) {
    std::fprintf(stderr, "%s:%u: assertion failed: %s (%s)\n", file, line, condition, message);
    std::abort();
}

// --- Object registry ---------------------------------------------------------------------------

std::vector<Object*> ObjectRegistry::s_objects(1, nullptr);
std::deque<uint32_t> ObjectRegistry::s_generations(1, 0);
std::vector<uint32_t> ObjectRegistry::s_free;
size_t ObjectRegistry::s_live = 0;

// Freed slots are reused, last freed first, before the arrays grow. Slot 0 is filled from the
// start, so the first object gets slot 1, generation 1; once it is gone, the next one gets slot 1,
// generation 2, and the two ids differ.
ObjectId ObjectRegistry::Register(Object* object) {
    uint32_t slot;
    if (!s_free.empty()) {
        slot = s_free.back();
        s_free.pop_back();
    } else {
        slot = static_cast<uint32_t>(s_objects.size());
        s_objects.push_back(nullptr);
        s_generations.push_back(1);
    }
    s_objects[slot] = object;
    ++s_live;
    return ObjectId{slot, s_generations[slot]};
}

void ObjectRegistry::Unregister(ObjectId id) {
    if (!IsAlive(id) || id.slot == 0)
        return;
    s_objects[id.slot] = nullptr;
    // Generation 0 is never handed out, so a default ObjectId never resolves.
    if (++s_generations[id.slot] == 0)
        s_generations[id.slot] = 1;
    s_free.push_back(id.slot);
    --s_live;
}

Object::Object() : m_id(ObjectRegistry::Register(this)) {}

Object::~Object() {
    ObjectRegistry::Unregister(m_id);
}

// --- Component ---------------------------------------------------------------------------------

Component::~Component() {
    // A component that was never attached has no game object and sits in no list of the world.
    if (m_gameObject)
        m_gameObject->GetWorld().Unregister(*this);
}

Transform& Component::GetTransform() const {
    return m_gameObject->GetTransform();
}

const std::string& Component::GetName() const {
    return m_gameObject->GetName();
}

void Behaviour::SetEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    // Stored even when no call follows: activation reads it later through IsEnabled.
    m_enabled = enabled;
    GameObject& go = GetGameObject();
    if (!go.m_live || !IsCreated() || !go.ActiveInHierarchy())
        return;
    if (enabled)
        go.GetWorld().EnableComponent(*this);
    else
        go.GetWorld().DisableComponent(*this);
}

// --- GameObject --------------------------------------------------------------------------------

GameObject::GameObject(World& world, std::string name) : m_world(&world), m_name(std::move(name)) {}

GameObject::~GameObject() {
    // Components go in reverse order so that the Transform, first to come, is last to go.
    while (!m_components.empty())
        m_components.pop_back();
}

void GameObject::SetLayer(int layer) {
    VEL_ASSERT(layer >= 0 && layer < 32, "layers are 0-31");
    m_layer = layer;
}

GameObject& GameObject::CreateChild(std::string name) {
    return CreateChild(std::move(name), m_layer);
}

GameObject& GameObject::CreateChild(std::string name, int layer) {
    // Made as a root first and then moved under this object without keeping the world pose, so the
    // child's local values stay as created.
    GameObject& child = m_world->CreateGameObject(std::move(name), GetScene());
    child.SetLayer(layer);
    child.GetTransform().SetParent(m_transform, false);
    return child;
}

bool GameObject::ActiveInHierarchy() const {
    for (const Transform* t = m_transform; t; t = t->Parent())
        if (!t->GetGameObject().m_activeSelf)
            return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active)
        return;
    // Both states are needed because a switch under an inactive parent changes only the flag: the
    // object is inactive before and after, and no call runs.
    const bool wasActive = ActiveInHierarchy();
    m_activeSelf = active;
    if (!m_live)
        return;
    const bool nowActive = ActiveInHierarchy();
    if (!wasActive && nowActive)
        m_world->ActivateHierarchy(*this);
    else if (wasActive && !nowActive)
        m_world->DeactivateHierarchy(*this);
}

Scene* GameObject::GetScene() const {
    // AddRoot writes the scene handle on roots only, so a child's scene is read from its root.
    const GameObject& root = m_transform->Root().GetGameObject();
    return m_world->FindScene(root.m_sceneHandle);
}

bool GameObject::SurvivesLoads() const {
    const GameObject& root = m_transform->Root().GetGameObject();
    return root.m_sceneHandle == m_world->m_survivors->Handle();
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.m_gameObject = this;
    // Registered and stored before Attached, because OnCreated runs in there and may already look
    // the component up.
    m_world->Register(c);
    m_components.push_back(std::move(component));
    m_world->Attached(*this, c);
}

} // namespace engine
