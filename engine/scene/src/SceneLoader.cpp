/*
 * Turns parsed JSON into game objects inside a scene, in two phases. Build walks the object specs
 * from parent to child, creates dormant objects with their components, and queues the component
 * fields instead of reading them. SetFields then reads the queued fields and runs the type checks,
 * when the whole tree exists and a path in one object can resolve to another. Mistakes in the data
 * are collected as strings in an error list and building goes on, so one pass reports as many as
 * it can. Activating the result is left to the caller.
 */
#include "engine/scene/SceneLoader.h"

#include "engine/core/Layers.h"
#include "engine/io/Files.h"
#include "engine/io/Json.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/reflect/TypeInfo.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {

// Upper limit handed to io::ReadFile for files read through ReadJson: 64 * 1024 * 1024 =
// 67,108,864 bytes.
constexpr size_t k_MaxSceneBytes = 64u * 1024u * 1024u;

/// Resolves paths against the roots being built: a scene's roots, or one resource root.
class BuildContext final : public LoadContext {
public:
    // The objects are borrowed, so they must outlive the context.
    explicit BuildContext(std::vector<GameObject*> roots) : m_roots(std::move(roots)) {}

    // The first path segment must equal a root's name and the rest is searched below that root.
    // For "Player/Arm/Gun" the slash is at 6, so the root is "Player" and Find gets "Arm/Gun". A
    // path without a slash returns the first root of that name. When several roots share a name
    // and the search below one fails, the next is tried; error is set after the last.
    GameObject* ResolvePath(std::string_view path, std::string& error) override {
        const size_t slash = path.find('/');
        const std::string_view rootName = path.substr(0, slash);
        for (GameObject* root : m_roots) {
            if (root->GetName() != rootName)
                continue;
            if (slash == std::string_view::npos)
                return root;
            if (Transform* t = root->GetTransform().Find(path.substr(slash + 1)))
                return &t->GetGameObject();
        }
        error = "no object at path '" + std::string(path) + "'";
        return nullptr;
    }

private:
    std::vector<GameObject*> m_roots;
};

// One component whose fields wait for the second phase. The pointers are borrowed: component
// belongs to its game object and fields points into the JSON document, so both must stay alive and
// unmoved until SetFields has run. fields is null when the entry has no "fields" key.
struct PendingFields {
    Component* component;
    const TypeInfo* type;
    const nlohmann::json* fields;
    std::string where;
};

// Any other key in an object spec is reported, which catches misspellings that would otherwise be
// silently ignored. A new key handled in Build has to be added here too.
const char* const k_ObjectKeys[] = {"name", "tag", "layer", "active", "transform", "components", "children"};

// Creates the object for spec and, by recursion, its children. Returns null, having created
// nothing, only when spec is not a JSON object; other mistakes are added to errors and the object
// is still built without the faulty part. Components land in pending with a parent's before its
// children's.
GameObject* Build(World& world, Scene& scene, const nlohmann::json& spec, Transform* parent,
                  const std::string& file, const std::string& parentPath, std::vector<PendingFields>& pending,
                  std::vector<std::string>& errors) {
    auto fail = [&](const std::string& where, const std::string& what) {
        errors.push_back(file + ": " + where + ": " + what);
    };
    if (!spec.is_object()) {
        fail(parentPath.empty() ? "(root)" : parentPath, "an object must be a JSON object");
        return nullptr;
    }
    // A missing or non-string name becomes empty, which is reported below, and the object is then
    // created as "(unnamed)" so that the rest of its spec still gets looked at.
    const std::string name =
        spec.contains("name") && spec["name"].is_string() ? spec["name"].get<std::string>() : "";
    // Slash-joined position in the tree, used in messages: a child "Gun" under "Player/Arm" gives
    // "Player/Arm/Gun".
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    if (name.empty())
        fail(path.empty() ? "(unnamed)" : path, "an object needs a \"name\" string");
    for (auto it = spec.begin(); it != spec.end(); ++it)
        if (std::find(std::begin(k_ObjectKeys), std::end(k_ObjectKeys), it.key()) == std::end(k_ObjectKeys))
            fail(path, "unknown key '" + it.key() + "'");

    GameObject& go = world.CreateDormant(name.empty() ? "(unnamed)" : name, scene, parent);
    if (auto tag = spec.find("tag"); tag != spec.end()) {
        if (!tag->is_string())
            fail(path, "\"tag\" must be a string");
        else if (!names::IsTag(tag->get<std::string>()))
            fail(path, "no tag is called '" + tag->get<std::string>() + "'");
        else
            go.SetTag(tag->get<std::string>());
    }
    if (auto layer = spec.find("layer"); layer != spec.end()) {
        // The -1 for a non-string also guards the type: the string check comes first below, so
        // get<std::string> is not called on another JSON type.
        const int index = layer->is_string() ? names::NameToLayer(layer->get<std::string>()) : -1;
        if (!layer->is_string())
            fail(path, "\"layer\" must be a layer name");
        else if (index < 0)
            fail(path, "no layer is called '" + layer->get<std::string>() + "'");
        else
            go.SetLayer(index);
    }
    if (auto active = spec.find("active"); active != spec.end()) {
        if (active->is_boolean())
            go.SetActive(active->get<bool>());
        else
            fail(path, "\"active\" must be true or false");
    }
    if (auto transform = spec.find("transform"); transform != spec.end()) {
        // The codecs take a context, but vectors and quaternions hold no object references, so one
        // without roots is enough.
        BuildContext none({});
        std::string error;
        Transform& t = go.GetTransform();
        if (!transform->is_object()) {
            fail(path, "\"transform\" must be an object");
        } else {
            for (auto it = transform->begin(); it != transform->end(); ++it) {
                // The string is shared by the loop's passes; without clearing it, one bad key
                // would be reported again for each key after it.
                error.clear();
                if (it.key() == "position") {
                    math::Vector3 p;
                    // The setter runs only after a successful read, so a malformed value leaves
                    // that part of the transform as it was.
                    if (FieldCodec<math::Vector3>::Read(p, it.value(), none, error))
                        t.SetLocalPosition(p);
                } else if (it.key() == "rotation") {
                    math::Quaternion q;
                    if (FieldCodec<math::Quaternion>::Read(q, it.value(), none, error))
                        t.SetLocalRotation(q);
                } else if (it.key() == "scale") {
                    math::Vector3 s;
                    if (FieldCodec<math::Vector3>::Read(s, it.value(), none, error))
                        t.SetLocalScale(s);
                } else {
                    error = "unknown key";
                }
                if (!error.empty())
                    fail(path, "transform." + it.key() + ": " + error);
            }
        }
    }
    if (auto components = spec.find("components"); components != spec.end()) {
        if (!components->is_array()) {
            fail(path, "\"components\" must be a list");
        } else {
            for (const nlohmann::json& entry : *components) {
                if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
                    fail(path, "a component needs a \"type\" string");
                    continue;
                }
                const std::string typeName = entry["type"].get<std::string>();
                const TypeInfo* type = TypeRegistry::Find(typeName);
                // A name that isn't registered and a Create that yields null end the same way: the
                // entry is reported and skipped, and the following components are still built.
                std::unique_ptr<Component> component = type ? type->Create() : nullptr;
                if (!component) {
                    fail(path, "unknown component type '" + typeName + "'");
                    continue;
                }
                for (auto it = entry.begin(); it != entry.end(); ++it)
                    if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
                        fail(path, typeName + ": unknown key '" + it.key() + "'");
                // Ownership moves to the game object here; added is a plain pointer kept for the
                // enabled switch and the queued fields.
                Component* added = go.AddComponent(std::move(component));
                if (auto enabled = entry.find("enabled"); enabled != entry.end()) {
                    // SetEnabled is reached through Behaviour, so for a component that isn't one
                    // the cast gives null and the key is an error.
                    auto* behaviour = dynamic_cast<Behaviour*>(added);
                    if (!enabled->is_boolean())
                        fail(path, typeName + ": \"enabled\" must be true or false");
                    else if (!behaviour)
                        fail(path, typeName + " has no enabled switch");
                    else
                        behaviour->SetEnabled(enabled->get<bool>());
                }
                const auto fields = entry.find("fields");
                if (fields != entry.end() && !fields->is_object())
                    fail(path, typeName + ": \"fields\" must be an object");
                else
                    pending.push_back(
                        PendingFields{added, type, fields != entry.end() ? &*fields : nullptr, path});
            }
        }
    }
    if (auto children = spec.find("children"); children != spec.end()) {
        if (!children->is_array())
            fail(path, "\"children\" must be a list");
        else
            for (const nlohmann::json& child : *children)
                Build(world, scene, child, &go.GetTransform(), file, path, pending, errors);
    }
    return &go;
}

// Works in two passes over pending: first the fields of every component, then the checks. A field
// that is unknown or fails to read is reported and the others are still set, so a check may see a
// component with some fields left at their earlier values.
void SetFields(const std::vector<PendingFields>& pending, LoadContext& context, const std::string& file,
               std::vector<std::string>& errors) {
    for (const PendingFields& p : pending) {
        if (!p.fields)
            continue;
        for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
            const FieldInfo* field = p.type->FindField(it.key());
            if (!field) {
                errors.push_back(file + ": " + p.where + ": unknown field '" + it.key() + "' on " +
                                 p.type->Name());
                continue;
            }
            std::string error;
            if (!field->read(static_cast<Object*>(p.component), it.value(), context, error))
                errors.push_back(file + ": " + p.where + ": " + p.type->Name() + "." + it.key() + ": " +
                                 error);
        }
    }
    // Checks run once every field of the file is set, so references can be looked at.
    for (const PendingFields& p : pending) {
        std::vector<std::string> problems;
        p.type->Check(*p.component, problems);
        for (const std::string& problem : problems)
            errors.push_back(file + ": " + p.where + ": " + p.type->Name() + ": " + problem);
    }
}

} // namespace

// Adds the document's objects to scene as roots. A document without an "objects" array gets one
// error and builds nothing.
void SceneLoader::BuildScene(World& world, Scene& scene, const nlohmann::json& document,
                             const std::string& file, std::vector<std::string>& errors) {
    if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array()) {
        errors.push_back(file + ": a scene file is an object with an \"objects\" list");
        return;
    }
    for (auto it = document.begin(); it != document.end(); ++it)
        if (it.key() != "objects")
            errors.push_back(file + ": unknown key '" + it.key() + "'");
    std::vector<PendingFields> pending;
    std::vector<GameObject*> roots;
    // The roots are gathered in full before any field is read, so the first object in the list can
    // refer to the last.
    for (const nlohmann::json& spec : document["objects"])
        if (GameObject* go = Build(world, scene, spec, nullptr, file, "", pending, errors))
            roots.push_back(go);
    BuildContext context(roots);
    SetFields(pending, context, file, errors);
}

// Builds a single tree, below parent if one is given. Paths in its fields resolve against this
// tree alone and start with the name of its own root, not with that of parent.
GameObject* SceneLoader::BuildObject(World& world, Scene& scene, const nlohmann::json& spec,
                                     const std::string& file, std::vector<std::string>& errors,
                                     Transform* parent) {
    std::vector<PendingFields> pending;
    GameObject* root = Build(world, scene, spec, parent, file, "", pending, errors);
    if (!root)
        return nullptr;
    BuildContext context({root});
    SetFields(pending, context, file, errors);
    return root;
}

// Stops the build if the limit the class publishes and the reader's limit drift apart.
static_assert(SceneLoader::k_MaxNesting == io::k_MaxJsonNesting, "scenes are read by the common JSON reader");

std::size_t SceneLoader::NestingDepth(std::string_view text) {
    return io::JsonNestingDepth(text);
}

// Returns null on failure, with error holding the file's path and the reason. text is optional and
// receives the raw contents only on success; it is filled after parsing, since the contents are
// moved out.
std::shared_ptr<nlohmann::json> SceneLoader::ReadJson(const std::filesystem::path& file, std::string& error,
                                                      std::string* text) {
    std::string readError;
    auto contents = io::ReadFile(file, k_MaxSceneBytes, &readError);
    if (!contents) {
        error = file.string() + ": " + readError;
        return nullptr;
    }
    std::string parseError;
    auto document = io::ParseJson(*contents, &parseError);
    if (!document) {
        error = file.string() + ": " + parseError;
        return nullptr;
    }
    if (text)
        *text = std::move(*contents);
    return std::make_shared<nlohmann::json>(std::move(*document));
}

} // namespace engine
