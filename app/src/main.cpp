#include "CommandLine.h"

#include "engine/io/DataFolder.h"
#include "engine/io/Log.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"
#include "game/core/SaveCommand.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

namespace {

std::atomic<bool> g_interrupted{false};

void OnSignal(int) { g_interrupted = true; }

int CheckScenes(const std::filesystem::path& content) {
    game::RegisterGameTypes();
    engine::RuntimeConfig config;
    config.contentDir = content;
    config.dataDir = std::filesystem::temp_directory_path();
    engine::Runtime runtime(config);
    const auto errors = engine::CheckContent(runtime.GetWorld(), content);
    for (const std::string& e : errors)
        engine::io::LogError(e);
    engine::io::LogInfo(errors.empty() ? "Content check: every scene and resource loads"
                                       : "Content check: " + std::to_string(errors.size()) + " problem(s)");
    return errors.empty() ? 0 : 1;
}

int Play(const app::CommandLine& cl, const std::filesystem::path& content) {
    if (cl.logFile) {
        std::string error;
        if (!engine::io::OpenLogFile(*cl.logFile, &error)) {
            std::fprintf(stderr, "velmora: cannot write the log file %s: %s\n", cl.logFile->c_str(), error.c_str());
            return 2;
        }
    }
    game::RegisterGameTypes();
    engine::RuntimeConfig config;
    config.contentDir = content;
    config.dataDir = engine::io::ResolveDataFolder(cl.dataDir ? std::optional<std::filesystem::path>(*cl.dataDir)
                                                              : std::nullopt);
    config.prefs = cl.prefs;
    config.settings = cl.settings;
    config.deterministic = cl.headless;
    config.offline = cl.headless;

    int status = 0;
    {
        engine::Runtime runtime(config);
        if (!runtime.Init() || !runtime.Start(cl.scene)) {
            status = 1;
        } else {
            // Headless runs step a fixed frame time as fast as they can; the others follow the
            // wall clock (a window arrives with the renderer).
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
                if (!cl.headless) {
                    std::this_thread::sleep_until(last + std::chrono::microseconds(16667));
                    const auto now = Clock::now();
                    dt = std::chrono::duration<float>(now - last).count();
                    last = now;
                }
                runtime.Frame(dt);
                elapsed += dt;
                ++frames;
            }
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

    const std::filesystem::path content = cl->contentDir ? std::filesystem::path(*cl->contentDir)
                                                         : std::filesystem::path(VELMORA_CONTENT_DIR);
    if (cl->mode == app::CommandLine::Mode::CheckScenes)
        return CheckScenes(content);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    return Play(*cl, content);
}
