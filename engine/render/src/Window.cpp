/*
 * Opens an SDL window with an OpenGL context, relays its events, and reports or changes its
 * display settings. Opening runs in a fixed order (video driver, context attributes, window,
 * context, version check), and a failed step yields null plus an optional message. Event polling
 * and mode changes both raise one resize flag, which the owner reads and clears. An offscreen
 * window takes the same path but ignores mode changes and never waits for vertical sync.
 */
#include "engine/render/Window.h"

#include <algorithm>
#include <epoxy/gl.h>

namespace engine::render {

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

} // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
    // The driver is chosen at SDL_Init, so the hint must come first; the offscreen driver
    // draws through EGL with no display at all.
    if (options.offscreen)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // A failure here returns before a Window exists, so the destructor's matching
    // SDL_QuitSubSystem does not run for an init that failed.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        SetError(error, std::string("cannot start SDL video: ") + SDL_GetError());
        return nullptr;
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        options.openGlEs ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, options.openGlEs ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (!options.offscreen) {
        flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.fullscreen)
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // From here the unique_ptr owns the partial result: each early return runs the destructor,
    // which releases what was created. The SDL error text is copied before that teardown can
    // replace it.
    std::unique_ptr<Window> window(new Window());
    window->m_offscreen = options.offscreen;
    window->m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height, flags);
    if (!window->m_window) {
        SetError(error, std::string("cannot open a window: ") + SDL_GetError());
        return nullptr;
    }
    window->m_context = SDL_GL_CreateContext(window->m_window);
    if (!window->m_context) {
        SetError(error, std::string(options.openGlEs ? "cannot create an OpenGL ES 3.0 context: "
                                                     : "cannot create an OpenGL 3.3 core context: ") +
                            SDL_GetError());
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(window->m_window, window->m_context) != 0) {
        SetError(error, std::string("cannot make the OpenGL context current: ") + SDL_GetError());
        return nullptr;
    }
    // epoxy encodes the version as major * 10 + minor, so 3.3 reads as 33. It queries the current
    // context, hence its place after SDL_GL_MakeCurrent.
    if (epoxy_gl_version() < (options.openGlEs ? 30 : 33)) {
        SetError(error, options.openGlEs ? "the OpenGL ES context is older than 3.0"
                                         : "the OpenGL context is older than 3.3");
        return nullptr;
    }
    SDL_GL_SetSwapInterval(options.vsync && !options.offscreen ? 1 : 0);
    return window;
}

// The context goes before the window it was created for, and the subsystem is released last.
Window::~Window() {
    if (m_context)
        SDL_GL_DeleteContext(m_context);
    if (m_window)
        SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Drains the whole queue. The flags are updated before the handler sees the event, and an empty
// handler is skipped.
void Window::PollEvents(const std::function<void(const SDL_Event&)>& handler) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            m_closeRequested = true;
        if (event.type == SDL_WINDOWEVENT) {
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                m_closeRequested = true;
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_RESIZED)
                m_resized = true;
        }
        if (handler)
            handler(event);
    }
}

// Reading clears the flag, so several resize events between two calls are reported once.
bool Window::TakeResized() {
    const bool resized = m_resized;
    m_resized = false;
    return resized;
}

// The result is in pixels, which can exceed the window size on high-DPI displays: 800x600 at
// double scale gives 1600x1200. The window size is only a fallback.
glm::ivec2 Window::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    if (w <= 0 || h <= 0)
        SDL_GetWindowSize(m_window, &w, &h);
    return {w, h};
}

// Returns the diagonal DPI; 0 means it is unknown.
float Window::Dpi() const {
    const int display = SDL_GetWindowDisplayIndex(m_window);
    float ddpi = 0.0f;
    if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0)
        return 0.0f;
    return ddpi > 0.0f ? ddpi : 0.0f;
}

std::string Window::GraphicsDevice() const {
    const auto* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(vendor ? vendor : "?") + " " + (renderer ? renderer : "?");
}

std::string Window::GraphicsApi() const {
    // Splits the encoded version back into digits: 33 gives "3.3".
    const int version = epoxy_gl_version();
    return std::string(epoxy_is_desktop_gl() ? "OpenGL " : "OpenGL ES ") + std::to_string(version / 10) +
           "." + std::to_string(version % 10);
}

void Window::Swap() {
    SDL_GL_SwapWindow(m_window);
}

void Window::SetMode(Mode mode, int width, int height, bool vsync) {
    if (!m_offscreen) {
        if (mode == Mode::Fullscreen) {
            SDL_DisplayMode want{};
            want.w = width;
            want.h = height;
            SDL_DisplayMode closest{};
            // A failed lookup returns a negative index, which becomes display 0.
            const int display = std::max(0, SDL_GetWindowDisplayIndex(m_window));
            // With no mode large enough this yields null, and the window keeps its earlier
            // fullscreen mode.
            if (SDL_GetClosestDisplayMode(display, &want, &closest))
                SDL_SetWindowDisplayMode(m_window, &closest);
            SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN);
        } else if (mode == Mode::Borderless) {
            // Uses the desktop resolution, so width and height have no effect here.
            SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            SDL_SetWindowFullscreen(m_window, 0);
            SDL_SetWindowSize(m_window, width, height);
        }
        // Raised directly, so TakeResized reports a mode change without waiting for an SDL event.
        m_resized = true;
    }
    SDL_GL_SetSwapInterval(vsync && !m_offscreen ? 1 : 0);
}

std::vector<std::pair<int, int>> Window::DisplayModes() const {
    std::vector<std::pair<int, int>> modes;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(m_window));
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(display, i, &mode) == 0) {
            const std::pair<int, int> size{mode.w, mode.h};
            // Modes differing only in refresh rate or pixel format collapse into one: 1920x1080 at
            // 60 and 144 Hz is listed once, in SDL's order.
            if (std::find(modes.begin(), modes.end(), size) == modes.end())
                modes.push_back(size);
        }
    }
    return modes;
}

} // namespace engine::render
