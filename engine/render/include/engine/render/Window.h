#pragma once

#include <SDL.h>
#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine::render {

struct WindowOptions {
    std::string title = "Velmora";
    int width = 1280; ///< window size in screen coordinates (pixels offscreen)
    int height = 720;
    bool fullscreen = false; ///< desktop-sized fullscreen
    /// No window on a display: SDL's offscreen driver with EGL (Mesa llvmpipe on machines
    /// without a GPU). Rendering, reading pixels and screenshots work the same.
    bool offscreen = false;
    bool vsync = true; ///< wait for the display on Swap (ignored offscreen)
    /// An OpenGL ES 3.0 context instead of desktop OpenGL 3.3 core, as phones have; the
    /// renderer runs on either.
    bool openGlEs = false;
};

/// An SDL window with a current OpenGL 3.3 core (or ES 3.0) context, through libepoxy. One at a time;
/// create and use it on the main thread. Headless runs never make one.
class Window {
public:
    /// Opens the window and makes its context current; null with `error` set (if given) when
    /// the video driver or the context cannot be had.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Drains SDL's event queue, handing every event to `handler` (may be empty). Notices
    /// resizes (DrawableSize follows) and close requests (CloseRequested turns true).
    void PollEvents(const std::function<void(const SDL_Event&)>& handler);
    /// The user (or the system) asked the window to close.
    bool CloseRequested() const { return m_closeRequested; }
    /// True when the drawable size changed since the last call.
    bool TakeResized();

    /// Pixels of the default framebuffer (differs from the window size on high-dpi displays).
    glm::ivec2 DrawableSize() const;
    /// Dots per inch of the window's display; 0 when the display does not say.
    float Dpi() const;
    bool IsOffscreen() const { return m_offscreen; }
    /// "vendor renderer" and "OpenGL x.y" of the context.
    std::string GraphicsDevice() const;
    std::string GraphicsApi() const;

    /// Presents the back buffer.
    void Swap();

    /// Window, exclusive fullscreen at `width` x `height` (the nearest mode the display has) or
    /// borderless fullscreen at the desktop's size; the swap waits for the display with `vsync`.
    /// Offscreen surfaces keep their size.
    enum class Mode { Window, Fullscreen, Borderless };
    void SetMode(Mode mode, int width, int height, bool vsync);
    /// The sizes the window's display offers, largest first, without repeats.
    std::vector<std::pair<int, int>> DisplayModes() const;

    SDL_Window* Handle() const { return m_window; }
    void* GlContext() const { return m_context; }

private:
    Window() = default;

    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    bool m_offscreen = false;
    bool m_closeRequested = false;
    bool m_resized = false;
};

} // namespace engine::render
