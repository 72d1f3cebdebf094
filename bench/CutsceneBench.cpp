// Level 1's opening cutscene in the real Gameplay scene: the cost of evaluating the playing
// timeline (every track: the camera's flight, the dragon's pose and bones, the lanterns, the
// shots) once per frame, and of a whole headless frame while it plays. The director loops, so
// every iteration is a frame of the cutscene.
// Run: build/bench/velmora_bench --benchmark_filter=Cutscene
#include "engine/core/Screen.h"
#include "engine/io/Log.h"
#include "engine/runtime/Runtime.h"
#include "engine/timeline/PlayableDirector.h"
#include "game/GameTypes.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace {

constexpr float k_FrameTime = 1.0f / 60.0f;

class CutsceneRuntime {
public:
    CutsceneRuntime() {
        m_data =
            std::filesystem::temp_directory_path() / ("velmora-bench-cutscene-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_data);
        engine::io::SetLogToStderr(false);
        game::RegisterGameTypes();
        engine::RuntimeConfig config;
        config.contentDir = VELMORA_CONTENT_DIR;
        config.dataDir = m_data;
        config.bakedDir = VELMORA_BAKED_DIR;
        config.prefs = {{"Activity", 0}};
        m_runtime = std::make_unique<engine::Runtime>(std::move(config));
        engine::Screen::Set(1280, 720, 96.0f);
        if (!m_runtime->Init() || !m_runtime->GetSceneManager().LoadSceneNow("Gameplay"))
            return;
        // The level starts its opening after its start delay.
        for (int i = 0; i < 240 && !Director(); ++i)
            m_runtime->Frame(k_FrameTime);
        if (engine::timeline::PlayableDirector* director = Director())
            director->extrapolationMode = engine::timeline::DirectorWrapMode::Loop;
    }
    ~CutsceneRuntime() {
        m_runtime.reset();
        engine::io::SetLogToStderr(true);
        std::error_code ec;
        std::filesystem::remove_all(m_data, ec);
    }

    engine::timeline::PlayableDirector* Director() {
        engine::GameObject* go = m_runtime->GetWorld().Find("Activities/Level0/Opening");
        auto* director = go ? go->GetComponent<engine::timeline::PlayableDirector>() : nullptr;
        return director && director->IsPlaying() ? director : nullptr;
    }
    engine::Runtime& operator*() { return *m_runtime; }

private:
    std::filesystem::path m_data;
    std::unique_ptr<engine::Runtime> m_runtime;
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
