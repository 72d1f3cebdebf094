// The free-roam island under the autopilot: the cost of one frame while the player dragon flies
// its route and the companion follows over the nav mesh, the cost of loading the island, and the
// process's peak memory after the run. BM_MiniGameFrame/N: one frame of the mini-game level of
// activity N while the autopilot plays it (1 and 6 rings, 2 and 8 fish, 3 and 7 fireballs, 4 egg).
// Run: build/bench/velmora_bench --benchmark_filter='Island|EnvironmentLoad|MiniGame'
// The peak memory counter is the whole process's high-water mark, so it only describes the
// island when the frame benchmark runs alone: --benchmark_filter=BM_IslandFrame
#include "GameRuntime.h"
#include "engine/core/Screen.h"
#include "engine/nav/NavMesh.h"
#include "engine/scene/SceneManager.h"
#include "game/autopilot/Autopilot.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr float k_FrameTime = 1.0f / 60.0f;
constexpr int k_WarmUpFrames = 180; // 3 s of game time: airborne and the companion on its way

engine::RuntimeConfig AtActivity(int activity) {
    engine::RuntimeConfig config;
    if (activity >= 0)
        config.prefs.emplace_back("Activity", activity);
    return config;
}

/// A headless runtime over the source content and the build's baked island, set up the way the
/// game binary sets up a headless run.
class IslandRuntime : public test::GameRuntime {
public:
    explicit IslandRuntime(int activity = -1) : test::GameRuntime(VELMORA_CONTENT_DIR, AtActivity(activity)) {
        engine::Screen::Set(1280, 720, 96.0f);
    }
};

/// The process's peak resident set (VmHWM) in MB, or -1 when /proc cannot tell.
double PeakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0; // the figure is in kB
    return -1.0;
}

void BM_IslandFrame(benchmark::State& state) {
    IslandRuntime runtime;
    game::Autopilot autopilot;
    if (!runtime.Ok() || !runtime->GetSceneManager().LoadSceneNow("FreeRoam")) {
        state.SkipWithError("the FreeRoam scene does not start");
        return;
    }
    runtime->AddInputDriver(&autopilot);
    for (int i = 0; i < k_WarmUpFrames; ++i)
        runtime->Frame(k_FrameTime);
    // Without the island's mesh the companion stands still and the frame would measure less.
    if (engine::nav::NavMesh::Current() == nullptr) {
        state.SkipWithError("the island's nav mesh did not load");
        return;
    }

    for (auto _ : state)
        runtime->Frame(k_FrameTime);

    state.SetItemsProcessed(state.iterations());
    state.counters["waypoints"] = autopilot.Reached();
    state.counters["peak_MB"] = PeakResidentMegabytes();
}

void BM_MiniGameFrame(benchmark::State& state) {
    const int activity = static_cast<int>(state.range(0));
    IslandRuntime runtime(activity);
    game::Autopilot autopilot;
    if (!runtime.Ok() || !runtime->GetSceneManager().LoadSceneNow("Gameplay")) {
        state.SkipWithError("the Gameplay scene does not start");
        return;
    }
    runtime->AddInputDriver(&autopilot);
    // Past the level's start and, for the fireball game, the lever and the drop of the first
    // targets; the short first ring course is measured from just after its start, so every
    // frame measured is a frame of play.
    const int warmUp = activity == 3 || activity == 7 ? 600 : activity == 1 ? 130 : 240;
    for (int i = 0; i < warmUp; ++i)
        runtime->Frame(k_FrameTime);
    for (auto _ : state)
        runtime->Frame(k_FrameTime);
    state.SetItemsProcessed(state.iterations());
    state.counters["completed"] = runtime->Stats().Get("missions completed");
}

void BM_EnvironmentLoad(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto runtime = std::make_unique<IslandRuntime>();
        state.ResumeTiming();
        const bool loaded = (*runtime)->GetSceneManager().LoadSceneNow("Environment");
        state.PauseTiming();
        if (!runtime->Ok() || !loaded) {
            state.SkipWithError("the Environment scene does not load");
            break;
        }
        runtime.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_IslandFrame)
    ->Iterations(600)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MiniGameFrame)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(6)
    ->Arg(7)
    ->Arg(8)
    ->Iterations(300)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvironmentLoad)->Iterations(5)->Unit(benchmark::kMillisecond);
// The first load of a fresh process (nothing built or touched before): run it in several processes.
BENCHMARK(BM_EnvironmentLoad)->Iterations(1)->Unit(benchmark::kMillisecond);
