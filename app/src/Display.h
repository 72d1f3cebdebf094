#pragma once

#include "engine/core/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/UiRenderer.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

union SDL_Event;

namespace app {

/// What a run with pictures draws into: a window or an offscreen surface, the 3D renderer and
/// the widget renderer. It feeds the window's events to the runtime's input layer, draws every
/// frame, writes the screenshots that fall due and presents.
class Display {
public:
    struct Options {
        engine::render::WindowOptions window;
        std::filesystem::path contentDir;
        /// (game time, PNG path) in any order.
        std::vector<std::pair<double, std::string>> screenshots;
        /// F12 writes pictures to `screenshots/` in here.
        std::filesystem::path dataDir;
        /// (unscaled time, PNG path) in any order.
        std::vector<std::pair<double, std::string>> unscaledScreenshots;
    };

    /// Opens the window and the renderers; null with one error line when that is impossible.
    static std::unique_ptr<Display> Open(const Options& options);
    ~Display();

    /// Makes the runtime feed its input from the window and draw through this display.
    void Attach(engine::Runtime& runtime);
    /// What the replay key writes to `replays/` in the data folder; none: the key does nothing.
    void SetRecorder(const engine::input::InputRecorder* recorder) { m_recorder = recorder; }
    /// Screenshots that could not be written (each logged).
    int FailedScreenshots() const { return m_failedShots; }
    /// The 3-D scene's draw calls and triangles in the last frame.
    const engine::render::Renderer& SceneRenderer() const { return *m_renderer; }
    /// The next frame counts what it asks of the rasteriser (see Renderer::CountNextFrame).
    void CountNextFrame() { m_renderer->CountNextFrame(); }
    /// Every requested screenshot has been taken (or failed).
    bool ScreenshotsDone() const {
        return m_nextShot == m_shots.size() && m_nextUnscaledShot == m_unscaledShots.size();
    }

private:
    Display() = default;
    void Present(engine::Runtime& runtime);
    void WaitForFrameBeforeLast();
    void UpdateScreen();
    /// F8, F11, Alt+Enter and F12; true when the event is used up (not for the game to see).
    bool HandleShortcut(const SDL_Event& event);
    void ApplyDisplay(const engine::DisplaySettings& settings);
    void TakeScreenshotNow();
    void SaveReplayNow(engine::Runtime& runtime);
    void Pace();

    std::unique_ptr<engine::render::Window> m_window;
    std::unique_ptr<engine::render::Renderer> m_renderer;
    engine::ui::UiRenderer m_ui;
    std::vector<std::pair<double, std::string>> m_shots;
    size_t m_nextShot = 0;
    std::vector<std::pair<double, std::string>> m_unscaledShots;
    size_t m_nextUnscaledShot = 0;
    int m_failedShots = 0;
    bool m_screenSaverOff = false;
    bool m_relativeMouse = false; ///< SDL's relative mouse mode is on (the pointer is captured)
    std::filesystem::path m_dataDir;
    bool m_screenshotWanted = false;
    const engine::input::InputRecorder* m_recorder = nullptr;
    bool m_replayWanted = false;
    int m_frameCap = 0;
    /// When the last capped frame was presented (SDL performance counter).
    unsigned long long m_lastPresent = 0;
    /// GLsync fences set after the swaps of the last two frames, the older one first (null
    /// before there were frames).
    void* m_frameFences[2] = {nullptr, nullptr};
};

} // namespace app
