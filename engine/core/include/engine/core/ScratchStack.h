#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace engine {

/// Lists lent out for the length of one call and kept afterwards for their storage, so per-frame
/// work that copies a list before calling out (the calls may change the original) allocates
/// nothing once the lists have grown. A call made from inside a call gets a list of its own: one
/// list per nesting level, and a deque never moves the lists in use.
template <class T> class ScratchStack {
public:
    /// An empty list, the caller's until the lease ends.
    class Lease {
    public:
        explicit Lease(ScratchStack& owner) : m_owner(owner), m_list(owner.Take()) {}
        ~Lease() { --m_owner.m_depth; }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        std::vector<T>& operator*() const { return m_list; }
        std::vector<T>* operator->() const { return &m_list; }

    private:
        ScratchStack& m_owner;
        std::vector<T>& m_list;
    };

    Lease Borrow() { return Lease(*this); }

private:
    std::vector<T>& Take() {
        if (m_lists.size() <= m_depth)
            m_lists.emplace_back();
        std::vector<T>& list = m_lists[m_depth++];
        list.clear();
        return list;
    }

    std::deque<std::vector<T>> m_lists;
    std::size_t m_depth = 0;
};

} // namespace engine
