#pragma once

// Calls into components this subsystem does not link against (the fire ability, the position
// lerp), by their registered operation names, through the type registry.

#include "engine/core/GameObject.h"
#include "engine/reflect/TypeInfo.h"

#include <string_view>

namespace AS::detail {

/// The first component of `go` whose registered type is `typeName` (or derives from it), or null.
inline engine::Component* FindByTypeName(const engine::GameObject& go, std::string_view typeName) {
    const engine::TypeInfo* type = engine::TypeRegistry::Find(typeName);
    if (!type)
        return nullptr;
    for (size_t i = 0; i < go.ComponentCount(); ++i)
        if (type->IsInstance(go.ComponentAt(i)))
            return &go.ComponentAt(i);
    return nullptr;
}

/// The operation `name` taking `arg` of `component`'s registered type, or null.
inline const engine::OperationInfo* FindOperation(const engine::Component& component, std::string_view name,
                                                  engine::ArgKind arg) {
    const engine::TypeInfo* type = engine::TypeRegistry::OfObject(component);
    return type ? type->FindOperation(name, arg) : nullptr;
}

/// Calls the argument-less operation `name` on every component of `go` that has one; false when
/// none has.
inline bool CallOnObject(engine::GameObject& go, std::string_view name) {
    bool called = false;
    for (size_t i = 0; i < go.ComponentCount(); ++i) {
        engine::Component& c = go.ComponentAt(i);
        if (const engine::OperationInfo* op = FindOperation(c, name, engine::ArgKind::None)) {
            const engine::Ref<engine::GameObject> alive(&go);
            op->call(c, engine::Argument{});
            called = true;
            if (!alive)
                break;
        }
    }
    return called;
}

} // namespace AS::detail
