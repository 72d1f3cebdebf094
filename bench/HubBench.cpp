// The hub's per-frame list against a plain loop of virtual calls over the same objects, and the
// cost of joining and leaving the list. Run: build/bench/velmora_bench --benchmark_filter=Hub
#include "TestRuntime.h"
#include "game/core/UpdateOptimizer.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

/// Baseline: what each subscriber would do if the engine called it directly. It has external
/// linkage and its implementations are not final, so the compiler cannot see every override and
/// must make a real virtual call; inside an anonymous namespace it proves the one override and
/// inlines it, and the "virtual" loop becomes a plain increment.
namespace hub_bench {
class Ticking {
public:
    virtual ~Ticking() = default;
    virtual void Tick() = 0;
};
} // namespace hub_bench

namespace {

using hub_bench::Ticking;

class Subscriber : public engine::Behaviour, public game::IUpdateOptimizer<Subscriber>, public Ticking {
public:
    int ticks = 0;
    void TickUpdate() { benchmark::DoNotOptimize(++ticks); }
    void Tick() override { benchmark::DoNotOptimize(++ticks); }
};

/// The hub and `count` subscribers, made by code on a runtime with no content.
struct Fixture {
    explicit Fixture(int count) {
        hub = runtime.World().CreateGameObject("GameManager").AddComponent<game::GameManager>();
        for (int i = 0; i < count; ++i)
            subscribers.push_back(runtime.World().CreateGameObject("S").AddComponent<Subscriber>());
    }
    test::TempFolder content;
    test::TestRuntime runtime{content.Path()};
    game::GameManager* hub = nullptr;
    std::vector<Subscriber*> subscribers;
};

void BM_HubTickList(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    for (Subscriber* s : f.subscribers)
        s->AddUpdate();
    for (auto _ : state)
        f.hub->m_TickUpdate.Invoke();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainVirtualLoop(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    std::vector<Ticking*> objects(f.subscribers.begin(), f.subscribers.end());
    for (auto _ : state)
        for (Ticking* t : objects)
            t->Tick();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HubSubscribeUnsubscribe(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    for (Subscriber* s : f.subscribers)
        s->AddUpdate();
    // Join and leave at the end of a full list: the pattern of a component enabled and disabled.
    Subscriber* extra = f.runtime.World().CreateGameObject("X").AddComponent<Subscriber>();
    for (auto _ : state) {
        extra->AddUpdate();
        extra->RemoveUpdate();
    }
}

} // namespace

BENCHMARK(BM_HubTickList)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PlainVirtualLoop)->Arg(1000)->Arg(10000);
BENCHMARK(BM_HubSubscribeUnsubscribe)->Arg(10000);
BENCHMARK_MAIN();
