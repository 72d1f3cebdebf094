// The hub's per-frame list against a plain loop of virtual calls over the same objects, and the
// cost of joining and leaving the list. Run pinned to two cores, alone if the machine allows:
//   taskset -c 2,3 build/bench/velmora_bench --benchmark_filter='Hub|Plain'
// BM_HubAgainstPlainLoop is the figure to read: it times the two loops in alternation on the same
// objects and reports the ratio of their best rounds, so load that comes and goes shifts both.
#include "TestRuntime.h"
#include "game/core/UpdateOptimizer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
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

/// Rounds of `k_Calls` hub calls and `k_Calls` plain loops, in alternating order; each kind's
/// time per call is its best round (the one least disturbed). Counters: hub_ns and plain_ns per
/// subscriber, ratio (best hub / best plain) and the spread of the round-by-round ratios.
void BM_HubAgainstPlainLoop(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr int k_Calls = 4;
    const auto count = static_cast<int>(state.range(0));
    Fixture f(count);
    for (Subscriber* s : f.subscribers)
        s->AddUpdate();
    std::vector<Ticking*> objects(f.subscribers.begin(), f.subscribers.end());
    const auto hubRound = [&] {
        const auto t0 = Clock::now();
        for (int i = 0; i < k_Calls; ++i)
            f.hub->m_TickUpdate.Invoke();
        return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    };
    const auto plainRound = [&] {
        const auto t0 = Clock::now();
        for (int i = 0; i < k_Calls; ++i)
            for (Ticking* t : objects)
                t->Tick();
        return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    };
    double bestHub = 1e300, bestPlain = 1e300, lowRatio = 1e300, highRatio = 0.0;
    bool hubFirst = true;
    for (auto _ : state) {
        double hub = 0.0, plain = 0.0;
        if (hubFirst) {
            hub = hubRound();
            plain = plainRound();
        } else {
            plain = plainRound();
            hub = hubRound();
        }
        hubFirst = !hubFirst;
        bestHub = std::min(bestHub, hub);
        bestPlain = std::min(bestPlain, plain);
        lowRatio = std::min(lowRatio, hub / plain);
        highRatio = std::max(highRatio, hub / plain);
    }
    // Every subscriber was ticked once per call of each kind: the loops did the work they time.
    const int64_t expected = state.iterations() * k_Calls * 2;
    for (const Subscriber* s : f.subscribers)
        if (s->ticks != expected) {
            state.SkipWithError("a subscriber missed ticks");
            return;
        }
    const double perSubscriber = 1.0 / (static_cast<double>(k_Calls) * count);
    state.counters["hub_ns"] = bestHub * perSubscriber;
    state.counters["plain_ns"] = bestPlain * perSubscriber;
    state.counters["ratio"] = bestHub / bestPlain;
    state.counters["round_ratio_min"] = lowRatio;
    state.counters["round_ratio_max"] = highRatio;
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
BENCHMARK(BM_HubAgainstPlainLoop)->Arg(10000)->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HubSubscribeUnsubscribe)->Arg(10000);
BENCHMARK_MAIN();
