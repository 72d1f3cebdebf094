// The longest frame around a mission end with ads: the menu flow of the end-to-end run (splash,
// menu, level pages, level 1 to its end, the interstitial closed by a tap, Next), played headless
// with the simulated networks filling, failing, or breaking on every call. The counters give the
// longest frame from one second before the mission's end until the ad has closed (before the
// Next tap loads the next level), and the longest frame of the whole run (scene loads included).
// Run: build/bench/velmora_bench --benchmark_filter=MissionEndAds
#include "GameRuntime.h"
#include "engine/core/World.h"
#include "engine/input/InputScript.h"
#include "engine/io/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Widgets.h"
#include "game/ads/AddsCalling.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float k_FrameTime = 1.0f / 60.0f;
constexpr double k_RunSeconds = 88.0;

/// The game over its source content with `settings`, on a fresh data folder.
engine::RuntimeConfig WithSettings(std::vector<std::pair<std::string, std::string>> settings) {
    engine::RuntimeConfig config;
    config.settings = std::move(settings);
    return config;
}

void BM_MissionEndAds(benchmark::State& state, const char* fill) {
    double window = 0.0, whole = 0.0, median = 0.0, at = 0.0;
    for (auto _ : state) {
        test::GameRuntime runtime(VELMORA_CONTENT_DIR, WithSettings({{"ads.fill", fill}}));
        // The end-to-end run's taps, and the in-house panel's close button wherever a network
        // ad would have been (a tap on nothing only logs an error line).
        std::vector<std::string> errors;
        auto script = engine::input::InputScript::Parse(R"({"events": [
            {"t": 9.0, "tap": "Canvas/Play"},
            {"t": 10.5, "tap": "Big(Clone)/Root/Layer/Panel/Close"},
            {"t": 12.0, "tap": "Canvas/Levels/Level0"},
            {"t": 15.5, "tap": "TestAd/Close"},
            {"t": 15.6, "tap": "Big(Clone)/Root/Layer/Panel/Close"},
            {"t": 81.5, "tap": "TestAd/Close"},
            {"t": 81.6, "tap": "Big(Clone)/Root/Layer/Panel/Close"},
            {"t": 82.5, "tap": "Canvas/MissionComplete/Panel/Next"}]})",
                                                        "bench", errors);
        if (!runtime.Ok() || !script || !runtime->Start({})) {
            state.SkipWithError("the game does not start");
            return;
        }
        runtime->SetInputScript(std::move(*script));
        engine::io::LogCapture log;
        std::vector<double> frames;
        long missionEnd = -1, adClosed = -1;
        for (long frame = 0; static_cast<double>(frame) * k_FrameTime < k_RunSeconds; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            runtime->Frame(k_FrameTime);
            frames.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (missionEnd < 0 && log.Contains("Level0 Activity Completed") &&
                static_cast<double>(frame) * k_FrameTime > 20.0)
                missionEnd = frame;
            else if (missionEnd >= 0 && adClosed < 0 && static_cast<double>(frame) * k_FrameTime >= 81.7)
                adClosed = frame;
            log.Clear();
        }
        if (missionEnd < 0) {
            state.SkipWithError("the mission never ended");
            return;
        }
        const long from = std::max(0L, missionEnd - 60);
        // Up to the Next tap, whose scene load is the level's, not the ad's.
        const long to =
            std::min<long>(static_cast<long>(frames.size()), (adClosed < 0 ? missionEnd : adClosed) + 45);
        std::vector<double> sorted;
        for (long i = from; i < to; ++i) {
            const double ms = frames[static_cast<size_t>(i)];
            if (ms > window) {
                window = ms;
                at = static_cast<double>(i - missionEnd);
            }
            sorted.push_back(ms);
        }
        for (const double ms : frames)
            whole = std::max(whole, ms);
        std::sort(sorted.begin(), sorted.end());
        median = sorted[sorted.size() / 2];
    }
    state.counters["median_mission_end_ms"] = median;
    state.counters["longest_frame_after_end"] = at; // frames after the one that ended the mission
    state.counters["longest_mission_end_ms"] = window;
    state.counters["longest_run_ms"] = whole;
}

} // namespace

BENCHMARK_CAPTURE(BM_MissionEndAds, fill, "fill")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MissionEndAds, nofill, "nofill")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MissionEndAds, error, "error")->Iterations(1)->Unit(benchmark::kMillisecond);

namespace {

/// Times one full-screen request after another on the game over `config`, with the start-up
/// scene's ad layer (and the in-house panel when `panel`) made and three frames in. `after` runs
/// untimed after each request, puts the screen back and says whether the request showed what the
/// benchmark is after; the counter `shownCounter` is the share of requests that did.
void TimeRequests(benchmark::State& state, engine::RuntimeConfig config, bool panel, const char* shownCounter,
                  const std::function<bool(test::GameRuntime&, const engine::io::LogCapture&)>& after) {
    test::GameRuntime runtime(VELMORA_CONTENT_DIR, std::move(config));
    engine::Resources::Current().Instantiate("Ads");
    if (panel)
        engine::Resources::Current().Instantiate("Big");
    runtime.Step(3, k_FrameTime);
    engine::io::LogCapture quiet;
    double shown = 0;
    for (auto _ : state) {
        game::AddsCalling::Show_Ads();
        state.PauseTiming();
        shown += after(runtime, quiet) ? 1 : 0;
        quiet.Clear();
        state.ResumeTiming();
    }
    state.counters[shownCounter] = shown / static_cast<double>(state.iterations());
}

/// One full-screen request that asks every source and ends at the in-house panel: the whole
/// waterfall with nothing ready, over doubles of every network.
void BM_WaterfallToInHousePanel(benchmark::State& state) {
    engine::RuntimeConfig config = WithSettings({{"ads.fill", "nofill"}, {"ads.delay", "0"}});
    config.prefs = {{"POP", 1}};
    TimeRequests(state, std::move(config), true, "panel_shown_share",
                 [](test::GameRuntime&, const engine::io::LogCapture& log) {
                     if (engine::GameObject* shown =
                             engine::World::Current().Find("Big(Clone)/Root/Layer/Panel"))
                         shown->SetActive(false);
                     return log.Contains("Ad shown: in-house panel");
                 });
}

} // namespace

BENCHMARK(BM_WaterfallToInHousePanel)->Unit(benchmark::kMicrosecond);

namespace {

/// One request that shows the Audience Network test interstitial: the waterfall's first stage,
/// the creative built over the screen, game time paused, the next load started.
void BM_ShowTestInterstitial(benchmark::State& state) {
    TimeRequests(state, WithSettings({{"ads.delay", "0"}, {"ads.closeDelay", "0"}}), false, "shown_share",
                 [](test::GameRuntime& runtime, const engine::io::LogCapture& log) {
                     const bool shown = log.Contains("Ad shown: Audience Network interstitial");
                     for (int i = 0; i < 3; ++i) {
                         runtime.Step(1, k_FrameTime);
                         if (engine::GameObject* close = engine::World::Current().Find("TestAd/Close"))
                             runtime->GetUi().Click(*close->GetComponent<engine::ui::Button>());
                     }
                     runtime.Step(1, k_FrameTime);
                     return shown;
                 });
}

} // namespace

BENCHMARK(BM_ShowTestInterstitial)->Unit(benchmark::kMicrosecond);
