// Heap allocations per frame of headless scenes in steady state, counted by replacing the global
// operator new of this benchmark binary. A steady gameplay frame should make none: per-frame work
// reuses its buffers instead of allocating. What the autopilot (the input driver) allocates is
// counted apart, in driver_allocs_per_frame.
// Run: build/bench/velmora_bench --benchmark_filter=Allocations
#include "GameRuntime.h"
#include "engine/core/Screen.h"
#include "engine/input/InputDriver.h"
#include "engine/scene/SceneManager.h"
#include "game/autopilot/Autopilot.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_driverAllocations{0}; ///< the part of g_allocations made by input drivers
} // namespace

// Every replacement below allocates with malloc, so free is the matching release.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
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
        m_inner.Feed(input, controls, unscaledTime);
        g_driverAllocations.fetch_add(g_allocations.load() - before);
    }

private:
    engine::input::InputDriver& m_inner;
};

/// Loads `scene` headless (with the mission level `activity` when not negative), plays
/// `warmUpFrames` (past openings and start-up), then counts the allocations of each measured frame.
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
    const uint64_t before = g_allocations.load();
    const uint64_t driverBefore = g_driverAllocations.load();
    for (auto _ : state)
        (*runtime)->Frame(k_FrameTime);
    const uint64_t byDriver = g_driverAllocations.load() - driverBefore;
    const uint64_t made = g_allocations.load() - before - byDriver;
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
// from a few seconds in: rings, fish, fireballs, the companion's walk, the festival's dialogue.
void BM_AllocationsMission(benchmark::State& state) {
    CountAllocations(state, "Gameplay", 300, true, static_cast<int>(state.range(0)));
}

} // namespace

BENCHMARK(BM_AllocationsGameplay)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllocationsFreeRoam)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllocationsMainMenu)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllocationsMission)
    ->ArgName("Activity")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(5)
    ->Arg(9)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
