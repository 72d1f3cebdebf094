// The widget renderer in a real (software) OpenGL context: what low memory frees of its textures.
#include "UiTestWorld.h"
#include "engine/render/Window.h"
#include "engine/ui/Picture.h"
#include "engine/ui/UiRenderer.h"

#include <cstdlib>
#include <epoxy/gl.h>
#include <memory>

namespace {

constexpr int k_Width = 160;
constexpr int k_Height = 120;

// Each test gets an offscreen window and a renderer on its context. GoogleTest calls TearDown even
// after a skipped SetUp, so Shutdown also runs on a renderer that was never initialised.
class UiPictures : public test::UiTest {
protected:
    void SetUp() override {
        // Set before Window::Open, because the driver and SDL read these while the context is
        // created; the 1 overwrites values already in the environment.
        setenv("LP_NUM_THREADS", "2", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::render::WindowOptions options;
        options.offscreen = true;
        options.width = k_Width;
        options.height = k_Height;
        std::string error;
        window = engine::render::Window::Open(options, &error);
        if (!window)
            GTEST_SKIP() << "no offscreen OpenGL context here: " << error;
        engine::Screen::Set(k_Width, k_Height, 96.0f);
        ASSERT_TRUE(ui.Init(window->Handle(), window->GlContext(), VELMORA_TEST_CONTENT));
    }
    void TearDown() override { ui.Shutdown(); }

    static engine::ui::Picture Plain(uint8_t r, uint8_t g, uint8_t b) {
        return {2, 2, {r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255}};
    }
    // The anchor, and with it the pivot, is the middle of the left edge, so x is the picture's
    // left side: at 80, 480 and 880, each 300 wide, the three do not overlap.
    engine::GameObject& Show(engine::GameObject& canvas, const std::string& sprite, float x) {
        engine::GameObject& go = MakeRect(canvas, sprite, {0.0f, 0.5f}, {x, 0.0f}, {300.0f, 300.0f});
        go.AddComponent<engine::ui::Image>()->sprite = sprite;
        return go;
    }
    std::vector<uint8_t> Draw() {
        glViewport(0, 0, k_Width, k_Height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ui.Draw();
        std::vector<uint8_t> rgba(static_cast<size_t>(k_Width) * k_Height * 4);
        // Rows are packed without padding, so the read fills exactly 160 * 120 * 4 = 76800 bytes,
        // the size of the vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, k_Width, k_Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    // Declared before the renderer, so it is destroyed after it.
    std::unique_ptr<engine::render::Window> window;
    engine::ui::UiRenderer ui;
};

TEST_F(UiPictures, LowMemoryFreesTheTexturesOfPicturesNotDrawnAndTheNextDrawMakesThemAgain) {
    engine::GameObject& canvas = MakeCanvas("Canvas");
    Show(canvas, engine::ui::AddRuntimePicture(Plain(0, 255, 0)), 80.0f);
    engine::GameObject& hidden = Show(canvas, engine::ui::AddRuntimePicture(Plain(255, 0, 0)), 480.0f);
    const std::string goneName = engine::ui::AddRuntimePicture(Plain(0, 0, 255));
    engine::GameObject& gone = Show(canvas, goneName, 880.0f);
    const std::vector<uint8_t> all = Draw();
    ASSERT_EQ(ui.TextureCount(), 3u);
    int red = 0;
    for (size_t i = 0; i < all.size(); i += 4)
        red += all[i] == 255 && all[i + 1] == 0 && all[i + 2] == 0;
    // Without this check two blank frames would compare equal below and prove nothing.
    ASSERT_GT(red, 100) << "the red picture is on the screen";

    // The red one is not drawn; the blue one is not drawn either, but its picture is let go, so
    // its texture is the only copy there is.
    engine::ui::ReleaseRuntimePicture(goneName);
    hidden.SetActive(false);
    gone.SetActive(false);
    // A frame without the two pictures has to be drawn before their textures count as undrawn.
    Draw();
    EXPECT_EQ(ui.ReleaseUndrawnTextures(), 1u);
    EXPECT_EQ(ui.TextureCount(), 2u);

    hidden.SetActive(true);
    gone.SetActive(true);
    // Every byte is compared, so red must be uploaded again and blue must come from the texture
    // that was kept.
    EXPECT_TRUE(Draw() == all) << "the same picture after the texture is made again";
    EXPECT_EQ(ui.TextureCount(), 3u);
}

} // namespace
