/*
 * Renders a save tree as JSON by walking the fields that ForEachField supplies for each class.
 * ClassToJson writes one object, and the ToJson overloads handle its field values, calling back
 * into ClassToJson for nested classes.
 */
#include "SaveSchema.h"
#include "game/core/SaveFormat.h"

namespace game {

namespace {

using detail::ForEachField;
using detail::SaveClass;
using nlohmann::ordered_json;

ordered_json ToJson(std::int32_t v) {
    return v;
}

ordered_json ToJson(bool v) {
    return v;
}

ordered_json ToJson(const std::optional<std::string>& s) {
    return s ? ordered_json(*s) : ordered_json(nullptr);
}

// Declared ahead because ClassToJson and these overloads call each other.
template <typename C> ordered_json ToJson(const std::optional<C>& object);
template <typename C> ordered_json ToJson(const std::optional<std::vector<std::optional<C>>>& array);

template <typename C> ordered_json ClassToJson(const C& object) {
    ordered_json json = ordered_json::object();
    // ordered_json keeps insertion order, so writing this key first puts it first in the output.
    json["$type"] = SaveClass<C>::k_Name;
    ForEachField<C>(
        [&](std::size_t, const auto& field) { json[field.name] = ToJson(object.*(field.member)); });
    return json;
}

template <typename C> ordered_json ToJson(const std::optional<C>& object) {
    return object ? ClassToJson(*object) : ordered_json(nullptr);
}

// More specialised than the overload for a single optional object, so overload resolution picks it
// for arrays.
template <typename C> ordered_json ToJson(const std::optional<std::vector<std::optional<C>>>& array) {
    if (!array) {
        return nullptr;
    }
    ordered_json json = ordered_json::array();
    for (const auto& slot : *array) {
        json.push_back(ToJson(slot));
    }
    return json;
}

} // namespace

ordered_json SaveToJson(const GameData& data) {
    return ClassToJson(data);
}

std::string SaveJsonText(const GameData& data) {
    return SaveToJson(data).dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

} // namespace game
