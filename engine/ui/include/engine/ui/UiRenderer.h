#pragma once

#include <filesystem>
#include <memory>
#include <string>

struct SDL_Window;

namespace engine::ui {

/// Draws every canvas (and the immediate-mode test screens) with Dear ImGui into the window's
/// OpenGL 3.3 core context, over the 3D scene. Only windowed and offscreen runs have one;
/// headless runs never create it, and widget state does not depend on it.
class UiRenderer {
public:
    UiRenderer();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    /// After the window and its GL context exist and are current. Pictures named by Image
    /// widgets are read from under `contentDir`. False (with an error line) when ImGui cannot
    /// start; Draw then does nothing.
    bool Init(SDL_Window* window, void* glContext, std::filesystem::path contentDir);
    /// Once per frame after the 3D scene is drawn and before the swap: lays out and draws every
    /// canvas in sortingOrder, then runs the immediate-mode screens.
    void Draw();
    /// A line drawn over everything at the top of every frame until replaced (empty: none), for
    /// what the player must not miss, such as progress that cannot be saved.
    void SetNotice(std::string text);
    /// A short message shown at the top of the screen for `seconds` of wall time ("Screenshot
    /// saved ..."); a new one replaces it.
    void ShowMessage(std::string text, float seconds = 3.0f);
    /// Frees the textures and ImGui; done by the destructor too. Call while the context lives.
    void Shutdown();
    /// Pictures that have a texture on the GPU.
    size_t TextureCount() const;
    /// For low memory: frees the textures of the pictures the last Draw did not draw; a later
    /// draw of one reads its picture again, so it looks the same. Returns how many went.
    size_t ReleaseUndrawnTextures();
    bool IsReady() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace engine::ui
