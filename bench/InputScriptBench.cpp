// Reading an input script of N events: the time per event should stay flat as N grows.
// Run: build/bench/velmora_bench --benchmark_filter=InputScript
#include "engine/input/InputScript.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

std::string Script(int events) {
    std::string text = "{\"events\": [";
    for (int i = 0; i < events; ++i) {
        text += i == 0 ? "" : ",";
        text += "{\"t\": " + std::to_string(i * 0.01) +
                ", \"key\": \"Space\", \"down\": " + (i % 2 == 0 ? "true" : "false") + "}";
    }
    return text + "]}";
}

void BM_InputScriptParse(benchmark::State& state) {
    const std::string text = Script(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> errors;
        auto script = engine::input::InputScript::Parse(text, "bench.json", errors);
        benchmark::DoNotOptimize(script);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InputScriptParse)->Arg(40000)->Arg(80000)->Arg(160000)->Unit(benchmark::kMillisecond);

} // namespace
