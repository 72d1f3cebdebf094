#pragma once

#include "engine/core/Object.h"

#include <cstdint>
#include <vector>

namespace engine {

/// An ordered list of (target, operation) pairs.
///
/// - Add appends; the same pair may stand more than once.
/// - Remove deletes the last equal pair (same target, same operation), or nothing.
/// - Invoke calls the pairs in order, first added first, on the list as it stood when the call
///   began: a pair removed during the call is still called if not yet reached, a pair added
///   during the call is first called next time. Pairs whose target has been destroyed are
///   skipped. A steady-state call allocates nothing.
template <class... Args> class CallbackList {
public:
    using Thunk = void (*)(void* self, Args...);

    /// Adds (target, Method); `Method` is a member of T taking Args.
    template <auto Method, class T> void Add(T* target) {
        const ObjectId id = static_cast<const Object*>(target)->Id();
        m_entries.push_back(
            Entry{ObjectRegistry::GenerationCell(id), target, &Call<Method, T>, id.generation, false});
    }
    template <auto Method, class T> void Remove(T* target) {
        RemoveEntry(static_cast<const Object*>(target)->Id(), &Call<Method, T>);
    }
    template <auto Method, class T> bool Contains(T* target) const {
        const ObjectId id = static_cast<const Object*>(target)->Id();
        const uint32_t* cell = ObjectRegistry::GenerationCell(id);
        for (const Entry& e : m_entries)
            if (!e.removed && e.Is(cell, id.generation) && e.thunk == &Call<Method, T>)
                return true;
        return false;
    }

    void Invoke(Args... args) {
        if (m_entries.empty())
            return;
        if (m_depth > 0) {
            InvokeNested(args...);
            return;
        }
        ++m_depth;
        const size_t count = m_entries.size();
        for (size_t i = 0; i < count; ++i) {
            // Read before calling: a call may append and move the storage.
            const Entry& e = m_entries[i];
            void* const self = e.self;
            const Thunk thunk = e.thunk;
            if (*e.cell == e.generation)
                thunk(self, args...);
        }
        --m_depth;
        if (m_hasRemoved)
            Compact();
    }

    bool Empty() const { return Size() == 0; }
    size_t Size() const {
        size_t n = 0;
        for (const Entry& e : m_entries)
            n += e.removed ? 0 : 1;
        return n;
    }
    void Clear() {
        if (m_depth == 0) {
            m_entries.clear();
            return;
        }
        for (Entry& e : m_entries)
            e.removed = true;
        m_hasRemoved = true;
    }

private:
    struct Entry {
        const uint32_t* cell; // the target's generation cell: alive while it holds `generation`
        void* self;
        Thunk thunk;
        uint32_t generation;
        bool removed; // removed during a call; kept so that call still reaches it

        bool Is(const uint32_t* otherCell, uint32_t otherGeneration) const {
            return cell == otherCell && generation == otherGeneration;
        }
    };

    template <auto Method, class T> static void Call(void* self, Args... args) {
        (static_cast<T*>(self)->*Method)(args...);
    }

    void RemoveEntry(ObjectId id, Thunk thunk) {
        const uint32_t* cell = ObjectRegistry::GenerationCell(id);
        for (size_t i = m_entries.size(); i-- > 0;) {
            Entry& e = m_entries[i];
            if (e.removed || !e.Is(cell, id.generation) || e.thunk != thunk)
                continue;
            if (m_depth == 0) {
                m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                e.removed = true;
                m_hasRemoved = true;
            }
            return;
        }
    }

    void Compact() {
        std::erase_if(m_entries, [](const Entry& e) { return e.removed; });
        m_hasRemoved = false;
    }

    // A call from inside a call sees the list as it stands now, without the pairs the outer
    // call has already removed; it is rare, so it may allocate.
    void InvokeNested(Args... args) {
        std::vector<Entry> snapshot;
        for (const Entry& e : m_entries)
            if (!e.removed)
                snapshot.push_back(e);
        ++m_depth;
        for (const Entry& e : snapshot)
            if (*e.cell == e.generation)
                e.thunk(e.self, args...);
        --m_depth;
    }

    std::vector<Entry> m_entries;
    int m_depth = 0;
    bool m_hasRemoved = false;
};

} // namespace engine
