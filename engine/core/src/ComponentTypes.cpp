#include "engine/core/ComponentTypes.h"

#include "engine/core/Component.h"

#include <typeindex>
#include <unordered_map>

namespace engine {

// Row 0 stands for "no id yet" and stays empty.
std::vector<std::vector<int32_t>> ComponentTypes::s_rows(1);

namespace {
std::unordered_map<std::type_index, uint32_t>& IdsByType() {
    static std::unordered_map<std::type_index, uint32_t> ids;
    return ids;
}
} // namespace

uint32_t ComponentTypes::IdOf(const Component& component) {
    if (component.m_typeId != 0)
        return component.m_typeId;
    auto [it, added] = IdsByType().try_emplace(std::type_index(typeid(component)), Count());
    if (added)
        s_rows.emplace_back();
    const_cast<Component&>(component).m_typeId = it->second;
    return it->second;
}

int32_t ComponentTypes::Learn(Component* component, uint32_t lookup, Caster cast) {
    const uint32_t type = IdOf(*component);
    std::vector<int32_t>& row = s_rows[type];
    if (row.size() <= lookup)
        row.resize(lookup + 1, k_Unknown);
    // A most-derived type fixes where each of its bases sits, so one answer holds for all its
    // components.
    void* as = cast(component);
    row[lookup] =
        as ? static_cast<int32_t>(static_cast<char*>(as) - reinterpret_cast<char*>(component)) : k_NotOne;
    return row[lookup];
}

int32_t ComponentTypes::OffsetOfType(uint32_t type, uint32_t lookup, Component* sample, Caster cast) {
    const std::vector<int32_t>& row = s_rows[type];
    if (lookup < row.size() && row[lookup] != k_Unknown)
        return row[lookup];
    return sample ? Learn(sample, lookup, cast) : k_Unknown;
}

} // namespace engine
