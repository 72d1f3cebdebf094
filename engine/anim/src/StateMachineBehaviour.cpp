/*
 * Keeps a table from reflected type to maker function and builds state behaviours from JSON with
 * it. AddBehaviourMaker must have run for a type before CreateStateBehaviour can make one. Nothing
 * here locks the table, so registration must not overlap lookups.
 */
#include "engine/anim/StateMachineBehaviour.h"

#include "engine/reflect/TypeInfo.h"

#include <nlohmann/json.hpp>
#include <unordered_map>

namespace engine::anim {

namespace {

// Built on first use, so makers can be added even during static initialisation of other source
// files.
std::unordered_map<const TypeInfo*, detail::BehaviourMaker>& Makers() {
    static std::unordered_map<const TypeInfo*, detail::BehaviourMaker> makers;
    return makers;
}

/// Controller files describe no scene, so behaviour fields cannot name objects.
class NoObjects final : public LoadContext {
public:
    GameObject* ResolvePath(std::string_view path, std::string& error) override {
        error = "'" + std::string(path) + "': controller files cannot refer to scene objects";
        return nullptr;
    }
};

} // namespace

namespace detail {

void RegisterBehaviourBase() {
    RegisterType<StateMachineBehaviour>("StateMachineBehaviour");
}

// A type added twice keeps its first maker; a null type is ignored.
void AddBehaviourMaker(const TypeInfo* type, BehaviourMaker make) {
    if (type)
        Makers().try_emplace(type, std::move(make));
}

} // namespace detail

bool IsStateBehaviourType(const TypeInfo& type) {
    return Makers().contains(&type);
}

std::unique_ptr<StateMachineBehaviour> CreateStateBehaviour(const TypeInfo& type,
                                                            const nlohmann::json& fields,
                                                            const std::string& where,
                                                            std::vector<std::string>* errors) {
    auto it = Makers().find(&type);
    if (it == Makers().end())
        return nullptr;
    auto [behaviour, target] = it->second();
    // Without a JSON object the behaviour stays as its maker left it, and no error is recorded.
    if (!fields.is_object())
        return std::move(behaviour);
    NoObjects context;
    for (auto f = fields.begin(); f != fields.end(); ++f) {
        const FieldInfo* field = type.FindField(f.key());
        if (!field) {
            if (errors)
                errors->push_back(where + ": unknown field '" + f.key() + "'");
            continue;
        }
        std::string error;
        // The read stands first in the condition so that it runs even when `errors` is null. A
        // failed field does not stop the remaining ones, and the behaviour is still returned.
        if (!field->read(target, f.value(), context, error) && errors)
            errors->push_back(where + "." + f.key() + ": " + error);
    }
    // A structured binding is not moved implicitly on return, and a unique_ptr cannot be copied.
    return std::move(behaviour);
}

} // namespace engine::anim
