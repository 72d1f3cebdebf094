#pragma once

#include "engine/core/Object.h"

#include <algorithm>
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
///
/// The pairs sit in one contiguous array that a call walks with a plain pointer: pairs added
/// during a call wait in a side array and join at its end, so the array never moves under the
/// walk, and pairs removed during a call are marked and swept out once it ends, so the list
/// keeps no holes between calls.
template <class... Args> class CallbackList {
public:
    using Thunk = void (*)(void* self, Args...);

    /// Adds (target, Method); `Method` is a member of T taking Args.
    template <auto Method, class T> void Add(T* target) {
        const ObjectId id = static_cast<const Object*>(target)->Id();
        const Entry e{ObjectRegistry::GenerationCell(id), target, &Call<Method, T>, id.generation, false};
        (m_depth > 0 ? m_added : m_entries).push_back(e);
    }
    template <auto Method, class T> void Remove(T* target) {
        RemoveEntry(static_cast<const Object*>(target)->Id(), &Call<Method, T>);
    }
    template <auto Method, class T> bool Contains(T* target) const {
        const ObjectId id = static_cast<const Object*>(target)->Id();
        const uint32_t* cell = ObjectRegistry::GenerationCell(id);
        const auto equal = [&](const Entry& e) {
            return !e.removed && e.Is(cell, id.generation) && e.thunk == &Call<Method, T>;
        };
        return std::any_of(m_entries.begin(), m_entries.end(), equal) ||
               std::any_of(m_added.begin(), m_added.end(), equal);
    }

    void Invoke(Args... args) {
        if (m_entries.empty() && m_added.empty())
            return;
        if (m_depth > 0) {
            InvokeNested(args...);
            return;
        }
        ++m_depth;
        // Nothing a call does can move the array (additions wait in m_added), so the walk keeps
        // its pointers; each pair's target is checked alive with one load of its generation.
        for (const Entry *e = m_entries.data(), *end = e + m_entries.size(); e != end; ++e)
            if (*e->cell == e->generation)
                e->thunk(e->self, args...);
        --m_depth;
        if (m_hasRemoved)
            Compact();
        if (!m_added.empty()) {
            m_entries.insert(m_entries.end(), m_added.begin(), m_added.end());
            m_added.clear();
        }
    }

    bool Empty() const { return Size() == 0; }
    size_t Size() const {
        size_t n = m_added.size();
        for (const Entry& e : m_entries)
            n += e.removed ? 0 : 1;
        return n;
    }
    void Clear() {
        m_added.clear();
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
        const auto equal = [&](const Entry& e) {
            return !e.removed && e.Is(cell, id.generation) && e.thunk == thunk;
        };
        // Pairs added during a call stand after every other pair, so the last equal one is
        // looked for among them first; no call walks them yet, so they go at once.
        for (size_t i = m_added.size(); i-- > 0;)
            if (equal(m_added[i])) {
                m_added.erase(m_added.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        for (size_t i = m_entries.size(); i-- > 0;) {
            Entry& e = m_entries[i];
            if (!equal(e))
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
    // call has already removed and with those it has added; it is rare, so it may allocate.
    void InvokeNested(Args... args) {
        std::vector<Entry> snapshot;
        for (const Entry& e : m_entries)
            if (!e.removed)
                snapshot.push_back(e);
        snapshot.insert(snapshot.end(), m_added.begin(), m_added.end());
        ++m_depth;
        for (const Entry& e : snapshot)
            if (*e.cell == e.generation)
                e.thunk(e.self, args...);
        --m_depth;
    }

    std::vector<Entry> m_entries;
    std::vector<Entry> m_added; // added during a call; joins m_entries when the outermost call ends
    int m_depth = 0;
    bool m_hasRemoved = false;
};

} // namespace engine
