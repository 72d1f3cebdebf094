/*
 * Expands prefab instances inside parsed JSON, in place, before anything is built from it. Both
 * entry points walk the tree through Expand, which hands an object with a "prefab" key to
 * Instance; that reads the prefab, runs Expand on its tree, lays the instance's own values on top
 * and puts the result where the instance stood. One Expansion travels through the whole recursion
 * and carries the limits and cycle detection. Alongside the walk goes a pointer of keys and
 * indices into the source text, which LineScanner turns into a line number only when an error is
 * written.
 */
#include "engine/scene/Prefabs.h"

#include "engine/reflect/TypeInfo.h"
#include "engine/scene/SceneLoader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

/// Walks JSON text that is known to be valid, counting lines, down to one value.
class LineScanner {
public:
    // Good for one lookup: position and line only move forward, so LineOf makes a new scanner each
    // time. The text is held by reference and must outlive it.
    explicit LineScanner(const std::string& text) : m_text(text) {}

    int Find(const std::vector<std::string>& pointer, size_t depth) {
        Space();
        // Tested after the blanks are skipped, so a value written on the line below its key
        // reports its own line, not the key's.
        if (depth == pointer.size())
            return m_line;
        if (Peek() == '{') {
            ++m_at;
            while (true) {
                Space();
                if (Peek() != '"')
                    return 0;
                const std::string key = String();
                Space();
                ++m_at; // ':'
                if (key == pointer[depth])
                    return Find(pointer, depth + 1);
                Skip();
                Space();
                if (Peek() != ',')
                    return 0;
                ++m_at;
            }
        }
        if (Peek() == '[') {
            ++m_at;
            size_t index = 0;
            const std::string& wanted = pointer[depth];
            while (true) {
                Space();
                if (Peek() == ']')
                    return 0;
                // List indices arrive as decimal text, because one vector of strings holds both
                // keys and indices.
                if (std::to_string(index) == wanted)
                    return Find(pointer, depth + 1);
                Skip();
                Space();
                if (Peek() != ',')
                    return 0;
                ++m_at;
                ++index;
            }
        }
        return 0;
    }

private:
    char Peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }

    // Newlines between tokens are counted here, and those inside skipped containers in Skip;
    // moving past blanks any other way would make later line numbers too small.
    void Space() {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) {
            if (m_text[m_at] == '\n')
                ++m_line;
            ++m_at;
        }
    }

    // Expects to stand on the opening quote and leaves the position after the closing one. The
    // JSON parser decodes the slice, so a key written with escapes compares equal to its unescaped
    // form in the pointer.
    std::string String() {
        const size_t start = m_at;
        ++m_at;
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string.
        while (m_at < m_text.size() && m_text[m_at] != '"')
            m_at += m_text[m_at] == '\\' ? 2 : 1;
        ++m_at;
        try {
            return nlohmann::json::parse(m_text.substr(start, m_at - start)).get<std::string>();
        } catch (const nlohmann::json::exception&) {
            return {};
        }
    }

    void Skip() {
        Space();
        const char c = Peek();
        if (c == '"') {
            String();
            return;
        }
        if (c == '{' || c == '[') {
            // Brackets of both kinds share one counter, which is enough because valid JSON pairs
            // them. Strings go through String() so that a bracket inside one is not counted.
            int depth = 0;
            do {
                const char d = Peek();
                if (d == '"') {
                    String();
                    continue;
                }
                if (d == '{' || d == '[')
                    ++depth;
                else if (d == '}' || d == ']')
                    --depth;
                else if (d == '\n')
                    ++m_line;
                ++m_at;
            } while (depth > 0 && m_at < m_text.size());
            return;
        }
        // A number, true, false or null ends at the first delimiter, which is left in place for
        // the caller to look at.
        while (m_at < m_text.size() && !std::strchr(",]} \t\r\n", m_text[m_at]))
            ++m_at;
    }

    const std::string& m_text;
    size_t m_at = 0;
    int m_line = 1;
};

// Any other key on an instance is reported but does not stop the expansion. Its value is lost,
// since the finished prefab tree replaces the whole instance object.
const char* const k_InstanceKeys[] = {"prefab", "name", "tag", "layer", "active", "transform", "overrides"};

/// The object at `path` ("A/B") below `root` in an object tree's JSON, or null.
nlohmann::json* FindChild(nlohmann::json& root, const std::string& path) {
    // Goes down one name per step and takes the first child that matches. With two children named
    // A of which only the second has a B, "A/B" gives null. The empty path is not the root here;
    // the caller handles that case.
    nlohmann::json* at = &root;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        nlohmann::json* next = nullptr;
        if (auto children = at->find("children"); children != at->end() && children->is_array())
            for (nlohmann::json& child : *children)
                if (child.is_object() && child.value("name", std::string()) == part) {
                    next = &child;
                    break;
                }
        if (!next)
            return nullptr;
        at = next;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return at;
}

// Builds the chain for the cycle message: names {A, B} and last A give "A -> B -> A".
std::string Joined(const std::vector<std::string>& names, const std::string& last) {
    std::string out;
    for (const std::string& n : names)
        out += n + " -> ";
    return out + last;
}

} // namespace

// The file that the current pointer refers to. It holds references only, so the strings must live
// until the expansion that uses them returns.
struct Prefabs::Source {
    const std::string& file;
    const std::string& text;

    std::string Where(const std::vector<std::string>& pointer) const {
        const int line = LineOf(text, pointer);
        // Falls back to the bare file name when the text has no value at the pointer.
        return line > 0 ? file + ":" + std::to_string(line) : file;
    }
};

// One file's expansion: the prefabs being instanced, outermost first, and the objects so far.
struct Prefabs::Expansion {
    // Holds only the prefabs enclosing the current object, so two sibling instances of the same
    // prefab are no cycle.
    std::vector<std::string> stack;
    // Only grows, across all roots and nested prefabs of the file, which is what bounds a wide
    // fan-out as well as a deep one.
    std::size_t objects = 0;
    bool overReported = false;
};

int LineOf(const std::string& text, const std::vector<std::string>& pointer) {
    LineScanner scanner(text);
    return scanner.Find(pointer, 0);
}

Prefabs::Prefabs(std::filesystem::path contentDir) : m_contentDir(std::move(contentDir)) {}

std::filesystem::path Prefabs::PrefabPath(const std::string& name) const {
    return m_contentDir / "prefabs" / (name + ".prefab.json");
}

void Prefabs::ExpandScene(nlohmann::json& document, const std::string& file, const std::string& text,
                          std::vector<std::string>& errors) const {
    if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array())
        return; // the loader reports the shape
    const Source source{file, text};
    std::vector<std::string> pointer{"objects", ""};
    Expansion expansion;
    nlohmann::json& objects = document["objects"];
    for (size_t i = 0; i < objects.size(); ++i) {
        // Indices stay true to the text during the loop, because expansion replaces elements in
        // place and never adds or removes any in this list.
        pointer[1] = std::to_string(i);
        Expand(objects[i], source, pointer, "", expansion, errors);
    }
}

void Prefabs::ExpandObject(nlohmann::json& spec, const std::string& file, const std::string& text,
                           std::vector<std::string>& errors) const {
    const Source source{file, text};
    std::vector<std::string> pointer;
    Expansion expansion;
    Expand(spec, source, pointer, "", expansion, errors);
}

void Prefabs::Expand(nlohmann::json& spec, const Source& source, std::vector<std::string>& pointer,
                     const std::string& parentPath, Expansion& expansion,
                     std::vector<std::string>& errors) const {
    if (!spec.is_object())
        return;
    // Counts the instance object itself, and its prefab's root once more when Instance expands
    // that root.
    ++expansion.objects;
    // An unnamed instance goes by its prefab's name in error paths and as a placeholder.
    const std::string name =
        spec.contains("name") && spec["name"].is_string()       ? spec["name"].get<std::string>()
        : spec.contains("prefab") && spec["prefab"].is_string() ? spec["prefab"].get<std::string>()
                                                                : "";
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    // An instance is handed over whole; "children" written beside "prefab" are not walked.
    if (spec.contains("prefab")) {
        Instance(spec, source, pointer, path, expansion, errors);
        return;
    }
    auto children = spec.find("children");
    if (children == spec.end() || !children->is_array())
        return;
    pointer.push_back("children");
    pointer.push_back("");
    for (size_t i = 0; i < children->size(); ++i) {
        pointer.back() = std::to_string(i);
        Expand((*children)[i], source, pointer, path, expansion, errors);
    }
    // Removes the two elements pushed above, so the caller's pointer is as it was and its next
    // sibling gets the right line.
    pointer.resize(pointer.size() - 2);
}

void Prefabs::Instance(nlohmann::json& spec, const Source& source, std::vector<std::string>& pointer,
                       const std::string& path, Expansion& expansion,
                       std::vector<std::string>& errors) const {
    std::vector<std::string>& stack = expansion.stack;
    auto fail = [&](const std::vector<std::string>& at, const std::string& what) {
        errors.push_back(source.Where(at) + ": " + path + ": " + what);
    };
    auto at = [&](std::initializer_list<std::string> more) {
        std::vector<std::string> p = pointer;
        p.insert(p.end(), more);
        return p;
    };
    // What stands in the scene when the instance cannot be built: an empty object of its name.
    auto placeholder = [&] {
        nlohmann::json empty = nlohmann::json::object();
        // For "Canvas/Panel" this gives "Panel"; without a slash, rfind returns npos, and adding 1
        // wraps to 0, which keeps the whole path.
        empty["name"] = path.substr(path.rfind('/') + 1);
        spec = std::move(empty);
    };

    if (!spec["prefab"].is_string()) {
        fail(at({"prefab"}), "\"prefab\" must be a prefab name");
        placeholder();
        return;
    }
    const std::string prefab = spec["prefab"].get<std::string>();
    for (auto it = spec.begin(); it != spec.end(); ++it)
        if (std::find(std::begin(k_InstanceKeys), std::end(k_InstanceKeys), it.key()) ==
            std::end(k_InstanceKeys))
            fail(at({it.key()}), "unknown key '" + it.key() + "' on an instance of prefab " + prefab);
    // Only the inner instance that closes the cycle becomes a placeholder; the prefabs around it
    // are still built.
    if (std::find(stack.begin(), stack.end(), prefab) != stack.end()) {
        fail(at({"prefab"}), "prefab cycle: " + Joined(stack, prefab));
        placeholder();
        return;
    }
    // Expansion is recursive and every instance reads its prefab again: both limits keep a chain
    // or a fan-out of prefabs from running out of stack or time.
    if (stack.size() >= k_MaxInstanceDepth) {
        fail(at({"prefab"}), "prefab instances nested more than " + std::to_string(k_MaxInstanceDepth) +
                                 " deep (" + stack.front() + " ... " + stack.back() + " > " + prefab + ")");
        placeholder();
        return;
    }
    // Refuses further instances only. Plain objects still pass, and the prefab that crosses the
    // limit is completed, so the total can end somewhat above it.
    if (expansion.objects > k_MaxExpandedObjects) {
        if (!expansion.overReported)
            fail(at({"prefab"}), "the prefab instances expand to more than " +
                                     std::to_string(k_MaxExpandedObjects) + " objects; the rest stay empty");
        expansion.overReported = true;
        placeholder();
        return;
    }
    const std::filesystem::path file = PrefabPath(prefab);
    const std::string display =
        (m_contentDir.filename() / "prefabs" / (prefab + ".prefab.json")).generic_string();
    // A name the file system refuses (too long, say) is a missing prefab, not a failed load.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        fail(at({"prefab"}), "no prefab '" + prefab + "' (" + display + ")");
        placeholder();
        return;
    }
    std::string error;
    std::string text;
    auto document = SceneLoader::ReadJson(file, error, &text);
    if (!document || !document->is_object()) {
        // Without a document the message is the one from ReadJson; with one, the file parsed but
        // its top level is not an object.
        fail(at({"prefab"}), document ? display + ": a prefab is one object" : error);
        placeholder();
        return;
    }
    nlohmann::json root = std::move(*document);
    // Nested instances are expanded before the overrides below are applied, so an override path
    // can reach into them. The prefab's own errors name its file and lines, with object paths
    // starting at the prefab's root.
    stack.push_back(prefab);
    const Source inner{display, text};
    std::vector<std::string> rootPointer;
    Expand(root, inner, rootPointer, "", expansion, errors);
    stack.pop_back();

    // A key the instance leaves out keeps the prefab's value.
    for (const char* key : {"name", "tag", "layer", "active"})
        if (auto value = spec.find(key); value != spec.end())
            root[key] = *value;
    // Merged key by key: an instance giving only "position" keeps the prefab's "rotation" and
    // "scale".
    if (auto transform = spec.find("transform"); transform != spec.end()) {
        if (!transform->is_object() || !root.value("transform", nlohmann::json::object()).is_object())
            root["transform"] = *transform; // the loader reports the shape
        else
            for (auto it = transform->begin(); it != transform->end(); ++it)
                root["transform"][it.key()] = it.value();
    }
    // Applied after the instance's own keys, so a "transform.position" override on the path ""
    // wins over the position in the instance's "transform".
    if (auto overrides = spec.find("overrides"); overrides != spec.end()) {
        if (!overrides->is_object())
            fail(at({"overrides"}), "\"overrides\" must be an object of object paths");
        else
            for (auto target = overrides->begin(); target != overrides->end(); ++target) {
                const std::string& childPath = target.key();
                const std::string shown = childPath.empty() ? path : path + "/" + childPath;
                nlohmann::json* object = childPath.empty() ? &root : FindChild(root, childPath);
                if (!object) {
                    errors.push_back(source.Where(at({"overrides", childPath})) + ": " + shown +
                                     ": no object '" + childPath + "' in prefab " + prefab);
                    continue;
                }
                if (!target->is_object()) {
                    errors.push_back(source.Where(at({"overrides", childPath})) + ": " + shown +
                                     ": an override is an object of \"Component.field\" values");
                    continue;
                }
                for (auto it = target->begin(); it != target->end(); ++it) {
                    auto wrong = [&](const std::string& what) {
                        errors.push_back(source.Where(at({"overrides", childPath, it.key()})) + ": " + shown +
                                         ": " + what);
                    };
                    const std::string& key = it.key();
                    if (key == "active" || key == "tag" || key == "layer") {
                        (*object)[key] = it.value();
                        continue;
                    }
                    // Splits at the first dot: "Health.max" is field "max" of component "Health".
                    const size_t dot = key.find('.');
                    if (dot == std::string::npos) {
                        wrong("an override key is \"Component.field\", \"active\", \"tag\" or \"layer\", not "
                              "'" +
                              key + "'");
                        continue;
                    }
                    const std::string typeName = key.substr(0, dot);
                    const std::string fieldName = key.substr(dot + 1);
                    // The transform lies under its own key of the object, not in "components", so
                    // the component search below would not find it.
                    if (typeName == "transform") {
                        if (fieldName != "position" && fieldName != "rotation" && fieldName != "scale")
                            wrong("the transform has no '" + fieldName + "'");
                        else
                            (*object)["transform"][fieldName] = it.value();
                        continue;
                    }
                    nlohmann::json* component = nullptr;
                    if (auto list = object->find("components"); list != object->end() && list->is_array())
                        for (nlohmann::json& c : *list)
                            if (c.is_object() && c.value("type", std::string()) == typeName) {
                                component = &c;
                                break;
                            }
                    if (!component) {
                        wrong("no component " + typeName + " on the object");
                        continue;
                    }
                    const TypeInfo* type = TypeRegistry::Find(typeName);
                    // A type the registry does not know passes here and its value is still
                    // written; the loader reports unknown types.
                    if (type && !type->FindField(fieldName)) {
                        wrong("unknown field '" + fieldName + "' on " + typeName);
                        continue;
                    }
                    (*component)["fields"][fieldName] = it.value();
                }
            }
    }
    // Must come last, since the name, transform and overrides above are read from the old content
    // of spec.
    spec = std::move(root);
}

} // namespace engine
