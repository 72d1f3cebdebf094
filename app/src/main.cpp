#include "CommandLine.h"
#include "Display.h"
#include "engine/core/Screen.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Log.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"
#include "game/core/SaveCommand.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>

namespace {

std::atomic<bool> g_interrupted{false};

void OnSignal(int) {
    g_interrupted = true;
}

int CheckScenes(const std::filesystem::path& content) {
    game::RegisterGameTypes();
    engine::RuntimeConfig config;
    config.contentDir = content;
    config.dataDir = std::filesystem::temp_directory_path();
    config.bakedDir = VELMORA_BAKED_DIR;
    engine::Runtime runtime(config);
    // Clips built by code are there before any controller that names them is checked.
    game::RegisterCodeClips(runtime.GetAnimation());
    auto errors = engine::CheckContent(runtime.GetWorld(), content);
    for (std::string& e : runtime.GetAnimation().CheckContent())
        errors.push_back(std::move(e));
    for (const std::string& e : errors)
        engine::io::LogError(e);
    engine::io::LogInfo(errors.empty() ? "Content check: every scene and resource loads"
                                       : "Content check: " + std::to_string(errors.size()) + " problem(s)");
    return errors.empty() ? 0 : 1;
}

// Screen facts from the settings win over the display's, so phone and tablet layouts can be
// run on a desktop.
void ApplyScreenOverrides(const engine::io::Settings& settings) {
    if (!settings.Has("screen.override") || !settings.GetBool("screen.override"))
        return;
    engine::Screen::Set(settings.GetInt("screen.width", engine::Screen::Width()),
                        settings.GetInt("screen.height", engine::Screen::Height()),
                        static_cast<float>(settings.GetFloat("screen.dpi", engine::Screen::Dpi())));
}

int Play(const app::CommandLine& cl, const std::filesystem::path& content) {
    if (cl.logFile) {
        std::string error;
        if (!engine::io::OpenLogFile(*cl.logFile, &error)) {
            std::fprintf(stderr, "velmora: cannot write the log file %s: %s\n", cl.logFile->c_str(),
                         error.c_str());
            return 2;
        }
    }
    game::RegisterGameTypes();
    engine::RuntimeConfig config;
    config.contentDir = content;
    config.dataDir = engine::io::ResolveDataFolder(
        cl.dataDir ? std::optional<std::filesystem::path>(*cl.dataDir) : std::nullopt);
    config.bakedDir = VELMORA_BAKED_DIR;
    config.prefs = cl.prefs;
    config.settings = cl.settings;
    config.deterministic = cl.headless;
    config.offline = cl.headless || cl.offscreen;
    config.sound = !cl.headless && !cl.offscreen;

    int status = 0;
    {
        engine::Runtime runtime(config);
        std::unique_ptr<app::Display> display;
        bool ready = runtime.Init();
        if (ready && cl.headless) {
            // No display: the screen the layouts see comes from the settings.
            const auto& settings = runtime.GetSettings();
            engine::Screen::Set(settings.GetInt("screen.width", 1280), settings.GetInt("screen.height", 720),
                                static_cast<float>(settings.GetFloat("screen.dpi", 96.0)));
        } else if (ready) {
            app::Display::Options options;
            options.window.width = cl.windowWidth;
            options.window.height = cl.windowHeight;
            options.window.fullscreen = cl.fullscreen;
            options.window.offscreen = cl.offscreen;
            options.contentDir = content;
            options.screenshots = cl.screenshots;
            display = app::Display::Open(options);
            ready = display != nullptr;
            if (display)
                display->Attach(runtime);
        }
        if (ready)
            ApplyScreenOverrides(runtime.GetSettings());
        if (ready && cl.inputFile) {
            auto script = engine::input::InputScript::Load(*cl.inputFile);
            ready = script.has_value();
            if (script)
                runtime.SetInputScript(std::move(*script));
        }
        const std::unique_ptr<engine::input::InputDriver> autopilot = game::MakeAutopilot();
        if (ready && cl.autopilot)
            runtime.AddInputDriver(autopilot.get());
        if (!ready || !runtime.Start(cl.scene)) {
            status = 1;
        } else {
            // Headless and offscreen runs step a fixed frame time as fast as they can, so they
            // are reproducible; a window follows the wall clock.
            const bool wallClock = !cl.headless && !cl.offscreen;
            using Clock = std::chrono::steady_clock;
            auto last = Clock::now();
            double elapsed = 0.0;
            int64_t frames = 0;
            while (!runtime.QuitRequested() && !g_interrupted) {
                if (cl.frames && frames >= *cl.frames)
                    break;
                if (cl.seconds && elapsed + 1e-9 >= *cl.seconds)
                    break;
                float dt = cl.fixedDt;
                if (wallClock) {
                    const auto now = Clock::now();
                    // A frame that stalled (a drag of the window, a debugger) counts as at most 0.1 s.
                    dt = std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
                    last = now;
                }
                runtime.Frame(dt);
                elapsed += dt;
                ++frames;
            }
            if (display && display->FailedScreenshots() > 0)
                status = 1;
        }
        engine::io::LogInfo(runtime.SummaryLine());
    }
    engine::io::CloseLogFile();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto cl = app::ParseCommandLine(args, error);
    if (!cl) {
        std::fprintf(stderr, "velmora: %s\n%s", error.c_str(), app::Usage());
        return 2;
    }
    if (cl->mode == app::CommandLine::Mode::Save)
        return game::RunSaveCommand(cl->saveArgs, std::cout, std::cerr);

    const std::filesystem::path content =
        cl->contentDir ? std::filesystem::path(*cl->contentDir) : std::filesystem::path(VELMORA_CONTENT_DIR);
    if (cl->mode == app::CommandLine::Mode::CheckScenes)
        return CheckScenes(content);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    return Play(*cl, content);
}
