#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class Component;

/// Dense ids for component types and for the types components are looked up by, and what a
/// component of one type is as another: after the first look at a pair (component type, lookup
/// type) a lookup is one table read, never a string compare. A lookup type is any class: a
/// component type, one of its bases, or an interface a component implements. Main thread only.
class ComponentTypes {
public:
    /// Id (from 1) of the most-derived type of `component`, the same for every component of that
    /// type in the process.
    static uint32_t IdOf(const Component& component);
    /// Number of component type ids given out so far, plus one (id 0 is never given).
    static uint32_t Count() { return static_cast<uint32_t>(s_rows.size()); }

    /// Id (from 0) of the lookup type T.
    template <class T> static uint32_t LookupId() {
        static const uint32_t id = s_lookups++;
        return id;
    }
    /// `component` as a T, or null when it is no T (the same answer as a dynamic_cast).
    template <class T> static T* As(Component* component) {
        using Plain = std::remove_cv_t<T>;
        return static_cast<T*>(Adjust(component, Offset(component, LookupId<Plain>(), &Cast<Plain>)));
    }

    /// Sees a component as the lookup type whose cast this is: the T inside it, or null.
    using Caster = void* (*)(Component*);
    template <class T> static void* Cast(Component* component) { return dynamic_cast<T*>(component); }

    /// Where the lookup type sits inside components of `component`'s type: a byte offset, or
    /// k_NotOne when they are not of it. `cast` answers for `component` the first time.
    /// (Defined in Component.h, which this header serves.)
    static inline int32_t Offset(Component* component, uint32_t lookup, Caster cast);
    /// The same for the type id `type`, learnt from `sample` (a component of that type) when no
    /// component of it was looked at as this lookup type yet; k_Unknown without a sample.
    static int32_t OffsetOfType(uint32_t type, uint32_t lookup, Component* sample, Caster cast);
    static void* Adjust(Component* component, int32_t offset) {
        return offset == k_NotOne ? nullptr : reinterpret_cast<char*>(component) + offset;
    }

    static constexpr int32_t k_Unknown = INT32_MIN;
    static constexpr int32_t k_NotOne = INT32_MIN + 1;

private:
    static int32_t Learn(Component* component, uint32_t lookup, Caster cast);

    // One row per component type id, one entry per lookup id: an offset, k_NotOne or k_Unknown.
    static std::vector<std::vector<int32_t>> s_rows;
    static inline uint32_t s_lookups = 0;
};

} // namespace engine
