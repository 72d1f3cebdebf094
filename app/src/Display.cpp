#include "Display.h"

#include "engine/core/Screen.h"
#include "engine/io/Log.h"

#include <SDL.h>
#include <algorithm>
#include <epoxy/gl.h>

namespace app {

std::unique_ptr<Display> Display::Open(const Options& options) {
    std::unique_ptr<Display> display(new Display());
    std::string error;
    display->m_window = engine::render::Window::Open(options.window, &error);
    if (!display->m_window) {
        engine::io::LogError("Cannot open a window: " + error);
        return nullptr;
    }
    display->m_renderer = engine::render::Renderer::Create(&error);
    if (!display->m_renderer) {
        engine::io::LogError("Cannot start the renderer: " + error);
        return nullptr;
    }
    if (!display->m_ui.Init(display->m_window->Handle(), display->m_window->GlContext(), options.contentDir))
        return nullptr;
    display->m_shots = options.screenshots;
    display->m_unscaledShots = options.unscaledScreenshots;
    for (auto* shots : {&display->m_shots, &display->m_unscaledShots})
        std::stable_sort(shots->begin(), shots->end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    engine::Screen::SetGraphics(display->m_window->GraphicsDevice(), display->m_window->GraphicsApi());
    display->UpdateScreen();
    return display;
}

Display::~Display() {
    // GL objects go before their context.
    if (m_frameFence)
        glDeleteSync(static_cast<GLsync>(m_frameFence));
    m_ui.Shutdown();
    m_renderer.reset();
    m_window.reset();
}

void Display::UpdateScreen() {
    const auto size = m_window->DrawableSize();
    engine::Screen::Set(size.x, size.y, m_window->Dpi());
}

void Display::Attach(engine::Runtime& runtime) {
    runtime.SetEventSource([this, &runtime](engine::input::Input& input) {
        m_window->PollEvents([&input](const SDL_Event& e) { input.HandleEvent(e); });
        if (m_window->CloseRequested())
            runtime.RequestQuit();
        if (m_window->TakeResized())
            UpdateScreen();
        if (engine::Screen::NeverSleep() && !m_screenSaverOff) {
            SDL_DisableScreenSaver();
            m_screenSaverOff = true;
        }
    });
    runtime.SetPresenter([this, &runtime] { Present(runtime); });
    m_ui.SetNotice(runtime.StorageWarning());
}

void Display::WaitForPreviousFrame() {
    if (!m_frameFence)
        return;
    // At most one frame in flight. Without a wait an offscreen swap returns at once, the software
    // rasteriser falls ever further behind, and the driver holds every queued frame in memory
    // (gigabytes within seconds); a window's synchronised swap paces itself, and the wait costs it
    // nothing.
    const auto fence = static_cast<GLsync>(m_frameFence);
    constexpr GLuint64 k_OneSecond = 1'000'000'000;
    while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, k_OneSecond) == GL_TIMEOUT_EXPIRED) {
    }
    glDeleteSync(fence);
    m_frameFence = nullptr;
}

void Display::Present(engine::Runtime& runtime) {
    WaitForPreviousFrame();
    const auto size = m_window->DrawableSize();
    m_renderer->RenderAll(runtime.GetWorld(), size);
    m_ui.Draw();
    const auto take = [this](std::vector<std::pair<double, std::string>>& shots, size_t& next, double now) {
        while (next < shots.size() && now + 1e-9 >= shots[next].first) {
            const std::string& path = shots[next].second;
            std::string error;
            if (engine::render::Renderer::WritePng(path, m_renderer->ReadPixels(), &error)) {
                engine::io::LogInfo("Screenshot written: " + path);
            } else {
                engine::io::LogError("Screenshot " + path + " could not be written: " + error);
                ++m_failedShots;
            }
            ++next;
        }
    };
    take(m_shots, m_nextShot, runtime.GetClock().Time());
    take(m_unscaledShots, m_nextUnscaledShot, runtime.GetClock().UnscaledTime());
    m_window->Swap();
    m_frameFence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

} // namespace app
