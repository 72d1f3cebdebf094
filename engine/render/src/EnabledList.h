#pragma once

#include <cstdint>
#include <vector>

namespace engine::render {

/// The enabled instances of one component type, kept by the components' own OnEnabled and
/// OnDisabled (and their destructors, as a last guard), so the renderer walks exactly what it
/// draws instead of searching every object each frame. Removal swaps the last entry into the
/// hole: O(1), order not kept.
template <class T> class EnabledList {
public:
    void Add(T* item, int32_t& index) {
        if (index >= 0)
            return;
        index = static_cast<int32_t>(m_items.size());
        m_items.push_back(item);
    }
    void Remove(int32_t& index) {
        if (index < 0)
            return;
        T* last = m_items.back();
        m_items[static_cast<size_t>(index)] = last;
        last->m_enabledIndex = index;
        m_items.pop_back();
        index = -1;
    }
    const std::vector<T*>& Items() const { return m_items; }

private:
    std::vector<T*> m_items;
};

} // namespace engine::render
