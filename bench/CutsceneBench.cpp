// Level 1's opening cutscene in the real Gameplay scene: the cost of evaluating the playing
// timeline (every track: the camera's flight, the dragon's pose and bones, the lanterns, the
// shots) once per frame, and of a whole headless frame while it plays. The director loops, so
// every iteration is a frame of the cutscene.
// Run: build/bench/velmora_bench --benchmark_filter=Cutscene
#include "GameRuntime.h"
#include "engine/core/Screen.h"
#include "engine/timeline/PlayableDirector.h"

#include <benchmark/benchmark.h>

namespace {

constexpr float k_FrameTime = 1.0f / 60.0f;

engine::RuntimeConfig FirstLevel() {
    engine::RuntimeConfig config;
    config.prefs = {{"Activity", 0}};
    return config;
}

/// The real Gameplay scene at level 1, its opening looping.
class CutsceneRuntime {
public:
    CutsceneRuntime() {
        engine::Screen::Set(1280, 720, 96.0f);
        if (!m_runtime.Ok() || !m_runtime->GetSceneManager().LoadSceneNow("Gameplay"))
            return;
        // The level starts its opening after its start delay.
        for (int i = 0; i < 240 && !Director(); ++i)
            m_runtime.Step(1, k_FrameTime);
        if (engine::timeline::PlayableDirector* director = Director())
            director->extrapolationMode = engine::timeline::DirectorWrapMode::Loop;
    }

    engine::timeline::PlayableDirector* Director() {
        engine::GameObject* go = m_runtime.World().Find("Activities/Level0/Opening");
        auto* director = go ? go->GetComponent<engine::timeline::PlayableDirector>() : nullptr;
        return director && director->IsPlaying() ? director : nullptr;
    }
    engine::Runtime& operator*() { return *m_runtime; }

private:
    test::GameRuntime m_runtime{VELMORA_CONTENT_DIR, FirstLevel()};
};

void BM_CutsceneTimeline(benchmark::State& state) {
    CutsceneRuntime runtime;
    engine::timeline::PlayableDirector* director = runtime.Director();
    if (!director) {
        state.SkipWithError("level 1's opening does not play");
        return;
    }
    for (auto _ : state)
        director->Advance(k_FrameTime);
    state.SetItemsProcessed(state.iterations());
}

void BM_CutsceneFrame(benchmark::State& state) {
    CutsceneRuntime runtime;
    if (!runtime.Director()) {
        state.SkipWithError("level 1's opening does not play");
        return;
    }
    for (auto _ : state)
        (*runtime).Frame(k_FrameTime);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// 1080 frames: one whole pass of the 18-second opening per repetition.
BENCHMARK(BM_CutsceneTimeline)
    ->Iterations(1080)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CutsceneFrame)
    ->Iterations(1080)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
