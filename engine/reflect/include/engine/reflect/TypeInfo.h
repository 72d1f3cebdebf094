#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/events/Event.h"

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class TypeInfo;
template <class T, class Base = void> const TypeInfo* RegisterType(std::string name);

/// Kinds of the one argument a bindable operation may take.
enum class ArgKind { None, Bool, Int, Float, String, Object };

const char* ArgKindName(ArgKind kind);

/// What a loader offers field readers: turning a path written in a file into an object, and
/// naming the place being read for error lines.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    /// The object at `path` (from the scene root, or from the resource's root), or null with
    /// `error` set.
    virtual GameObject* ResolvePath(std::string_view path, std::string& error) = 0;
};

/// One designer-settable field of a component or record.
struct FieldInfo {
    std::string name;
    /// Reads the JSON value into the field of `instance`; false with `error` set on a bad value.
    std::function<bool(void* instance, const nlohmann::json& value, LoadContext& context, std::string& error)>
        read;
};

/// One bindable operation: no argument, or one of bool, int, float, string, object reference.
struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    /// For ArgKind::Object: the component type wanted (null = a GameObject).
    const TypeInfo* objectType = nullptr;
    std::function<void(Object& target, const Argument& argument)> call;
    const TypeInfo* owner = nullptr;
};

/// A registered component type (or GameObject, which is registered for its operations only).
class TypeInfo {
public:
    const std::string& Name() const { return m_name; }
    const TypeInfo* Base() const { return m_base; }
    /// True when `object` is of this type or a type derived from it.
    bool IsInstance(const Object& object) const { return m_isInstance(object); }
    /// A new, unattached instance, or null for types that cannot be added (GameObject).
    std::unique_ptr<Component> Create() const { return m_create ? m_create() : nullptr; }
    /// The first component of this type on `go` (or `go` itself for the GameObject type).
    Object* GetFrom(GameObject& go) const;

    /// Looks through this type and its bases.
    const FieldInfo* FindField(std::string_view name) const;
    /// All operations of that name (overloads differ by argument kind), this type first.
    std::vector<const OperationInfo*> FindOperations(std::string_view name) const;
    const OperationInfo* FindOperation(std::string_view name, ArgKind arg) const;

    /// Problems with a loaded instance's field values that no single field can see (a required
    /// reference left empty), from this type's and its bases' checks: one line each.
    void Check(const Object& object, std::vector<std::string>& problems) const;

    const std::vector<FieldInfo>& Fields() const { return m_fields; }
    const std::vector<std::unique_ptr<OperationInfo>>& Operations() const { return m_operations; }

private:
    template <class T> friend class TypeBuilder;
    template <class T> friend class FieldsBuilder;
    template <class T, class Base> friend const TypeInfo* RegisterType(std::string name);
    friend class TypeRegistry;
    friend void RegisterEngineTypes();

    std::string m_name;
    std::type_index m_type = typeid(void);
    const TypeInfo* m_base = nullptr;
    std::function<bool(const Object&)> m_isInstance;
    std::function<std::unique_ptr<Component>()> m_create;
    std::vector<FieldInfo> m_fields;
    std::vector<std::unique_ptr<OperationInfo>> m_operations;
    std::function<void(const Object&, std::vector<std::string>&)> m_check;
};

/// Every component type registers itself here once, by name; scene files, wired events and
/// calls scheduled by name all go through it.
class TypeRegistry {
public:
    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Of(std::type_index type);
    template <class T> static const TypeInfo* Of() { return Of(typeid(T)); }
    /// The most derived registered type of `object`.
    static const TypeInfo* OfObject(const Object& object);
    static std::vector<const TypeInfo*> All();

    /// Used by TypeBuilder; a second registration of the same name is ignored.
    static TypeInfo* Add(std::string name, std::type_index type, bool& alreadyThere);

private:
    struct Tables {
        std::vector<std::unique_ptr<TypeInfo>> types;
        std::unordered_map<std::string, TypeInfo*> byName;
        std::unordered_map<std::type_index, TypeInfo*> byType;
    };
    static Tables& Get();
};

/// Registers the engine's own bindable types (GameObject, Transform, Behaviour).
void RegisterEngineTypes();

/// Calls a wired operation (the invoker stored in PersistentCall).
void InvokeOperation(Object& target, const void* operation, const Argument& argument);

} // namespace engine
