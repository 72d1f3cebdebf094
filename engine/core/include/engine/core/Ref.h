#pragma once

#include "engine/core/Object.h"

#include <type_traits>

namespace engine {

/// Weak handle to an engine object. Reads as empty once the target is destroyed (at the end of
/// the frame for Destroy, at once for DestroyImmediate); never dangles and never owns.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : m_id(object ? static_cast<const Object*>(object)->Id() : ObjectId{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    /// The target, or null when it was never set or has been destroyed.
    T* Get() const { return static_cast<T*>(ObjectRegistry::Resolve(m_id)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId Id() const { return m_id; }
    void Reset() { m_id = {}; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.m_id == b.m_id; }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    ObjectId m_id;
};

} // namespace engine
