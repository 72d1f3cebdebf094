/*
 * Opens the window, the 3D renderer and the widget renderer, then lets the runtime drive them
 * through the callbacks that Attach installs. The event source passes input on and keeps
 * engine::Screen in step with the window; the presenter draws, writes due screenshots, swaps and
 * paces. Shortcut keys for pictures and replays only set flags while events are read, and Present
 * acts on them once the frame is drawn. The callbacks capture `this`, so a Display must outlive
 * the runtime's use of them.
 */
#include "Display.h"

#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Log.h"
#include "game/flow/GameOptions.h"

#include <SDL.h>
#include <algorithm>
#include <ctime>
#include <epoxy/gl.h>

namespace app {

namespace {

/// Local date and time for the names of the files the player saves: "20240131-154502".
std::string Stamp() {
    // The stamp counts whole seconds, so two files saved within one second get the same name; the
    // callers add a number to tell them apart.
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    return stamp;
}

} // namespace

std::unique_ptr<Display> Display::Open(const Options& options) {
    // The constructor is private, which rules out std::make_unique. Each early return below
    // destroys a half-built Display, so the destructor has to cope with a null renderer or window
    // and with an `m_ui` that was never initialised.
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
    // Present looks only at the next shot of each list, so both must be in time order: with 5 s
    // listed before 2 s, the earlier shot would wait until 5 s. The stable sort keeps shots with
    // equal times in the order given.
    display->m_shots = options.screenshots;
    display->m_unscaledShots = options.unscaledScreenshots;
    for (auto* shots : {&display->m_shots, &display->m_unscaledShots})
        std::stable_sort(shots->begin(), shots->end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    engine::Screen::SetGraphics(display->m_window->GraphicsDevice(), display->m_window->GraphicsApi());
    engine::io::LogInfo("Graphics: " + display->m_window->GraphicsDevice() + ", " +
                        display->m_window->GraphicsApi());
    display->m_dataDir = options.dataDir;
    // An offscreen run has no use for pads, touch or display modes. A failure to start the
    // controller subsystem is only logged, and the game goes on.
    if (!options.window.offscreen) {
        // Pads come and go while the game runs; the input layer opens each one as it arrives.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            engine::io::LogInfo(std::string("No game controllers: ") + SDL_GetError());
        engine::Screen::SetHasTouchScreen(SDL_GetNumTouchDevices() > 0);
        engine::Screen::SetModes(display->m_window->DisplayModes());
    }
    display->UpdateScreen();
    return display;
}

Display::~Display() {
    // GL objects go before their context.
    for (void* fence : m_frameFences)
        if (fence)
            glDeleteSync(static_cast<GLsync>(fence));
    // The handler captures `this`; left in place, a later change of display settings would call
    // into a destroyed object.
    engine::Screen::SetDisplayHandler(nullptr);
    m_ui.Shutdown();
    m_renderer.reset();
    m_window.reset();
}

void Display::UpdateScreen() {
    const auto size = m_window->DrawableSize();
    engine::Screen::Set(size.x, size.y, m_window->Dpi());
}

void Display::Attach(engine::Runtime& runtime) {
    runtime.SetGraphicsRelease([this] {
        const size_t meshes = m_renderer->ReleaseUndrawn();
        const size_t textures = m_ui.ReleaseUndrawnTextures();
        return std::to_string(meshes) + " GPU mesh(es), " + std::to_string(textures) + " texture(s)";
    });
    runtime.SetEventSource([this, &runtime](engine::input::Input& input) {
        m_window->PollEvents([this, &input](const SDL_Event& e) {
            // Alt+Enter belongs to the window; the menus must not also take it as Enter.
            if (!HandleShortcut(e))
                input.HandleEvent(e);
        });
        if (m_window->CloseRequested())
            runtime.RequestQuit();
        // The game lays out for the size it draws at: a mode switch that no resize event
        // reports (a window without a window manager keeps its size) must not leave them apart.
        m_window->TakeResized();
        const auto size = m_window->DrawableSize();
        if (size.x != engine::Screen::Width() || size.y != engine::Screen::Height())
            UpdateScreen();
        // A captured pointer is held by the window and hidden; relative events carry the motion.
        const bool capture = input.PointerCaptured() && !m_window->IsOffscreen();
        // SDL is called only when the wanted state differs from the one remembered in
        // m_relativeMouse, not on every poll.
        if (capture != m_relativeMouse) {
            m_relativeMouse = capture;
            SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE);
        }
        if (engine::Screen::NeverSleep() && !m_screenSaverOff) {
            SDL_DisableScreenSaver();
            m_screenSaverOff = true;
        }
    });
    runtime.SetPresenter([this, &runtime] { Present(runtime); });
    engine::Screen::SetDisplayHandler([this](const engine::DisplaySettings& s) { ApplyDisplay(s); });
    m_ui.SetNotice(runtime.StorageWarning());
}

void Display::WaitForFrameBeforeLast() {
    // At most two frames in flight: the rasteriser shades the last frame while this one is
    // simulated and submitted. Without a wait an offscreen swap returns at once, the software
    // rasteriser falls ever further behind, and the driver holds every queued frame in memory
    // (gigabytes within seconds); with one frame it would sit idle while the next is built. A
    // window's synchronised swap paces itself, and the wait costs it nothing.
    if (!m_frameFences[0])
        return;
    const auto fence = static_cast<GLsync>(m_frameFences[0]);
    constexpr GLuint64 k_OneSecond = 1'000'000'000;
    // A timeout just starts another second of waiting, while any other result, a failed wait
    // included, ends the loop. The flush bit sends the fence to the GPU; a fence still sitting in
    // the command queue might never be signalled.
    while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, k_OneSecond) == GL_TIMEOUT_EXPIRED) {
    }
    glDeleteSync(fence);
    m_frameFences[0] = nullptr;
}

// The order matters: pixels are read after the widgets are drawn, so pictures include them, and
// before the swap, after which the back buffer's content is undefined. The messages that the two
// save methods show come too late for the picture just taken.
void Display::Present(engine::Runtime& runtime) {
    WaitForFrameBeforeLast();
    const auto size = m_window->DrawableSize();
    m_renderer->RenderAll(runtime.GetWorld(), size);
    m_ui.Draw();
    const auto take = [this](std::vector<std::pair<double, std::string>>& shots, size_t& next, double now) {
        // All shots that fell due since the last frame are written from this one picture: after
        // frames at 0.9 s and 1.1 s, shots for 1.0 and 1.05 both show the frame at 1.1. The index
        // moves on after a failure too, so a bad path is not retried and ScreenshotsDone can still
        // become true.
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
    if (m_screenshotWanted) {
        m_screenshotWanted = false;
        TakeScreenshotNow();
    }
    if (m_replayWanted) {
        m_replayWanted = false;
        SaveReplayNow(runtime);
    }
    m_window->Swap();
    // The older slot was emptied by the wait at the top of this method, so overwriting it loses no
    // fence. The first two frames only fill the slots; the third is the first that waits, on the
    // fence of the first.
    m_frameFences[0] = m_frameFences[1];
    m_frameFences[1] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    Pace();
}

void Display::Pace() {
    if (m_frameCap <= 0 || m_window->IsOffscreen())
        return;
    // With a cap of 60 and a counter of 1,000,000 ticks per second, a frame is 16,666 ticks. If
    // 10,000 have passed, 6,666 remain and the delay is 6 ms, rounded down.
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 frame = frequency / static_cast<Uint64>(m_frameCap);
    const Uint64 due = m_lastPresent + frame;
    Uint64 now = SDL_GetPerformanceCounter();
    if (m_lastPresent != 0 && now < due) {
        SDL_Delay(static_cast<Uint32>((due - now) * 1000 / frequency));
        now = SDL_GetPerformanceCounter();
    }
    // Stores the actual time and not `due`, so a late frame is not made up for by hurrying the
    // next ones.
    m_lastPresent = now;
}

// Key repeats are ignored, so holding F11 does not flip the mode again and again. Only Alt+Enter
// returns true; the function keys act here and still reach the game's input.
bool Display::HandleShortcut(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN || event.key.repeat != 0)
        return false;
    const SDL_Scancode code = event.key.keysym.scancode;
    const bool altEnter = code == SDL_SCANCODE_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0;
    if (code == SDL_SCANCODE_F11 || altEnter) {
        game::GameOptions& options = game::GameOptions::Current();
        using Mode = engine::DisplaySettings::Mode;
        // Anything other than Window, Fullscreen included, goes back to Window. The choice is
        // saved, so it lasts beyond this run.
        options.display.mode = options.display.mode == Mode::Window ? Mode::Borderless : Mode::Window;
        game::GameOptions::Save();
        ApplyDisplay(options.display);
        return altEnter;
    }
    if (code == SDL_SCANCODE_F12)
        m_screenshotWanted = true;
    // Without a recorder the flag stays false, which is what lets SaveReplayNow use m_recorder
    // without a null check.
    if (code == SDL_SCANCODE_F8)
        m_replayWanted = m_recorder != nullptr;
    return false;
}

// Reached both from the handler set on engine::Screen and from the mode shortcut. The new frame
// cap takes effect at the next Pace.
void Display::ApplyDisplay(const engine::DisplaySettings& settings) {
    using Mode = engine::DisplaySettings::Mode;
    const auto mode = settings.mode == Mode::Fullscreen   ? engine::render::Window::Mode::Fullscreen
                      : settings.mode == Mode::Borderless ? engine::render::Window::Mode::Borderless
                                                          : engine::render::Window::Mode::Window;
    m_window->SetMode(mode, settings.width, settings.height, settings.vsync);
    m_frameCap = settings.frameCap;
    m_renderer->SetRenderScale(settings.renderScale);
}

void Display::SaveReplayNow(engine::Runtime& runtime) {
    const std::filesystem::path folder = m_dataDir / "replays";
    std::string error;
    if (!engine::io::EnsureFolder(folder, &error)) {
        engine::io::LogError("Replay not saved: the folder " + folder.string() + " cannot be made: " + error);
        m_ui.ShowMessage("Replay not saved: " + error);
        return;
    }
    std::filesystem::path path = folder / ("velmora-" + Stamp() + ".json");
    // If "velmora-20240131-154502.json" exists, the next try ends in "-2.json", then "-3.json".
    // The stamp is taken anew for each try, so the time in the name may move on as well.
    for (int n = 2; std::filesystem::exists(path); ++n)
        path = folder / ("velmora-" + Stamp() + "-" + std::to_string(n) + ".json");
    if (m_recorder->Write(path, runtime.GetClock().UnscaledTime(), &error)) {
        engine::io::LogInfo("Replay saved: " + path.string());
        m_ui.ShowMessage("Replay saved: " + path.string());
    } else {
        engine::io::LogError("Replay " + path.string() + " could not be written: " + error);
        m_ui.ShowMessage("Replay not saved: " + error);
    }
}

// Runs inside Present, while the finished frame can still be read. Unlike the shots requested at
// the start, a failure here is shown to the player and does not add to m_failedShots.
void Display::TakeScreenshotNow() {
    const std::filesystem::path folder = m_dataDir / "screenshots";
    std::string error;
    if (!engine::io::EnsureFolder(folder, &error)) {
        engine::io::LogError("Screenshot not saved: the folder " + folder.string() +
                             " cannot be made: " + error);
        m_ui.ShowMessage("Screenshot not saved: " + error);
        return;
    }
    std::filesystem::path path = folder / ("velmora-" + Stamp() + ".png");
    for (int n = 2; std::filesystem::exists(path); ++n)
        path = folder / ("velmora-" + Stamp() + "-" + std::to_string(n) + ".png");
    if (engine::render::Renderer::WritePng(path, m_renderer->ReadPixels(), &error)) {
        engine::io::LogInfo("Screenshot saved: " + path.string());
        m_ui.ShowMessage("Screenshot saved: " + path.string());
    } else {
        engine::io::LogError("Screenshot " + path.string() + " could not be written: " + error);
        m_ui.ShowMessage("Screenshot not saved: " + error);
    }
}

} // namespace app
