/*
 * Rewrites content JSON into one fixed layout, so that a file's text depends on its data and not
 * on how it was typed. FormatContent lists the files, reads each one through
 * SceneLoader::ReadJson, renders it with CanonicalJson and compares the result with the text on
 * disk; a difference is reported or written back. Write does the layout from the outside in: a
 * value goes on one line through Inline when it fits and MustBreak allows it, and is split
 * otherwise. Both take their key order from OrderedKeys, so keys stand in the same order either
 * way.
 */
#include "engine/scene/ContentFormat.h"

#include "engine/io/Files.h"
#include "engine/scene/SceneLoader.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

// Counted in bytes, as std::string::size gives them, so a line with non-ASCII text breaks before
// it looks full.
constexpr size_t k_Width = 100;
constexpr int k_Indent = 2;

// Objects and components read top-down in this order; a transform reads position, rotation, scale.
const std::vector<std::string> k_ObjectOrder = {"name",       "type",     "tag",       "layer",     "active",
                                                "enabled",    "prefab",   "transform", "overrides", "fields",
                                                "components", "children", "objects"};
const std::vector<std::string> k_TransformOrder = {"position", "rotation", "scale"};

/// The keys of `object` in canonical order; `parentKey` is the key the object stands under. A
/// component's fields are plain alphabetical, so a field never moves for sharing a structural name.
std::vector<std::string> OrderedKeys(const nlohmann::json& object, const std::string& parentKey) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key()); // alphabetical: the object's own order
    // Looks at the direct parent alone: the paths under "overrides" stay alphabetical, but the
    // object under one path is sorted by k_ObjectOrder again, which puts tag, layer and active
    // ahead of the "Component.field" keys.
    if (parentKey == "fields" || parentKey == "overrides")
        return keys;
    const std::vector<std::string>& order = parentKey == "transform" ? k_TransformOrder : k_ObjectOrder;
    // A key missing from the list ranks as order.size(), behind the listed ones, and the stable
    // sort keeps such keys alphabetical. For alpha, name, zeta the ranks are 13, 0, 13, giving
    // name, alpha, zeta.
    auto rank = [&](const std::string& key) {
        return static_cast<size_t>(std::find(order.begin(), order.end(), key) - order.begin());
    };
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    return keys;
}

// Also quotes and escapes object keys, which convert to a JSON string on the way in. Non-ASCII
// text is kept as it is; invalid UTF-8 throws, and FormatContent catches that.
std::string Scalar(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

std::string Inline(const nlohmann::json& value, const std::string& parentKey) {
    if (value.is_object()) {
        if (value.empty())
            return "{}";
        std::string out = "{";
        for (const std::string& key : OrderedKeys(value, parentKey)) {
            if (out.size() > 1)
                out += ", ";
            out += Scalar(key) + ": " + Inline(value[key], key);
        }
        return out + "}";
    }
    if (value.is_array()) {
        std::string out = "[";
        for (const auto& element : value) {
            if (out.size() > 1)
                out += ", ";
            out += Inline(element, parentKey);
        }
        return out + "]";
    }
    return Scalar(value);
}

/// Objects with children and lists of two or more objects take one line per element, and so
/// does everything that holds them.
bool MustBreak(const nlohmann::json& value) {
    if (value.is_object() && (value.contains("children") || value.contains("objects")))
        return true;
    if (value.is_array() &&
        std::count_if(value.begin(), value.end(), [](const nlohmann::json& e) { return e.is_object(); }) >= 2)
        return true;
    return value.is_structured() &&
           std::any_of(value.begin(), value.end(), [](const nlohmann::json& e) { return MustBreak(e); });
}

// `indent` is the indentation in spaces of the line the value starts on, and `prefix` the length
// of the key text before it. The caller has written both already.
void Write(std::string& out, const nlohmann::json& value, const std::string& parentKey, int indent,
           size_t prefix) {
    // Scalars and empty containers are not split, so a long string may run past k_Width.
    if (!value.is_structured() || value.empty()) {
        out += Inline(value, parentKey);
        return;
    }
    if (!MustBreak(value)) {
        // With indent 4 and `"position": ` as a prefix of 12, the value may take 83 bytes: 4 + 12
        // + 83 + 1 = 100.
        const std::string line = Inline(value, parentKey);
        // The comma a following element adds counts too, so a line never ends past the width.
        if (static_cast<size_t>(indent) + prefix + line.size() + 1 <= k_Width) {
            out += line;
            return;
        }
    }
    const std::string inner(static_cast<size_t>(indent + k_Indent), ' ');
    if (value.is_object()) {
        out += "{\n";
        const std::vector<std::string> keys = OrderedKeys(value, parentKey);
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string key = Scalar(keys[i]) + ": ";
            out += inner + key;
            Write(out, value[keys[i]], keys[i], indent + k_Indent, key.size());
            out += i + 1 < keys.size() ? ",\n" : "\n";
        }
        out += std::string(static_cast<size_t>(indent), ' ') + "}";
        return;
    }
    out += "[\n";
    for (size_t i = 0; i < value.size(); ++i) {
        out += inner;
        Write(out, value[i], parentKey, indent + k_Indent, 0);
        out += i + 1 < value.size() ? ",\n" : "\n";
    }
    out += std::string(static_cast<size_t>(indent), ' ') + "]";
}

std::string Display(const std::filesystem::path& contentDir, const std::filesystem::path& file) {
    return (contentDir.filename() / std::filesystem::relative(file, contentDir)).generic_string();
}

} // namespace

// The closing newline belongs to the form, so a file without it counts as different.
std::string CanonicalJson(const nlohmann::json& value) {
    std::string out;
    Write(out, value, "", 0, 0);
    return out + "\n";
}

std::vector<std::filesystem::path> FormattedContentFiles(const std::filesystem::path& contentDir) {
    const std::pair<const char*, const char*> folders[] = {{"scenes", ".scene.json"},
                                                           {"prefabs", ".prefab.json"},
                                                           {"resources", ".json"},
                                                           {"animators", ".controller.json"},
                                                           {"timelines", ".timeline.json"}};
    std::vector<std::filesystem::path> files;
    for (const auto& [folder, suffix] : folders) {
        std::vector<std::filesystem::path> found;
        // A missing folder sets ec and yields an empty range, so content may lack some of the
        // folders.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(contentDir / folder, ec))
            if (entry.is_regular_file() && entry.path().filename().string().ends_with(suffix))
                found.push_back(entry.path());
        // Directory order is unspecified; sorting keeps the report the same from run to run.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

// A bad file adds one line to the result and the loop goes on. Outside check mode, rewritten files
// go to `changed`, when given, and not to the result.
std::vector<std::string> FormatContent(const std::filesystem::path& contentDir, bool checkOnly,
                                       std::vector<std::string>* changed) {
    std::vector<std::string> report;
    for (const auto& file : FormattedContentFiles(contentDir)) {
        const std::string shown = Display(contentDir, file);
        std::string error;
        std::string text;
        auto document = SceneLoader::ReadJson(file, error, &text);
        if (!document) {
            report.push_back(error);
            continue;
        }
        std::string canonical;
        try {
            canonical = CanonicalJson(*document);
        } catch (const nlohmann::json::exception& e) {
            report.push_back(shown + ": cannot be written back (" + e.what() + ")");
            continue;
        }
        if (canonical == text)
            continue;
        if (checkOnly) {
            report.push_back(shown + ": not in the canonical form (velmora --format-scenes rewrites it)");
            continue;
        }
        if (!io::WriteFileAtomic(file, canonical, &error))
            report.push_back(shown + ": " + error);
        else if (changed)
            changed->push_back(shown);
    }
    return report;
}

} // namespace engine
