/*
 * Keeps the registry of track kinds and finds scene objects by slash-separated path. Kinds are
 * registered once per name and then looked up by that name, while BindContext resolves paths
 * through FindByPath, trying its preferred scene first.
 */
#include "engine/timeline/TrackKind.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"

#include <algorithm>

namespace engine::timeline {

namespace {
std::vector<std::unique_ptr<TrackKind>>& Kinds() {
    // A function-local static is built on first use, so registration does not depend on the
    // initialization order of other files.
    static std::vector<std::unique_ptr<TrackKind>> kinds;
    return kinds;
}

GameObject* FindIn(const Scene& scene, std::string_view path) {
    // "Hud/Panel/Icon" splits into root "Hud" and "Panel/Icon" for Transform::Find. If a root
    // matches but lacks the rest, the search goes on to other roots of the same name.
    const size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    for (GameObject* root : scene.Roots()) {
        if (root->GetName() != rootName || root->IsDestroyPending())
            continue;
        if (slash == std::string_view::npos)
            return root;
        if (Transform* t = root->GetTransform().Find(path.substr(slash + 1)))
            return &t->GetGameObject();
    }
    return nullptr;
}
} // namespace

bool TrackKind::Accepts(Object& object) const {
    // An object is accepted only if it is the very one BindingFrom would pick from its game
    // object.
    if (auto* go = dynamic_cast<GameObject*>(&object))
        return BindingFrom(*go) == go;
    if (auto* component = dynamic_cast<Component*>(&object))
        return BindingFrom(component->GetGameObject()) == component;
    return false;
}

void RegisterTrackKind(std::unique_ptr<TrackKind> kind) {
    // The first registration of a name wins; a later duplicate is destroyed with the parameter.
    if (!FindTrackKind(kind->Name()))
        Kinds().push_back(std::move(kind));
}

const TrackKind* FindTrackKind(std::string_view name) {
    for (const auto& kind : Kinds())
        if (name == kind->Name())
            return kind.get();
    return nullptr;
}

std::string TrackKindNames() {
    std::string names;
    for (const auto& kind : Kinds())
        names += (names.empty() ? "" : ", ") + std::string(kind->Name());
    return names;
}

GameObject* FindByPath(std::string_view path, Scene* preferred) {
    if (path.empty())
        return nullptr;
    if (preferred)
        if (GameObject* found = FindIn(*preferred, path))
            return found;
    World* world = World::CurrentOrNull();
    if (!world)
        return nullptr;
    for (const auto& scene : world->Scenes())
        if (scene.get() != preferred && scene->IsLoaded())
            if (GameObject* found = FindIn(*scene, path))
                return found;
    return nullptr;
}

GameObject* BindContext::ResolvePath(std::string_view path, std::string& error) {
    GameObject* found = FindByPath(path, m_preferred);
    // `error` is written only on failure.
    if (!found)
        error = "no object at '" + std::string(path) + "'";
    return found;
}

} // namespace engine::timeline
