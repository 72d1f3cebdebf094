// The UI's draw lists drawn by the painter in a real (software) OpenGL context: each kind of
// triangle must come out as Dear ImGui means it, whichever program draws it.
#include "DrawListPainter.h"
#include "engine/render/Window.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <memory>
#include <vector>

namespace {

constexpr int k_Width = 160;
constexpr int k_Height = 120;

using Pixel = std::array<int, 3>;

class Painter : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("LP_NUM_THREADS", "2", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::render::WindowOptions options;
        options.offscreen = true;
        options.width = k_Width;
        options.height = k_Height;
        s_window = engine::render::Window::Open(options, &s_error).release();
        if (!s_window)
            return;
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        if (!io.Fonts->AddFontFromFileTTF("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 48.0f))
            io.Fonts->AddFontDefault();
        s_painter = new engine::ui::DrawListPainter();
        if (!s_painter->Init(&s_error)) {
            delete s_painter;
            s_painter = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete s_painter;
        s_painter = nullptr;
        if (s_window)
            ImGui::DestroyContext();
        delete s_window;
        s_window = nullptr;
    }
    void SetUp() override {
        if (!s_painter)
            GTEST_SKIP() << "no offscreen OpenGL context here: " << s_error;
    }

    /// Draws what `build` puts on the background list over a blue screen and reads the pixels back.
    template <class Build> void Draw(Build build) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(static_cast<float>(k_Width), static_cast<float>(k_Height));
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        build(*ImGui::GetBackgroundDrawList());
        ImGui::Render();
        glViewport(0, 0, k_Width, k_Height);
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        s_painter->Render(*ImGui::GetDrawData());
        m_rgba.assign(static_cast<size_t>(k_Width) * k_Height * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, k_Width, k_Height, GL_RGBA, GL_UNSIGNED_BYTE, m_rgba.data());
    }
    /// The pixel at (x, y) counted from the top left, as ImGui places things.
    Pixel At(int x, int y) const {
        const size_t i = (static_cast<size_t>(k_Height - 1 - y) * k_Width + static_cast<size_t>(x)) * 4;
        return {m_rgba[i], m_rgba[i + 1], m_rgba[i + 2]};
    }

    static inline engine::render::Window* s_window = nullptr;
    static inline engine::ui::DrawListPainter* s_painter = nullptr;
    static inline std::string s_error;
    std::vector<uint8_t> m_rgba;
};

bool Near(const Pixel& p, const Pixel& want, int tolerance = 3) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(p[i] - want[i]) > tolerance)
            return false;
    return true;
}

TEST_F(Painter, ShapesTextAndPicturesComeOutAsTheDrawListMeansThem) {
    // A 2x2 green picture of its own.
    GLuint picture = 0;
    glGenTextures(1, &picture);
    glBindTexture(GL_TEXTURE_2D, picture);
    const std::array<uint8_t, 16> green{0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, green.data());
    const auto pictureId = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(picture));

    ImVec2 textAt(10.0f, 60.0f), textSize;
    Draw([&](ImDrawList& list) {
        list.AddRectFilled(ImVec2(10, 10), ImVec2(50, 50), IM_COL32(255, 0, 0, 255));
        list.AddRectFilled(ImVec2(60, 10), ImVec2(100, 50), IM_COL32(255, 255, 255, 128));
        // Opaque over translucent: the later triangle wins where they overlap.
        list.AddRectFilled(ImVec2(80, 30), ImVec2(90, 40), IM_COL32(0, 0, 0, 255));
        list.AddImage(pictureId, ImVec2(110, 10), ImVec2(150, 50));
        textSize = ImGui::CalcTextSize("O");
        list.AddText(textAt, IM_COL32(255, 255, 255, 255), "O");
    });
    glDeleteTextures(1, &picture);

    EXPECT_EQ(At(30, 30), (Pixel{255, 0, 0}));
    EXPECT_TRUE(Near(At(70, 20), Pixel{128, 128, 255})) << At(70, 20)[0] << " " << At(70, 20)[2];
    EXPECT_EQ(At(85, 35), (Pixel{0, 0, 0}));
    EXPECT_EQ(At(130, 30), (Pixel{0, 255, 0}));
    // The letter's hole shows the screen through it; its stroke on the middle row is white.
    const int cx = static_cast<int>(textAt.x + textSize.x * 0.5f);
    const int cy = static_cast<int>(textAt.y + textSize.y * 0.5f);
    EXPECT_EQ(At(cx, cy), (Pixel{0, 0, 255}));
    int white = 0;
    for (int x = static_cast<int>(textAt.x); x < static_cast<int>(textAt.x + textSize.x); ++x)
        white += Near(At(x, cy), Pixel{255, 255, 255}, 40) ? 1 : 0;
    EXPECT_GE(white, 2);
}

} // namespace
