#include "CommandLine.h"
#include "ContentFolders.h"
#include "Display.h"
#include "Version.h"
#include "engine/core/Screen.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Digest.h"
#include "engine/io/Files.h"
#include "engine/io/Log.h"
#include "engine/io/Settings.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/ContentFormat.h"
#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"
#include "game/core/PrefKeys.h"
#include "game/core/SaveCommand.h"
#include "game/flow/GameOptions.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

std::atomic<bool> g_interrupted{false};

void OnSignal(int) {
    g_interrupted = true;
}

// A frame frees large blocks (the graphics driver's per-frame command and vertex storage) and takes
// them again in the next. By default the allocator hands the freed top of its heap back to the
// system each time and takes it back with fresh, zeroed pages, and that round trip of page faults
// cost a menu frame more than its own work. The heap keeps what it has grown to instead.
void KeepHeap() {
#if defined(__GLIBC__)
    constexpr int k_KeptBytes = 256 << 20;
    mallopt(M_TRIM_THRESHOLD, k_KeptBytes);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

// What a run reads before its first scene: a check that skipped these would pass content the game
// then refuses to start with.
std::vector<std::string> CheckStartingContent(engine::Runtime& runtime,
                                              const std::filesystem::path& content) {
    std::error_code ec;
    std::vector<std::string> errors;
    const std::filesystem::path settings = content / "settings.json";
    if (std::string error;
        std::filesystem::exists(settings, ec) && !engine::io::Settings().LoadFile(settings, &error))
        errors.push_back(error);
    const engine::SceneManager& scenes = runtime.GetSceneManager();
    if (scenes.BuildScenes().empty())
        errors.push_back((content / "build.json").string() + ": the build lists no scene to start with");
    for (const std::string& name : scenes.BuildScenes())
        if (!std::filesystem::is_regular_file(scenes.ScenePath(name), ec))
            errors.push_back(scenes.DisplayPath(name) + ": listed in build.json but missing");
    return errors;
}

int CheckScenes(const app::ContentFolders& folders) {
    const std::filesystem::path& content = folders.content;
    // A folder that cannot be read would only give a cascade of lines, each about a file that
    // merely could not be opened.
    if (const auto problem = app::UnreadableContent(content)) {
        engine::io::LogError(*problem);
        return 1;
    }
    engine::RuntimeConfig config;
    config.contentDir = content;
    config.dataDir = std::filesystem::temp_directory_path();
    config.bakedDir = folders.baked;
    game::InstallGameServices(config);
    engine::Runtime runtime(config);
    game::RegisterGameTypes();
    // Clips built by code are there before any controller that names them is checked.
    game::RegisterCodeClips(runtime.GetAnimation());
    auto errors = CheckStartingContent(runtime, content);
    for (std::string& e : engine::CheckContent(runtime.GetWorld(), content))
        errors.push_back(std::move(e));
    for (std::string& e : runtime.GetAnimation().CheckContent())
        errors.push_back(std::move(e));
    for (std::string& e : runtime.GetTimelines().CheckContent(runtime.GetWorld()))
        errors.push_back(std::move(e));
    for (std::string& e : game::CheckGameContent(content))
        errors.push_back(std::move(e));
    for (const std::string& e : errors)
        engine::io::LogError(e);
    engine::io::LogInfo(errors.empty() ? "Content check: every scene and resource loads"
                                       : "Content check: " + std::to_string(errors.size()) + " problem(s)");
    return errors.empty() ? 0 : 1;
}

int FormatScenes(const std::filesystem::path& content, bool checkOnly) {
    std::vector<std::string> changed;
    const auto report = engine::FormatContent(content, checkOnly, &changed);
    for (const std::string& line : changed)
        engine::io::LogInfo("Content format: rewrote " + line);
    for (const std::string& line : report)
        engine::io::LogError(line);
    const size_t files = engine::FormattedContentFiles(content).size();
    if (report.empty())
        engine::io::LogInfo("Content format: " + std::to_string(files) + " file(s) in the canonical form");
    return report.empty() ? 0 : 1;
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

// The first name in `settings` that the content's settings file does not declare, or "": a typo in
// a name would otherwise add a setting nothing reads. The ad policies ("ads.NETWORK.KIND") are
// optional by design and read most specific first, so any "ads." name is known. A settings file
// that cannot be read declares nothing to check against; the runtime reports it.
std::string UnknownSetting(const std::vector<std::pair<std::string, std::string>>& settings,
                           const std::filesystem::path& content) {
    engine::io::Settings declared;
    if (settings.empty() || !declared.LoadFile(content / "settings.json"))
        return {};
    for (const auto& [name, value] : settings)
        if (!declared.Has(name) && !name.starts_with("ads."))
            return name;
    return {};
}

int Play(const app::CommandLine& cl, const app::ContentFolders& folders) {
    const std::filesystem::path& content = folders.content;
    if (cl.logFile) {
        std::string error;
        if (!engine::io::OpenLogFile(*cl.logFile, &error)) {
            std::fprintf(stderr, "velmora: cannot write the log file %s: %s\n", cl.logFile->c_str(),
                         error.c_str());
            return 2;
        }
    }
    // Before the data folder is touched: a game that cannot start leaves no trace there.
    if (const auto problem = app::UnreadableContent(content)) {
        engine::io::LogError(*problem);
        engine::io::CloseLogFile();
        return 1;
    }
    engine::RuntimeConfig config;
    config.contentDir = content;
    config.dataDir = engine::io::ResolveDataFolder(
        cl.dataDir ? std::optional<std::filesystem::path>(*cl.dataDir) : std::nullopt);
    config.bakedDir = folders.baked;
    config.prefs = cl.prefs;
    config.settings = cl.settings;
    config.deterministic = cl.headless;
    config.offline = cl.headless || cl.offscreen;
    config.sound = !cl.headless && !cl.offscreen;
    game::InstallGameServices(config);

    // One game per data folder: two would write the same save and preferences in turn. Taken
    // before anything is read or written there; the runtime reports a folder that cannot be made.
    engine::io::DataFolderLock folderLock;
    engine::io::EnsureFolder(config.dataDir);
    std::string lockError;
    const auto held = folderLock.Take(config.dataDir, &lockError);
    if (held == engine::io::DataFolderLock::Outcome::InUse) {
        engine::io::LogError("The data folder " + config.dataDir.string() +
                             " is in use by another running Velmora; close that one first or choose "
                             "another folder with --data-dir");
        engine::io::CloseLogFile();
        return 1;
    }
    if (held == engine::io::DataFolderLock::Outcome::NotAFile) {
        engine::io::LogError("The data folder " + config.dataDir.string() + " cannot be held: " + lockError);
        engine::io::CloseLogFile();
        return 1;
    }
    // Held, no other game writes here: a temporary file of ours is what an interrupted write left.
    if (held == engine::io::DataFolderLock::Outcome::Held)
        engine::io::RemoveStaleTemporaries(config.dataDir);

    int status = 0;
    {
        engine::Runtime runtime(config);
        game::RegisterGameTypes();
        std::unique_ptr<app::Display> display;
        bool ready = runtime.Init();
        game::Prefs::ClampStoredProgress();
        game::GameOptions::Load(config.dataDir / "options.json");
        const game::GameOptions& stored = game::GameOptions::Current();
        // The stored window applies unless the command line chose one; offscreen pictures keep
        // the size they were asked for.
        const bool storedWindow = !cl.windowGiven && !cl.offscreen && !cl.headless;
        const bool wallClock = !cl.headless && !cl.offscreen;
        std::optional<engine::input::InputScript> script;
        if (ready && cl.inputFile) {
            script = engine::input::InputScript::Load(*cl.inputFile);
            ready = script.has_value();
        }
        // The replay key of a window writes what has been recorded so far, so a window always records.
        std::string contentVersion;
        if (script || cl.recordFile || wallClock)
            contentVersion = engine::io::ContentVersion(content);
        if (script && !script->ContentVersion().empty() && script->ContentVersion() != contentVersion)
            engine::io::LogInfo("Input script " + *cl.inputFile + ": recorded with content version " +
                                script->ContentVersion() + ", this game's content is " + contentVersion +
                                ": the replay may not play out as it was recorded");
        if (ready && cl.headless) {
            // No display: the screen the layouts see is the one a replay was recorded on, else the
            // settings'.
            const auto& settings = runtime.GetSettings();
            if (script && script->Screen())
                engine::Screen::Set(script->Screen()->width, script->Screen()->height, script->Screen()->dpi);
            else
                engine::Screen::Set(settings.GetInt("screen.width", 1280),
                                    settings.GetInt("screen.height", 720),
                                    static_cast<float>(settings.GetFloat("screen.dpi", 96.0)));
        } else if (ready) {
            app::Display::Options options;
            options.window.width = storedWindow ? stored.display.width : cl.windowWidth;
            options.window.height = storedWindow ? stored.display.height : cl.windowHeight;
            options.window.fullscreen =
                storedWindow ? stored.display.mode != engine::DisplaySettings::Mode::Window : cl.fullscreen;
            options.window.vsync = storedWindow ? stored.display.vsync : true;
            options.dataDir = config.dataDir;
            options.window.offscreen = cl.offscreen;
            options.window.openGlEs = cl.gles;
            options.contentDir = content;
            options.screenshots = cl.screenshots;
            options.unscaledScreenshots = cl.unscaledScreenshots;
            display = app::Display::Open(options);
            ready = display != nullptr;
            if (display)
                display->Attach(runtime);
        }
        if (ready)
            ApplyScreenOverrides(runtime.GetSettings());
        if (ready && storedWindow)
            stored.Apply();
        else if (ready)
            stored.ApplyControlsAndSound();
        if (ready && script)
            runtime.SetInputScript(std::move(*script));
        std::unique_ptr<engine::input::InputRecorder> recorder;
        if (ready && (cl.recordFile || wallClock)) {
            recorder = std::make_unique<engine::input::InputRecorder>();
            recorder->SetContentVersion(contentVersion);
            recorder->SetScreen(engine::Screen::Width(), engine::Screen::Height(), engine::Screen::Dpi());
            runtime.SetInputRecorder(recorder.get());
            if (display)
                display->SetRecorder(recorder.get());
        }
        const std::unique_ptr<engine::input::InputDriver> autopilot = game::MakeAutopilot();
        if (ready && cl.autopilot)
            runtime.AddInputDriver(autopilot.get());
        if (!ready || !runtime.Start(cl.scene)) {
            status = 1;
        } else {
            // Headless and offscreen runs step a fixed frame time as fast as they can, so they
            // are reproducible; a window follows the wall clock.
            using Clock = std::chrono::steady_clock;
            auto last = Clock::now();
            double elapsed = 0.0;
            int64_t frames = 0;
            // Frame rate between two frames of this run (settings frameRate.from and .to), for
            // benchmarks: start-up and loading stay outside the window.
            const int64_t measureFrom = runtime.GetSettings().GetInt("frameRate.from", -1);
            const int64_t measureTo = runtime.GetSettings().GetInt("frameRate.to", -1);
            Clock::time_point measureStart;
            while (!runtime.QuitRequested() && !g_interrupted) {
                if (frames == measureFrom)
                    measureStart = Clock::now();
                if (frames == measureTo && measureTo > measureFrom && measureFrom >= 0) {
                    const double s = std::chrono::duration<double>(Clock::now() - measureStart).count();
                    char line[200];
                    std::snprintf(
                        line, sizeof line,
                        "Frame rate: %.2f frames/s over frames %lld to %lld; last frame %d draw calls, "
                        "%zu triangles",
                        static_cast<double>(measureTo - measureFrom) / std::max(s, 1e-9),
                        static_cast<long long>(measureFrom), static_cast<long long>(measureTo),
                        display ? display->SceneRenderer().DrawCalls() : 0,
                        display ? display->SceneRenderer().Triangles() : size_t{0});
                    engine::io::LogInfo(line);
                    // The frame after the measured ones is counted for the benchmark's limit frame.
                    if (display)
                        display->CountNextFrame();
                }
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
                // A replay runs at the frame times it was recorded at, unless told another.
                if (engine::input::InputScript* replay = runtime.GetInputScript(); replay && !cl.fixedDtGiven)
                    if (const std::optional<float> recorded =
                            replay->FrameTimeAt(runtime.GetClock().UnscaledTime()))
                        dt = *recorded;
                runtime.Frame(dt);
                elapsed += dt;
                ++frames;
            }
            if (const engine::render::FrameCounts* counts =
                    display ? display->SceneRenderer().LastCounts() : nullptr) {
                char line[200];
                std::snprintf(
                    line, sizeof line,
                    "Frame counts: %zu front, %zu back, %zu off-screen triangles; %d draw calls; %lld of "
                    "%lld pixels covered",
                    counts->front, counts->back, counts->offscreen, counts->drawCalls, counts->coveredPixels,
                    counts->pixels);
                engine::io::LogInfo(line);
            }
            if (display && display->FailedScreenshots() > 0)
                status = 1;
            if (recorder && cl.recordFile) {
                if (std::string error;
                    recorder->Write(*cl.recordFile, runtime.GetClock().UnscaledTime(), &error)) {
                    engine::io::LogInfo("Replay written: " + *cl.recordFile);
                } else {
                    engine::io::LogError("The replay " + *cl.recordFile + " could not be written: " + error);
                    status = 1;
                }
            }
            if (display && !display->ScreenshotsDone()) {
                engine::io::LogError("The run ended before every screenshot was taken");
                status = 1;
            }
        }
        if (cl.digest)
            engine::io::LogInfo(runtime.DigestLine());
        engine::io::LogInfo(runtime.SummaryLine());
    }
    engine::io::CloseLogFile();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    KeepHeap();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto cl = app::ParseCommandLine(args, error);
    if (!cl) {
        std::fprintf(stderr, "velmora: %s\n%s", error.c_str(), app::Usage());
        return 2;
    }
    if (cl->mode == app::CommandLine::Mode::Help) {
        std::fputs(app::Usage(), stdout);
        return 0;
    }
    if (cl->mode == app::CommandLine::Mode::Version) {
        std::printf("velmora %s%s%s%s\n", app::k_Version, *app::k_Commit ? " (commit " : "", app::k_Commit,
                    *app::k_Commit ? ")" : "");
        return 0;
    }
    if (cl->mode == app::CommandLine::Mode::Save)
        return game::RunSaveCommand(cl->saveArgs, std::cout, std::cerr);

    const auto folders = app::FindContentFolders(
        app::RunningBinary(argv[0]),
        cl->contentDir ? std::optional<std::filesystem::path>(*cl->contentDir) : std::nullopt, error);
    if (!folders) {
        engine::io::LogError(error);
        return 1;
    }
    if (cl->mode == app::CommandLine::Mode::CheckScenes)
        return CheckScenes(*folders);
    if (cl->mode == app::CommandLine::Mode::FormatScenes)
        return FormatScenes(folders->content, cl->checkOnly);

    if (const std::string unknown = UnknownSetting(cl->settings, folders->content); !unknown.empty()) {
        std::fprintf(stderr, "velmora: --set %s: no such setting in %s\n", unknown.c_str(),
                     (folders->content / "settings.json").c_str());
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    return Play(*cl, *folders);
}
