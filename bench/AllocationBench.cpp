// Heap allocations per frame of headless scenes in steady state, counted by replacing the global
// operator new of this benchmark binary. A steady gameplay frame should make none: per-frame work
// reuses its buffers instead of allocating. What the autopilot (the input driver) allocates is
// counted apart, in driver_allocs_per_frame.
// Run: build/bench/velmora_bench --benchmark_filter=Allocations
// With VELMORA_ALLOC_TRACE=1 it also prints, per benchmark, the call stacks that allocated in the
// measured frames (most frequent first), to find what still allocates.
#include "GameRuntime.h"
#include "engine/core/Screen.h"
#include "engine/input/InputDriver.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "game/autopilot/Autopilot.h"
#include "game/missions/ActivityManager.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <map>
#include <memory>
#include <new>
#include <string>

namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_driverAllocations{0}; ///< the part of g_allocations made by input drivers

/// Call stacks of the allocations made while tracing is on, kept in fixed storage (recording must
/// not allocate).
struct AllocationTrace {
    static constexpr int k_Depth = 10;
    static constexpr int k_Capacity = 4096;
    void* frames[k_Capacity][k_Depth];
    int depth[k_Capacity];
    int count = 0;
    bool on = false;
    bool inside = false;

    void Record() {
        if (!on || inside || count >= k_Capacity)
            return;
        inside = true;
        depth[count] = backtrace(frames[count], k_Depth);
        ++count;
        inside = false;
    }
    void Print(const char* name) {
        std::map<std::string, int> stacks;
        for (int i = 0; i < count; ++i) {
            char** symbols = backtrace_symbols(frames[i], depth[i]);
            std::string key;
            for (int f = 2; f < depth[i] && symbols; ++f)
                key += std::string("    ") + symbols[f] + "\n";
            std::free(symbols);
            ++stacks[key];
        }
        std::vector<std::pair<int, std::string>> sorted;
        for (auto& [key, n] : stacks)
            sorted.emplace_back(n, key);
        std::sort(sorted.rbegin(), sorted.rend());
        std::fprintf(stderr, "== %s: %d allocations traced\n", name, count);
        for (size_t i = 0; i < sorted.size() && i < 12; ++i)
            std::fprintf(stderr, "  %d x\n%s", sorted[i].first, sorted[i].second.c_str());
        count = 0;
    }
};
AllocationTrace g_trace;
const bool g_traceWanted = std::getenv("VELMORA_ALLOC_TRACE") != nullptr;
} // namespace

// Every replacement below allocates with malloc, so free is the matching release.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_trace.Record();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_trace.Record();
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return ::operator new(size, align);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

constexpr float k_FrameTime = 1.0f / 60.0f;

/// Feeds another driver and books what it allocates as the driver's.
class SeparatelyCounted : public engine::input::InputDriver {
public:
    explicit SeparatelyCounted(engine::input::InputDriver& inner) : m_inner(inner) {}
    void Feed(engine::input::Input& input, engine::input::TouchControls& controls,
              double unscaledTime) override {
        const uint64_t before = g_allocations.load();
        const bool tracing = g_trace.on;
        g_trace.on = false; // the driver's own allocations are not the game's
        m_inner.Feed(input, controls, unscaledTime);
        g_trace.on = tracing;
        g_driverAllocations.fetch_add(g_allocations.load() - before);
    }

private:
    engine::input::InputDriver& m_inner;
};

/// Whether the mission of level `activity` is running: its activity is the current one, enabled.
bool MissionRunning(int activity) {
    const game::ActivityManager* manager = game::ActivityManager::Instance();
    const game::Activity* current = manager ? manager->currentActivity.Get() : nullptr;
    if (!current || !current->IsActiveAndEnabled())
        return false;
    for (const game::ActivityData& row : manager->Activity)
        if (row.m_Activity.Get() == current)
            return row.LevelIndex == activity;
    return false;
}

int MissionsEnded() {
    const engine::RunStats& stats = engine::RunStats::Current();
    return stats.Get(game::k_MissionsCompleted) + stats.Get(game::k_MissionsFailed);
}

/// Loads `scene` headless (with the mission level `activity` when not negative), plays
/// `warmUpFrames` (past openings and start-up), then counts the allocations of each measured frame.
/// A mission's count stands only if every measured frame was one of that mission being played:
/// it was running before and after them and no mission ended between.
void CountAllocations(benchmark::State& state, const char* scene, int warmUpFrames, bool autopilotOn,
                      int activity = -1) {
    engine::RuntimeConfig config;
    if (activity >= 0)
        config.prefs.emplace_back("Activity", activity);
    auto runtime = std::make_unique<test::GameRuntime>(VELMORA_CONTENT_DIR, std::move(config));
    engine::Screen::Set(1280, 720, 96.0f);
    game::Autopilot autopilot;
    SeparatelyCounted driver(autopilot);
    if (!runtime->Ok() || !(*runtime)->GetSceneManager().LoadSceneNow(scene)) {
        state.SkipWithError("the scene does not start");
        return;
    }
    if (autopilotOn)
        (*runtime)->AddInputDriver(&driver);
    runtime->Step(warmUpFrames, k_FrameTime);
    const int endedBefore = MissionsEnded();
    if (activity >= 0 && !MissionRunning(activity)) {
        state.SkipWithError("the mission is not running when the measured frames begin");
        return;
    }
    const uint64_t before = g_allocations.load();
    const uint64_t driverBefore = g_driverAllocations.load();
    if (g_traceWanted) {
        void* warm[2];
        backtrace(warm, 2); // loads the unwinder before the measured frames
        g_trace.on = true;
    }
    for (auto _ : state)
        (*runtime)->Frame(k_FrameTime);
    g_trace.on = false;
    const uint64_t after = g_allocations.load();
    if (g_traceWanted)
        g_trace.Print(scene);
    if (activity >= 0 && (!MissionRunning(activity) || MissionsEnded() != endedBefore)) {
        state.SkipWithError("the mission ended during the measured frames");
        return;
    }
    const uint64_t byDriver = g_driverAllocations.load() - driverBefore;
    const uint64_t made = after - before - byDriver;
    const auto frames = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["allocs_per_frame"] = static_cast<double>(made) / frames;
    state.counters["driver_allocs_per_frame"] = static_cast<double>(byDriver) / frames;
    runtime.reset();
}

// Gameplay after its 18-second opening: the start view with both dragons and the HUD.
void BM_AllocationsGameplay(benchmark::State& state) {
    CountAllocations(state, "Gameplay", 1200, false);
}
// Free roam on the autopilot's route, inland.
void BM_AllocationsFreeRoam(benchmark::State& state) {
    CountAllocations(state, "FreeRoam", 120, true);
}
void BM_AllocationsMainMenu(benchmark::State& state) {
    CountAllocations(state, "MainMenu", 120, false);
}
// A mission level (the argument is its activity index) with the autopilot playing it, measured
// from a few seconds in: rings, fish, fireballs, the egg, the companion's walk, the festival's
// dialogue; every level of the campaign.
void BM_AllocationsMission(benchmark::State& state) {
    CountAllocations(state, "Gameplay", static_cast<int>(state.range(1)), true,
                     static_cast<int>(state.range(0)));
}

} // namespace

BENCHMARK(BM_AllocationsGameplay)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllocationsFreeRoam)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllocationsMainMenu)->Iterations(300)->Unit(benchmark::kMillisecond);
// Arguments: the activity and the frames played before measuring; the first ring course is flown
// within 10 seconds, so it is measured from 2 seconds in.
BENCHMARK(BM_AllocationsMission)
    ->ArgNames({"Activity", "WarmUp"})
    ->Args({0, 300})
    ->Args({1, 120})
    ->Args({2, 300})
    ->Args({3, 300})
    ->Args({4, 300})
    ->Args({5, 300})
    ->Args({6, 300})
    ->Args({7, 300})
    ->Args({8, 300})
    ->Args({9, 300})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
