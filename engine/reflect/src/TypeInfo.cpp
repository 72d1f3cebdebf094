/*
 * Holds the program-wide table of registered types, searches it, and turns JSON for colours,
 * references and wired events into bound values. TypeRegistry::Add fills the table; searches in a
 * TypeInfo then walk from the type up its base chain, so a type's own entries come before
 * inherited ones. ReadPersistentCalls joins the parts: it resolves the object path, finds type and
 * operation, converts the argument and stores a pointer to the OperationInfo, which
 * InvokeOperation later casts back and calls. Types must therefore be registered before JSON that
 * names them is read.
 */
#include "engine/reflect/TypeInfo.h"

#include "engine/reflect/TypeBuilder.h"

#include <nlohmann/json.hpp>

namespace engine {

const char* ArgKindName(ArgKind kind) {
    switch (kind) {
    case ArgKind::None:
        return "no argument";
    case ArgKind::Bool:
        return "bool";
    case ArgKind::Int:
        return "int";
    case ArgKind::Float:
        return "float";
    case ArgKind::String:
        return "string";
    case ArgKind::Object:
        return "object";
    }
    return "?";
}

// --- Registry ----------------------------------------------------------------------------------

TypeRegistry::Tables& TypeRegistry::Get() {
    // Created on first use, so types can be registered from static initialisers in other source
    // files. The language guards only this construction; Add and the lookups take no lock.
    static Tables tables;
    return tables;
}

TypeInfo* TypeRegistry::Add(std::string name, std::type_index type, bool& alreadyThere) {
    Tables& t = Get();
    // The name alone decides: an existing entry is returned unchanged, whatever `type` was passed.
    if (auto it = t.byName.find(name); it != t.byName.end()) {
        alreadyThere = true;
        return it->second;
    }
    alreadyThere = false;
    auto info = std::make_unique<TypeInfo>();
    // Copied, because `name` is still needed as the map key below.
    info->m_name = name;
    info->m_type = type;
    // Moving the unique_ptr into the list does not move the TypeInfo itself, so this pointer stays
    // valid in both maps and in callers.
    TypeInfo* raw = info.get();
    t.types.push_back(std::move(info));
    t.byName.emplace(std::move(name), raw);
    // emplace does not overwrite. A C++ type registered under a second name is still found by type
    // as its first entry.
    t.byType.emplace(type, raw);
    return raw;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    Tables& t = Get();
    auto it = t.byName.find(std::string(name));
    return it == t.byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Of(std::type_index type) {
    Tables& t = Get();
    auto it = t.byType.find(type);
    return it == t.byType.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::OfObject(const Object& object) {
    // typeid gives the object's actual class and the lookup is exact, so a class that is not
    // registered itself yields null even if its base is registered.
    return Of(typeid(object));
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> all;
    // Types come out in the order they were registered, which puts bases before their derived
    // types when registration follows the rule in RegisterType.
    for (auto& t : Get().types)
        all.push_back(t.get());
    return all;
}

Object* TypeInfo::GetFrom(GameObject& go) const {
    // A GameObject is not one of its own components, so the loop below could not find it.
    if (m_type == typeid(GameObject))
        return &go;
    // Derived types match as well, and the lowest index wins. Asking for "Component" returns the
    // first component of any kind.
    for (size_t i = 0; i < go.ComponentCount(); ++i)
        if (m_isInstance(go.ComponentAt(i)))
            return &go.ComponentAt(i);
    return nullptr;
}

void TypeInfo::Check(const Object& object, std::vector<std::string>& problems) const {
    // Runs the type's own check first, then those of its bases, all appending to the same list.
    // The checks cast without testing, so `object` must be an instance of this type.
    for (const TypeInfo* t = this; t; t = t->m_base)
        if (t->m_check)
            t->m_check(object, problems);
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    // A field in a derived type hides a base field of the same name. The result points into a
    // vector of values, so it holds only as long as no more fields are added to that type.
    for (const TypeInfo* t = this; t; t = t->m_base)
        for (const FieldInfo& f : t->m_fields)
            if (f.name == name)
                return &f;
    return nullptr;
}

std::vector<const OperationInfo*> TypeInfo::FindOperations(std::string_view name) const {
    std::vector<const OperationInfo*> found;
    // Does not stop at the first match, because overloads share a name and may be spread over
    // several levels of the chain.
    for (const TypeInfo* t = this; t; t = t->m_base)
        for (const auto& op : t->m_operations)
            if (op->name == name)
                found.push_back(op.get());
    return found;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view name, ArgKind arg) const {
    // The list starts with the most derived type, so its version wins over a base operation with
    // the same name and argument kind.
    for (const OperationInfo* op : FindOperations(name))
        if (op->arg == arg)
            return op;
    return nullptr;
}

void InvokeOperation(Object& target, const void* operation, const Argument& argument) {
    // The pointer must come from an OperationInfo, as ReadPersistentCalls stores it, and the
    // argument must match that operation's kind. Neither is tested here.
    static_cast<const OperationInfo*>(operation)->call(target, argument);
}

// --- Engine types ------------------------------------------------------------------------------

namespace {
struct GameObjectOps {
    static void Bind(TypeBuilder<GameObject>& t) { t.Operation("SetActive", &GameObject::SetActive); }
};
} // namespace

void RegisterEngineTypes() {
    bool already = false;
    // Entered by hand because GameObject is not a component: it gets no base and no factory, so
    // Create returns null for it.
    TypeInfo* go = TypeRegistry::Add("GameObject", typeid(GameObject), already);
    if (!already) {
        go->m_isInstance = [](const Object& o) { return dynamic_cast<const GameObject*>(&o) != nullptr; };
        TypeBuilder<GameObject> builder(*go);
        GameObjectOps::Bind(builder);
    }
    // Component has to come first, since the two registrations below look it up as their base.
    RegisterType<Component>("Component");
    RegisterType<Transform, Component>("Transform");
    const TypeInfo* behaviour = RegisterType<Behaviour, Component>("Behaviour");
    // RegisterType returns the existing entry on a repeated call, so this test keeps the operation
    // from being added twice. Types derived from Behaviour find it through their base chain.
    if (behaviour->FindOperations("enabled").empty()) {
        TypeBuilder<Behaviour> builder(*const_cast<TypeInfo*>(behaviour));
        builder.Operation("enabled", &Behaviour::SetEnabled);
    }
}

// --- Field codecs ------------------------------------------------------------------------------

std::string JsonTypeName(const nlohmann::json& v) {
    switch (v.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        return "an integer";
    case nlohmann::json::value_t::number_float:
        return "a number";
    case nlohmann::json::value_t::string:
        return "a string";
    case nlohmann::json::value_t::array:
        return "an array";
    case nlohmann::json::value_t::object:
        return "an object";
    // Reached for binary and discarded values, which JSON text cannot express as a field value.
    default:
        return "an unsupported value";
    }
}

bool ReadFloats(float* out, size_t count, const nlohmann::json& v, std::string& error) {
    if (!v.is_array() || v.size() != count) {
        error = "expected an array of " + std::to_string(count) + " numbers, got " + JsonTypeName(v);
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!v[i].is_number()) {
            error = "expected an array of " + std::to_string(count) + " numbers";
            return false;
        }
        // Values are stored as they are read: for [1, "a", 3] the 1 is already in `out` when the
        // second element fails. Callers that must keep the old value pass a temporary.
        out[i] = v[i].get<float>();
    }
    return true;
}

bool FieldCodec<math::Color>::Read(math::Color& out, const nlohmann::json& v, LoadContext&,
                                   std::string& error) {
    if (v.is_string()) {
        if (auto c = math::Color::FromHex(v.get<std::string>())) {
            out = *c;
            return true;
        }
        error = "bad colour '" + v.get<std::string>() + "'";
        return false;
    }
    // Alpha starts at 1 and a three-element array leaves it alone, so [0.5, 0, 0] becomes (0.5, 0,
    // 0, 1).
    float rgba[4] = {0, 0, 0, 1};
    if (v.is_array() && v.size() == 3) {
        if (!ReadFloats(rgba, 3, v, error))
            return false;
    } else if (!ReadFloats(rgba, 4, v, error)) {
        // Replaces the message from ReadFloats, which would mention only the four-number form.
        // Values that are neither string nor array end up here too.
        error = "expected [r, g, b], [r, g, b, a] or \"#RRGGBB\"";
        return false;
    }
    out = math::Color{rgba[0], rgba[1], rgba[2], rgba[3]};
    return true;
}

bool FieldCodec<Ref<GameObject>>::Read(Ref<GameObject>& out, const nlohmann::json& v, LoadContext& context,
                                       std::string& error) {
    if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) {
        out.Reset();
        return true;
    }
    if (!v.is_string()) {
        error = "expected an object path, got " + JsonTypeName(v);
        return false;
    }
    GameObject* go = context.ResolvePath(v.get<std::string>(), error);
    // ResolvePath has already filled in `error`.
    if (!go)
        return false;
    out = Ref<GameObject>(go);
    return true;
}

bool ReadComponentRef(Object*& out, const nlohmann::json& v, LoadContext& context, std::string& error,
                      const std::function<Object*(GameObject&)>& pick, const char* wanted) {
    // Cleared first, so that returning true with a null `out` means an empty reference and not a
    // failure.
    out = nullptr;
    if (v.is_null() || (v.is_string() && v.get<std::string>().empty()))
        return true;
    std::string path;
    const TypeInfo* type = nullptr;
    if (v.is_string()) {
        path = v.get<std::string>();
    } else if (v.is_object() && v.contains("object") && v["object"].is_string()) {
        path = v["object"].get<std::string>();
        if (v.contains("component")) {
            // The condition also assigns `type`. It stays null when no "component" key is given,
            // and the choice below then falls to `pick`.
            if (!v["component"].is_string() ||
                !(type = TypeRegistry::Find(v["component"].get<std::string>()))) {
                error = "unknown type '" +
                        (v["component"].is_string() ? v["component"].get<std::string>() : "") + "'";
                return false;
            }
        }
    } else {
        error = "expected an object path, got " + JsonTypeName(v);
        return false;
    }
    GameObject* go = context.ResolvePath(path, error);
    if (!go)
        return false;
    // A named type selects the component by that name alone; whether it fits the field is left to
    // the caller, which knows the wanted C++ type.
    Object* found = type ? type->GetFrom(*go) : pick(*go);
    if (!found) {
        error = "'" + path + "' has no " + (type ? type->Name() : std::string(wanted));
        return false;
    }
    out = found;
    return true;
}

namespace {

const OperationInfo* PickOperation(const std::vector<const OperationInfo*>& ops, const nlohmann::json* arg,
                                   ArgKind dynamicKind, bool& dynamic) {
    // Becomes true only when the operation should receive the value the event is raised with
    // instead of one written in the file.
    dynamic = false;
    auto with = [&](ArgKind kind) -> const OperationInfo* {
        for (const OperationInfo* op : ops)
            if (op->arg == kind)
                return op;
        return nullptr;
    };
    // Without a written argument, an overload that takes none wins. Otherwise the event's own
    // value is passed on, if some overload takes exactly that kind: a float event wired to an
    // operation that takes only a float is picked with `dynamic` set.
    if (!arg) {
        if (const OperationInfo* op = with(ArgKind::None))
            return op;
        if (dynamicKind != ArgKind::None)
            if (const OperationInfo* op = with(dynamicKind)) {
                dynamic = true;
                return op;
            }
        return nullptr;
    }
    if (arg->is_boolean())
        return with(ArgKind::Bool);
    // An integer literal prefers Int but may serve a Float operation, so 5 can become 5.0. The
    // reverse does not hold: 2.5 never selects an Int operation.
    if (arg->is_number_integer()) {
        if (const OperationInfo* op = with(ArgKind::Int))
            return op;
        return with(ArgKind::Float);
    }
    if (arg->is_number_float())
        return with(ArgKind::Float);
    // A string may be text or an object path; if both overloads exist, it is taken as text.
    if (arg->is_string()) {
        if (const OperationInfo* op = with(ArgKind::String))
            return op;
        return with(ArgKind::Object);
    }
    if (arg->is_null() || arg->is_object())
        return with(ArgKind::Object);
    return nullptr;
}

} // namespace

bool ReadPersistentCalls(std::vector<PersistentCall>& out, const nlohmann::json& v, LoadContext& context,
                         std::string& error, ArgKind dynamicKind) {
    // Null means no calls are wired and is not an error.
    if (v.is_null())
        return true;
    if (!v.is_array()) {
        error = "expected a list of calls, got " + JsonTypeName(v);
        return false;
    }
    for (size_t i = 0; i < v.size(); ++i) {
        const nlohmann::json& entry = v[i];
        const std::string at = "[" + std::to_string(i) + "]: ";
        if (!entry.is_object() || !entry.contains("object") || !entry["object"].is_string() ||
            !entry.contains("operation") || !entry["operation"].is_string()) {
            error = at + "a call needs \"object\" and \"operation\" strings";
            return false;
        }
        // Rejects unknown keys so that a misspelt optional key, such as "argumnet", is reported
        // instead of being ignored.
        for (auto it = entry.begin(); it != entry.end(); ++it)
            if (it.key() != "object" && it.key() != "component" && it.key() != "operation" &&
                it.key() != "argument") {
                error = at + "unknown key '" + it.key() + "'";
                return false;
            }
        // Without "component" the call goes to the object itself, which is how SetActive is
        // reached.
        const std::string typeName =
            entry.contains("component") ? entry["component"].get<std::string>() : "GameObject";
        const TypeInfo* type = TypeRegistry::Find(typeName);
        if (!type) {
            error = at + "unknown type '" + typeName + "'";
            return false;
        }
        const std::string path = entry["object"].get<std::string>();
        GameObject* go = context.ResolvePath(path, error);
        if (!go) {
            error = at + error;
            return false;
        }
        Object* target = type->GetFrom(*go);
        if (!target) {
            error = at + "'" + path + "' has no " + typeName;
            return false;
        }
        const std::string opName = entry["operation"].get<std::string>();
        const auto ops = type->FindOperations(opName);
        if (ops.empty()) {
            error = at + "unknown operation '" + opName + "' on " + typeName;
            return false;
        }
        // A null pointer means the key is absent. An explicit JSON null is different: it selects
        // an Object operation and passes an empty reference.
        const nlohmann::json* arg = entry.contains("argument") ? &entry["argument"] : nullptr;
        bool dynamic = false;
        const OperationInfo* op = PickOperation(ops, arg, dynamicKind, dynamic);
        if (!op) {
            error = at + "operation '" + opName + "' on " + typeName + " takes no " +
                    (arg ? JsonTypeName(*arg) : std::string("call without an argument"));
            return false;
        }
        PersistentCall call;
        call.target = Ref<Object>(target);
        // Stays valid because operations are allocated one by one and the registry keeps its
        // types.
        call.operation = op;
        call.invoke = &InvokeOperation;
        call.dynamic = dynamic;
        if (arg && !dynamic) {
            switch (op->arg) {
            case ArgKind::None:
                break;
            case ArgKind::Bool:
                call.argument = arg->get<bool>();
                break;
            case ArgKind::Int: {
                // Read as 64 bits so that the range can be tested before narrowing: 3000000000
                // exceeds 2147483647 and is refused instead of wrapping.
                const auto value = arg->get<int64_t>();
                if (value < INT32_MIN || value > INT32_MAX) {
                    error = at + "argument out of range";
                    return false;
                }
                call.argument = static_cast<int32_t>(value);
                break;
            }
            case ArgKind::Float:
                // The JSON value may be an integer here, since PickOperation falls back to Float;
                // get converts it.
                call.argument = arg->get<float>();
                break;
            case ArgKind::String:
                call.argument = arg->get<std::string>();
                break;
            case ArgKind::Object: {
                Object* argObject = nullptr;
                if (!arg->is_null()) {
                    GameObject* argGo = nullptr;
                    std::string argPath =
                        arg->is_string() ? arg->get<std::string>() : arg->value("object", std::string());
                    argGo = context.ResolvePath(argPath, error);
                    if (!argGo) {
                        error = at + "argument: " + error;
                        return false;
                    }
                    // Without an objectType the GameObject itself is the argument and cannot be
                    // null, so the error below is reached only when objectType is set and its name
                    // can be used.
                    argObject = op->objectType ? op->objectType->GetFrom(*argGo) : argGo;
                    if (!argObject) {
                        error = at + "argument '" + argPath + "' has no " + op->objectType->Name();
                        return false;
                    }
                }
                // Stored even when empty, because the operation's closure expects the argument to
                // hold a Ref<Object>.
                call.argument = Ref<Object>(argObject);
                break;
            }
            }
        }
        out.push_back(std::move(call));
    }
    return true;
}

} // namespace engine
