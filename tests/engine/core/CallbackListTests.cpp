#include "Probes.h"
#include "TestRuntime.h"
#include "engine/events/CallbackList.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
}

// Counts heap allocations of the whole test binary so a steady-state call can be shown to make none.
// The whole family is replaced (plain, array, nothrow, sized) so whatever form allocates, the matching
// form frees: the library pairs its nothrow new with a plain delete.
namespace {
void* Allocate(std::size_t size) noexcept {
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
void* AllocateOrThrow(std::size_t size) {
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
} // namespace
void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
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
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

using List = engine::CallbackList<>;

class Sub : public engine::Behaviour {
public:
    std::vector<std::string>* out = nullptr;
    std::string name;
    List* list = nullptr;
    std::function<void()> onTick;
    // out must be set first, which Make does. The name is recorded before onTick runs, so changes
    // made by the hook come after this entry.
    void Tick() {
        out->push_back(name);
        if (onTick)
            onTick();
    }
    void Other() { out->push_back(name + "!"); }
};

class CallbackLists : public ::testing::Test {
protected:
    Sub* Make(const std::string& name) {
        auto* s = rt.World().CreateGameObject(name).AddComponent<Sub>();
        s->out = &calls;
        s->name = name;
        s->list = &list;
        return s;
    }
    test::TestRuntime rt{VELMORA_TEST_CONTENT};
    List list;
    std::vector<std::string> calls;
};

} // namespace

TEST_F(CallbackLists, AddAppendsAndRemoveTakesTheLastEqualPair) {
    Sub* a = Make("a");
    Sub* b = Make("b");
    list.Invoke(); // empty: nothing happens
    list.Add<&Sub::Tick>(a);
    list.Add<&Sub::Tick>(b);
    list.Add<&Sub::Tick>(a);
    list.Add<&Sub::Other>(a);
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a", "a!"}));
    calls.clear();
    list.Remove<&Sub::Tick>(a);             // the last (a, Tick), not the first
    list.Remove<&Sub::Tick>(Make("never")); // never added: unchanged
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a!"}));
    list.Remove<&Sub::Tick>(a);
    list.Remove<&Sub::Tick>(b);
    list.Remove<&Sub::Other>(a);
    EXPECT_TRUE(list.Empty());
}

TEST_F(CallbackLists, CallWorksOnTheListAsItStoodWhenItBegan) {
    Sub* a = Make("a");
    Sub* b = Make("b");
    Sub* c = Make("c");
    Sub* late = Make("late");
    // a removes b (not yet reached: still called) and adds late (first called next time).
    a->onTick = [&] {
        list.Remove<&Sub::Tick>(b);
        list.Add<&Sub::Tick>(late);
    };
    list.Add<&Sub::Tick>(a);
    list.Add<&Sub::Tick>(b);
    list.Add<&Sub::Tick>(c);
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));
    calls.clear();
    a->onTick = nullptr;
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c", "late"}));
}

TEST_F(CallbackLists, DestroyedTargetsAreSkipped) {
    Sub* a = Make("a");
    Sub* b = Make("b");
    list.Add<&Sub::Tick>(a);
    list.Add<&Sub::Tick>(b);
    // Remove is not called for a; the list has to notice by itself that the target is gone.
    engine::DestroyImmediate(a->GetGameObject());
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
}

TEST_F(CallbackLists, SteadyStateCallAllocatesNothing) {
    std::vector<Sub*> subs;
    for (int i = 0; i < 100; ++i) {
        subs.push_back(Make("s"));
        list.Add<&Sub::Tick>(subs.back());
    }
    // Each Invoke records 100 names. Reserving room keeps calls from growing during the count, and
    // clear() keeps the capacity.
    calls.reserve(1000);
    // One uncounted call lets the list do any set-up work it needs on first use.
    list.Invoke();
    calls.clear();
    const long before = g_allocations.load();
    for (int i = 0; i < 5; ++i) {
        list.Invoke();
        calls.clear();
    }
    // The counter covers every thread, so an allocation elsewhere in the process during the loop
    // would also show up here.
    EXPECT_EQ(g_allocations.load() - before, 0);
}

TEST_F(CallbackLists, PairsAddedDuringACallAreListedRemovableAndSeenByANestedCall) {
    Sub* a = Make("a");
    Sub* b = Make("b");
    Sub* nested = Make("nested");
    Sub* gone = Make("gone");
    int round = 0;
    // During a's first call: b is added twice, gone is added and removed again, the last b goes
    // again; then a nested call sees the list as it stands at that moment.
    a->onTick = [&] {
        if (round++ > 0)
            return;
        list.Add<&Sub::Tick>(b);
        list.Add<&Sub::Tick>(gone);
        list.Add<&Sub::Tick>(b);
        EXPECT_TRUE(list.Contains<&Sub::Tick>(gone));
        list.Remove<&Sub::Tick>(gone);
        EXPECT_FALSE(list.Contains<&Sub::Tick>(gone));
        list.Remove<&Sub::Tick>(b); // the last (b, Tick): the second one added just now
        EXPECT_EQ(list.Size(), 2u);
        list.Add<&Sub::Tick>(nested);
        list.Invoke();
    };
    list.Add<&Sub::Tick>(a);
    list.Invoke();
    // The outer call reaches only a; the nested one a, b and nested.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a", "b", "nested"}));
    calls.clear();
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "nested"}));
}
