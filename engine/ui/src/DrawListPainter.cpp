/*
 * Turns Dear ImGui draw lists into OpenGL draw calls, picking a shader for each run of triangles.
 * Init links three programs that share one vertex shader, records the vertex layout, uploads the
 * font atlas and remembers where its white texel lies. Each frame Render uploads one list at a
 * time, sorts its triangles into kinds with KindOf and switches program and blending through Use,
 * without changing the drawing order. The atlas texture id that Init hands to ImGui is what Render
 * later compares to tell font commands from pictures. The GL context has to be current for Init
 * and Render, and for Shutdown once anything has been created.
 */
#include "DrawListPainter.h"

#include "engine/render/ShaderProgram.h"

#include <cstddef>
#include <cstdint>
#include <epoxy/gl.h>
#include <string_view>

namespace engine::ui {

namespace {

// Written as `#version 330 core` and kept to what GLSL ES 3.00 also accepts (see BuildProgram).
constexpr const char* k_Vertex = R"(#version 330 core
precision highp float;
layout(location = 0) in vec2 a_Position;
layout(location = 1) in vec2 a_Uv;
layout(location = 2) in vec4 a_Color;
uniform mat4 u_Projection;
out vec4 v_Color;
#ifdef TEXTURED
out vec2 v_Uv;
#endif
void main() {
    v_Color = a_Color;
#ifdef TEXTURED
    v_Uv = a_Uv;
#endif
    gl_Position = u_Projection * vec4(a_Position, 0.0, 1.0);
}
)";

// Linked without TEXTURED, so the vertex shader passes on no texture coordinates and the program
// needs no bound texture.
constexpr const char* k_SolidFragment = R"(#version 330 core
precision highp float;
in vec4 v_Color;
layout(location = 0) out vec4 o_Color;
void main() {
    o_Color = v_Color;
}
)";

// The font atlas keeps coverage in its one channel.
constexpr const char* k_TextFragment = R"(#version 330 core
precision highp float;
uniform sampler2D u_Texture;
in vec4 v_Color;
in vec2 v_Uv;
layout(location = 0) out vec4 o_Color;
void main() {
    o_Color = vec4(v_Color.rgb, v_Color.a * texture(u_Texture, v_Uv).r);
}
)";

constexpr const char* k_PictureFragment = R"(#version 330 core
precision highp float;
uniform sampler2D u_Texture;
in vec4 v_Color;
in vec2 v_Uv;
layout(location = 0) out vec4 o_Color;
void main() {
    o_Color = v_Color * texture(u_Texture, v_Uv);
}
)";

// TEXTURED adds the v_Uv output that the two sampling fragment shaders read. A uniform keeps its
// value in its program, so the sampler is pointed at texture unit 0 once here and not again for
// each draw; glUniform1i acts on the program in use, hence the glUseProgram around it.
bool Link(const char* fragment, bool textured, unsigned& program, int& projection, std::string& error) {
    program = render::BuildProgram(k_Vertex, fragment, textured ? "#define TEXTURED 1\n" : "", error);
    if (!program) {
        error = "UI " + error;
        return false;
    }
    projection = glGetUniformLocation(program, "u_Projection");
    if (textured) {
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "u_Texture"), 0);
        glUseProgram(0);
    }
    return true;
}

// Exact comparison is enough: ImGui copies the white texel's coordinates into shape vertices
// unchanged, so there is no rounding to allow for.
bool Same(const ImVec2& a, const ImVec2& b) {
    return a.x == b.x && a.y == b.y;
}

} // namespace

// Makes no GL calls when nothing was created, because Shutdown tests each id first.
DrawListPainter::~DrawListPainter() {
    Shutdown();
}

bool DrawListPainter::Init(std::string* error) {
    std::string why;
    // Linking stops at the first failure, when earlier programs may already exist. Shutdown frees
    // those and zeroes m_solid.id, which Render tests, so drawing after a failed Init does
    // nothing.
    if (!Link(k_SolidFragment, false, m_solid.id, m_solid.projection, why) ||
        !Link(k_TextFragment, true, m_text.id, m_text.projection, why) ||
        !Link(k_PictureFragment, true, m_picture.id, m_picture.projection, why)) {
        Shutdown();
        if (error)
            *error = why;
        return false;
    }
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vertexBuffer);
    glGenBuffers(1, &m_indexBuffer);
    // The vertex array object records the index buffer binding and, at each glVertexAttribPointer
    // call, the array buffer bound at that moment. It must therefore be bound first, and both
    // buffers before the pointers are set.
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, uv)));
    // The colour is four bytes, normalised on the way to the shader: 255 arrives as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);

    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    glGenTextures(1, &m_fontTexture);
    glBindTexture(GL_TEXTURE_2D, m_fontTexture);
    // There are no mipmaps, and the default minifying filter would need them for the texture to be
    // usable.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are tightly packed single bytes. With the default alignment of 4, a row of 510 pixels
    // would be read as 512 bytes and the picture would slant.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(m_fontTexture)));
    m_whiteUv = io.Fonts->TexUvWhitePixel;
    io.BackendRendererName = "velmora_opengl";
    return true;
}

// Can be called repeatedly: each id is zeroed after deletion, so a second call finds nothing to
// free.
void DrawListPainter::Shutdown() {
    for (Program* p : {&m_solid, &m_text, &m_picture})
        if (p->id) {
            glDeleteProgram(p->id);
            *p = Program{};
        }
    if (m_vao)
        glDeleteVertexArrays(1, &m_vao);
    if (m_vertexBuffer)
        glDeleteBuffers(1, &m_vertexBuffer);
    if (m_indexBuffer)
        glDeleteBuffers(1, &m_indexBuffer);
    if (m_fontTexture)
        glDeleteTextures(1, &m_fontTexture);
    m_vao = m_vertexBuffer = m_indexBuffer = m_fontTexture = 0;
}

// Works from the three corners alone. If they all sit on the white texel, every pixel between them
// samples it too, so the texture can be skipped.
DrawListPainter::Kind DrawListPainter::KindOf(const ImDrawVert* vertices, const ImDrawIdx* triangle,
                                              bool fontTexture) const {
    if (!fontTexture)
        return Kind::Picture;
    const ImDrawVert& a = vertices[triangle[0]];
    const ImDrawVert& b = vertices[triangle[1]];
    const ImDrawVert& c = vertices[triangle[2]];
    if (!Same(a.uv, m_whiteUv) || !Same(b.uv, m_whiteUv) || !Same(c.uv, m_whiteUv))
        return Kind::Text;
    // Blending a fully opaque colour leaves exactly that colour (and an alpha of one).
    const ImU32 alpha = IM_COL32_A_MASK;
    // The AND keeps all alpha bits only if every corner has them: 255, 255 and 128 give 128, so
    // the triangle is Solid and gets blended.
    return (a.col & b.col & c.col & alpha) == alpha ? Kind::Opaque : Kind::Solid;
}

void DrawListPainter::SetUpState(const ImDrawData& data, int width, int height) {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha uses a source factor of one so that an opaque target stays opaque: 0.5 over 1 gives
    // 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
    const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
    // Column-major, with y flipped because ImGui counts downwards. For an 800x600 display at 0,0
    // the top left maps to (-1, 1) and y = 600 maps to -1.
    const float projection[16] = {
        2.0f / (r - l), 0.0f, 0.0f, 0.0f,  0.0f, 2.0f / (t - b),    0.0f,
        0.0f,           0.0f, 0.0f, -1.0f, 0.0f, (r + l) / (l - r), (t + b) / (b - t),
        0.0f,           1.0f};
    std::copy(projection, projection + 16, m_projection);
    for (const Program* p : {&m_solid, &m_text, &m_picture}) {
        glUseProgram(p->id);
        glUniformMatrix4fv(p->projection, 1, GL_FALSE, m_projection);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
}

void DrawListPainter::Use(Kind kind, ImTextureID texture) {
    switch (kind) {
    case Kind::Opaque:
        // Blending stays off until a run of another kind turns it on again, so every other case
        // must enable it.
        glDisable(GL_BLEND);
        glUseProgram(m_solid.id);
        return;
    case Kind::Solid:
        glEnable(GL_BLEND);
        glUseProgram(m_solid.id);
        return;
    case Kind::Text:
    case Kind::Picture:
        glEnable(GL_BLEND);
        glUseProgram(kind == Kind::Text ? m_text.id : m_picture.id);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(texture)));
        return;
    }
}

void DrawListPainter::Render(const ImDrawData& data) {
    const int width = static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x);
    const int height = static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y);
    if (width <= 0 || height <= 0 || !m_solid.id)
        return;
    SetUpState(data, width, height);
    const ImVec2 origin = data.DisplayPos;
    const ImVec2 scale = data.FramebufferScale;
    const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    const auto fontTexture = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(m_fontTexture));

    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        // The buffers hold one list at a time, so index offsets below count from the start of the
        // current list.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.VtxBuffer.Size) * sizeof(ImDrawVert),
                     list.VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list.IdxBuffer.Size) * sizeof(ImDrawIdx), list.IdxBuffer.Data,
                     GL_STREAM_DRAW);
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback) {
                // This callback is a marker value and not a real function, so it must never be
                // called.
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState)
                    SetUpState(data, width, height);
                else
                    cmd.UserCallback(&list, &cmd);
                continue;
            }
            const float x0 = (cmd.ClipRect.x - origin.x) * scale.x,
                        y0 = (cmd.ClipRect.y - origin.y) * scale.y;
            const float x1 = (cmd.ClipRect.z - origin.x) * scale.x,
                        y1 = (cmd.ClipRect.w - origin.y) * scale.y;
            // Besides saving work, this keeps negative sizes from glScissor, which rejects them
            // with an error.
            if (x1 <= x0 || y1 <= y0)
                continue;
            // GL measures the scissor box from the bottom: at height 600, a clip from y 100 to 300
            // starts at 600 - 300 = 300 and is 200 high.
            glScissor(static_cast<int>(x0), static_cast<int>(static_cast<float>(height) - y1),
                      static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
            // The command's triangles in runs of one kind, drawn in their order.
            const ImDrawVert* vertices = list.VtxBuffer.Data + cmd.VtxOffset;
            const ImDrawIdx* indices = list.IdxBuffer.Data + cmd.IdxOffset;
            const bool font = cmd.TextureId == fontTexture;
            for (unsigned start = 0; start + 3 <= cmd.ElemCount;) {
                const Kind kind = KindOf(vertices, indices + start, font);
                unsigned end = start + 3;
                // Grows the run while the kind stays the same. Two opaque triangles followed by
                // eight text ones become two draws, of 6 and 24 indices.
                while (end + 3 <= cmd.ElemCount && KindOf(vertices, indices + end, font) == kind)
                    end += 3;
                Use(kind, cmd.TextureId);
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(end - start), indexType,
                               reinterpret_cast<const void*>((cmd.IdxOffset + start) * sizeof(ImDrawIdx)));
                start = end;
            }
        }
    }
    // The last run may have been opaque, so blending is switched back on. Depth testing and
    // culling remain off; whatever draws next in 3D has to enable them itself.
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
}

} // namespace engine::ui
