#pragma once

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/events/CallbackList.h"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

/// The one argument a bindable operation may take.
using Argument = std::variant<std::monostate, bool, int32_t, float, std::string, Ref<Object>>;

/// A designer-wired call: target, the registry's operation entry, and the argument written in
/// the scene. Resolved once when the scene loads; never a name looked up per call.
struct PersistentCall {
    using Invoker = void (*)(Object& target, const void* operation, const Argument& argument);

    Ref<Object> target;
    const void* operation = nullptr; ///< registry entry, opaque here
    Invoker invoke = nullptr;
    Argument argument;
    /// When set, the event's own argument is passed instead of `argument`.
    bool dynamic = false;
};

/// A designer-wired event. Calls wired in scene data and listeners added by code are kept
/// apart: RemoveAllListeners clears only the code-added ones. Invoking calls the wired calls in
/// order (skipping destroyed targets), then the code-added listeners in order.
template <class... Args> class Event {
public:
    static_assert(sizeof...(Args) <= 1, "bindable events carry at most one argument");

    void Invoke(Args... args) {
        // The wired list never changes while the game runs, but a call may reload a scene and
        // destroy this event's owner, so entries are copied out one by one.
        for (size_t i = 0; i < m_persistent.size(); ++i) {
            const PersistentCall call = m_persistent[i];
            Object* target = call.target.Get();
            if (!target || !call.invoke)
                continue;
            if constexpr (sizeof...(Args) == 1) {
                if (call.dynamic) {
                    call.invoke(*target, call.operation, Argument(args...));
                    continue;
                }
            }
            call.invoke(*target, call.operation, call.argument);
        }
        m_listeners.Invoke(args...);
        const size_t count = m_functions.size();
        for (size_t i = 0; i < count && i < m_functions.size(); ++i) {
            auto fn = m_functions[i];
            fn(args...);
        }
    }

    /// Adds a code listener bound to a target object: skipped once the target is destroyed.
    template <auto Method, class T> void AddListener(T* target) { m_listeners.template Add<Method>(target); }
    template <auto Method, class T> void RemoveListener(T* target) {
        m_listeners.template Remove<Method>(target);
    }
    /// Adds a free code listener (kept until RemoveAllListeners).
    void AddListener(std::function<void(Args...)> fn) { m_functions.push_back(std::move(fn)); }
    /// Removes every listener added by code; the wired calls stay.
    void RemoveAllListeners() {
        m_listeners.Clear();
        m_functions.clear();
    }

    void AddPersistent(PersistentCall call) { m_persistent.push_back(std::move(call)); }
    const std::vector<PersistentCall>& Persistent() const { return m_persistent; }
    size_t ListenerCount() const { return m_listeners.Size() + m_functions.size(); }
    bool Empty() const { return m_persistent.empty() && ListenerCount() == 0; }

private:
    std::vector<PersistentCall> m_persistent;
    CallbackList<Args...> m_listeners;
    std::vector<std::function<void(Args...)>> m_functions;
};

} // namespace engine
