/*
 * Stores a material's colours and floats under string names and hands out shared materials by
 * description. Built-in names are routed to dedicated members, while other names go to one map for
 * colours and one for floats, filled by the first set. SharedMaterialFor keeps a process-wide
 * cache, so callers with the same key hold the same object and see each other's changes.
 */
#include "engine/render/Material.h"

#include <tuple>

namespace engine::render {

namespace {
constexpr std::string_view k_ColorName = "_Color";
constexpr std::string_view k_EmissionName = "_EmissionColor";
constexpr std::string_view k_AlphaName = "_Alpha";
} // namespace

// The two built-in colour names are tested first, so they never enter the map; a std::string is
// built only when another name is first set.
void Material::SetColor(std::string_view property, const Color& value) {
    if (property == k_ColorName)
        color = value;
    else if (property == k_EmissionName)
        emission = value;
    else if (auto it = m_colors.find(property); it != m_colors.end())
        it->second = value;
    else
        m_colors.emplace(std::string(property), value);
}

Color Material::GetColor(std::string_view property) const {
    if (property == k_ColorName)
        return color;
    if (property == k_EmissionName)
        return emission;
    auto it = m_colors.find(property);
    // An unset name reads as black; HasProperty tells it apart from a colour set to black.
    return it == m_colors.end() ? Color::k_Black : it->second;
}

void Material::SetFloat(std::string_view property, float value) {
    if (property == k_AlphaName)
        m_alpha = value;
    else if (auto it = m_floats.find(property); it != m_floats.end())
        it->second = value;
    else
        m_floats.emplace(std::string(property), value);
}

float Material::GetFloat(std::string_view property) const {
    if (property == k_AlphaName)
        return m_alpha;
    auto it = m_floats.find(property);
    return it == m_floats.end() ? 0.0f : it->second;
}

bool Material::HasProperty(std::string_view property) const {
    return property == k_ColorName || property == k_EmissionName || property == k_AlphaName ||
           m_floats.find(property) != m_floats.end() || m_colors.find(property) != m_colors.end();
}

MaterialPtr SharedMaterialFor(const Color& color, const Color& emission, bool transparent) {
    using Key = std::tuple<float, float, float, float, float, float, float, bool>;
    // Lives as long as the process: the set of distinct descriptions in the content is small.
    static std::map<Key, MaterialPtr> cache;
    const Key key{color.r, color.g, color.b, color.a, emission.r, emission.g, emission.b, transparent};
    // A new key gets a null pointer, and the reference lets the block below fill that entry
    // without a second lookup.
    MaterialPtr& slot = cache[key];
    if (!slot) {
        slot = std::make_shared<Material>();
        slot->color = color;
        slot->emission = emission;
        slot->transparent = transparent;
    }
    return slot;
}

} // namespace engine::render
