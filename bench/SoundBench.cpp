// Start-up with a sound device (SDL's dummy driver, as a window run opens its device) and the
// built-in sounds behind it: the splash's first frame and the main menu, with the build's sound
// cache, with no cache (the worker synthesises while the splash runs) and with no device at all;
// then the parts on their own, synthesising every built-in sound and reading the cache.
// Run: build/bench/velmora_bench --benchmark_filter=Sound
#include "GameRuntime.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/audio/SoundCache.h"
#include "engine/audio/Sounds.h"
#include "engine/core/Screen.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

enum class Sound { Cache, NoCache, NoDevice };

/// 0: the build's cache; 1: a baked folder without one; 2: a silent run.
Sound SoundOf(const benchmark::State& state) {
    return static_cast<Sound>(state.range(0));
}

/// One start-up into the splash; `toMenu` goes on with 60 frames a second until the menu is up.
void StartUp(benchmark::State& state, bool toMenu) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const test::TempFolder empty; // a baked folder without a sound cache
    const Sound sound = SoundOf(state);
    for (auto _ : state) {
        state.PauseTiming();
        engine::audio::ClipLibrary::ForgetBuiltIns();
        state.ResumeTiming();
        engine::RuntimeConfig config; // a fresh data folder each time: a new player's start-up
        config.bakedDir = sound == Sound::NoCache ? empty.Path() : fs::path(VELMORA_BAKED_DIR);
        config.sound = sound != Sound::NoDevice;
        auto runtime = std::make_unique<test::GameRuntime>(VELMORA_CONTENT_DIR, std::move(config));
        engine::Screen::Set(1280, 720, 96.0f);
        if (!runtime->Ok() || !(*runtime)->Start("Splash")) {
            state.SkipWithError("the splash does not start");
            break;
        }
        runtime->Step(1, 1.0f / 60.0f);
        for (int i = 0; toMenu && i < 1200; ++i) {
            const engine::Scene* active = (*runtime)->GetSceneManager().ActiveScene();
            if (active != nullptr && active->Name() == "MainMenu")
                break;
            runtime->Step(1, 1.0f / 60.0f);
        }
        state.PauseTiming();
        runtime.reset(); // waits for sounds still being made
        state.ResumeTiming();
    }
    unsetenv("SDL_AUDIODRIVER");
}

void BM_SoundStartUpFirstFrame(benchmark::State& state) {
    StartUp(state, false);
}
BENCHMARK(BM_SoundStartUpFirstFrame)
    ->ArgName("cache0_none1_silent2")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_SoundStartUpToMenu(benchmark::State& state) {
    StartUp(state, true);
}
BENCHMARK(BM_SoundStartUpToMenu)
    ->ArgName("cache0_none1_silent2")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_SoundSynthesiseBuiltIns(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string_view name : engine::audio::Sounds::Names())
            benchmark::DoNotOptimize(engine::audio::Sounds::ByName(name));
}
BENCHMARK(BM_SoundSynthesiseBuiltIns)->Unit(benchmark::kMillisecond);

void BM_SoundReadCache(benchmark::State& state) {
    const fs::path file = fs::path(VELMORA_BAKED_DIR) / engine::audio::SoundCache::k_FileName;
    for (auto _ : state) {
        std::string problem;
        const auto clips = engine::audio::SoundCache::Read(file, engine::audio::SoundCache::Key(), &problem);
        if (clips.size() != engine::audio::Sounds::Names().size()) {
            state.SkipWithError(("the build's sound cache does not read: " + problem).c_str());
            break;
        }
    }
}
BENCHMARK(BM_SoundReadCache)->Unit(benchmark::kMillisecond);

} // namespace
