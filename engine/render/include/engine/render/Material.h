#pragma once

#include "engine/math/Color.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine::render {

using math::Color;

/// Surface description shared by renderers: a colour lit by the sun and the ambient light, an
/// emission added unlit, and whether it blends. Named properties carry what shaders would
/// read by name; three names are wired to the surface itself:
///   "_Color"         the colour (SetColor / GetColor)
///   "_EmissionColor" the emission
///   "_Alpha"         a factor on the colour's alpha (default 1)
class Material {
public:
    Color color = Color::k_White;    ///< lit colour; its alpha is the opacity
    Color emission = Color::k_Black; ///< added after lighting (glows in the dark); alpha unused
    bool transparent = false;        ///< blended, drawn after every opaque object, far to near
    std::string name;                ///< for logs only

    void SetColor(std::string_view property, const Color& value);
    /// The named colour; black when the material has none of that name.
    Color GetColor(std::string_view property) const;
    void SetFloat(std::string_view property, float value);
    /// The named float; 0 when absent ("_Alpha" reads 1 until set).
    float GetFloat(std::string_view property) const;
    bool HasProperty(std::string_view property) const;

    /// Opacity the renderer uses: color.a * "_Alpha".
    float EffectiveAlpha() const { return color.a * m_alpha; }
    /// Blended when marked transparent or when its effective alpha is below 1, so fading a
    /// material out works whatever it started as.
    bool IsBlended() const { return transparent || EffectiveAlpha() < 1.0f; }

private:
    float m_alpha = 1.0f;
    std::map<std::string, float, std::less<>> m_floats;
    std::map<std::string, Color, std::less<>> m_colors;
};

using MaterialPtr = std::shared_ptr<Material>;

/// The one shared material for a colour, emission and blend choice: renderers described the
/// same way in scene files share it (and so batch together).
MaterialPtr SharedMaterialFor(const Color& color, const Color& emission, bool transparent);

} // namespace engine::render
