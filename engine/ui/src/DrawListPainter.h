#pragma once

#include <imgui.h>
#include <string>
#include <vector>

namespace engine::ui {

/// Draws Dear ImGui's draw lists with OpenGL, each triangle with the cheapest program that gives
/// the same pixels: plain colour for shapes (their texture coordinates all sit on the atlas's white
/// texel), written straight over what is below when they are fully opaque, the single-channel font
/// atlas for text, and full colour only for pictures. On a software rasteriser the per-pixel cost
/// is what counts, and a menu is mostly large opaque panels: filtering a texel and blending for each
/// of their pixels cost more than the whole 3-D scene behind a heads-up display.
class DrawListPainter {
public:
    DrawListPainter() = default;
    DrawListPainter(const DrawListPainter&) = delete;
    DrawListPainter& operator=(const DrawListPainter&) = delete;
    ~DrawListPainter();

    /// Compiles the programs and uploads the font atlas of the current ImGui context (which must
    /// have its fonts added). False with `error` set when the device cannot.
    bool Init(std::string* error);
    void Shutdown();
    void Render(const ImDrawData& data);

private:
    enum class Kind { Opaque, Solid, Text, Picture };
    struct Program {
        unsigned id = 0;
        int projection = -1;
    };

    Kind KindOf(const ImDrawVert* vertices, const ImDrawIdx* triangle, bool fontTexture) const;
    void SetUpState(const ImDrawData& data, int width, int height);
    void Use(Kind kind, ImTextureID texture);

    Program m_solid;
    Program m_text;
    Program m_picture;
    unsigned m_vao = 0;
    unsigned m_vertexBuffer = 0;
    unsigned m_indexBuffer = 0;
    unsigned m_fontTexture = 0;
    ImVec2 m_whiteUv{0.0f, 0.0f};
    float m_projection[16] = {};
};

} // namespace engine::ui
