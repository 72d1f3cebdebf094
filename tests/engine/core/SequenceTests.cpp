/*
 * Runs coroutines owned by a component and checks in which frame each part runs and what ends
 * them. StartSequence runs the body up to its first wait, and rt.Step() then advances frames, so
 * expectations are worked out from frame counts and step lengths. SetUp uses up frame 1, which is
 * why the first recorded step can be "a@1". Stopping a sequence, deactivating its object or
 * destroying the component ends pending work, which shows in counters that stay put or references
 * that are released.
 */
#include "Probes.h"
#include "TestRuntime.h"
#include "engine/time/Sequence.h"

#include <gtest/gtest.h>
#include <memory>

using engine::Await;
using engine::NextFrame;
using engine::RealSeconds;
using engine::Seconds;
using engine::Sequence;
using engine::Until;

namespace {

/// Owner of the sequences under test; records its steps with the frame they ran in.
class Runner : public engine::Behaviour {
public:
    std::vector<std::string> steps;
    int ticks = 0;

    // Schedule looks an operation up by its name, so Tick has to be bound here.
    static void Bind(engine::TypeBuilder<Runner>& t) { t.Operation("Tick", &Runner::Tick); }
    void Tick() { ++ticks; }

    void Mark(const std::string& what) {
        steps.push_back(what + "@" + std::to_string(engine::Time::FrameCount()));
    }
    Sequence WaitScaled(float s) {
        Mark("start");
        co_await Seconds(s);
        Mark("end");
    }
    Sequence WaitReal(float s) {
        co_await RealSeconds(s);
        Mark("real");
    }
    Sequence Frames() {
        Mark("a");
        co_await NextFrame();
        Mark("b");
        co_await NextFrame();
        Mark("c");
    }
    // The flag is taken by value: the coroutine keeps one copy and the predicate another, so the
    // use count shows whether both are gone.
    Sequence WaitShared(std::shared_ptr<bool> flag) {
        const auto set = [flag] { return *flag; };
        co_await Until(set);
        Mark("shared");
    }
    // Only the pointer is kept, so the bool must outlive the wait.
    Sequence WaitFlag(const bool* flag) {
        co_await Until([flag] { return *flag; });
        Mark("flag");
    }
    // Frames starts in the same frame, and Outer goes on in the frame where Frames ends: started
    // in frame 5 they record a@5, b@6, c@7 and after@7.
    Sequence Outer() {
        Mark("outer");
        co_await Frames();
        Mark("after");
    }
    Sequence Forever(int* counter) {
        for (;;) {
            // Counting before the wait makes the start itself count as 1, and each later frame
            // adds one.
            ++*counter;
            co_await NextFrame();
        }
    }
};

class Sequences : public ::testing::Test {
protected:
    void SetUp() override {
        test::RegisterProbes();
        engine::RegisterType<Runner, engine::Behaviour>("SequenceRunner");
        runner = rt.World().CreateGameObject("R").AddComponent<Runner>();
        rt.Step(); // frame 1
    }
    test::TestRuntime rt{VELMORA_TEST_CONTENT};
    Runner* runner = nullptr;
};

} // namespace

TEST_F(Sequences, StartRunsAtOnceUpToTheFirstWait) {
    engine::StartSequence(runner, runner->Frames());
    EXPECT_EQ(runner->steps, (std::vector<std::string>{"a@1"}));
    rt.Step(3);
    EXPECT_EQ(runner->steps, (std::vector<std::string>{"a@1", "b@2", "c@3"}));
}

TEST_F(Sequences, ScaledWaitsFollowTimeScaleAndZeroResumesNextFrame) {
    struct Case {
        float wait;
        float scale;
        int framesToEnd; // frames of 0.1 s after the start frame; -1 = never within 30
    } cases[] = {{0.0f, 1.0f, 1}, {0.5f, 1.0f, 5}, {0.5f, 0.5f, 10}, {0.5f, 0.0f, -1}};
    // Each frame adds 0.1 s times the scale: 0.5 s at scale 0.5 takes 10 frames. At scale 0 no
    // time passes, so the loop gives up after 30.
    for (const Case& c : cases) {
        runner->steps.clear();
        rt->GetClock().SetTimeScale(c.scale);
        engine::StartSequence(runner, runner->WaitScaled(c.wait));
        int frames = 0;
        // WaitScaled records two steps, so a second entry means the wait is over.
        while (runner->steps.size() < 2 && frames < 30) {
            rt.Step(1, 0.1f);
            ++frames;
        }
        EXPECT_EQ(runner->steps.size() < 2 ? -1 : frames, c.framesToEnd)
            << "wait " << c.wait << " scale " << c.scale;
        engine::StopAllSequences(runner);
    }
}

TEST_F(Sequences, RealTimeWaitIgnoresTimeScale) {
    rt->GetClock().SetTimeScale(0.0f);
    engine::StartSequence(runner, runner->WaitReal(0.3f));
    // The checks at 0.2 s and 0.4 s lie on either side of the 0.3 s wait, so rounding in the
    // summed steps does not matter.
    rt.Step(2, 0.1f);
    EXPECT_TRUE(runner->steps.empty());
    rt.Step(2, 0.1f);
    EXPECT_EQ(runner->steps.size(), 1u);
}

TEST_F(Sequences, AWaitThatOwnsItsPredicateReleasesItOnceWhenStopped) {
    auto flag = std::make_shared<bool>(false);
    engine::StartSequence(runner, runner->WaitShared(flag));
    rt.Step(2);
    EXPECT_GT(flag.use_count(), 1); // held by the waiting sequence
    runner->GetGameObject().SetActive(false);
    // No step lies between the deactivation and this check, so the coroutine and its copies must
    // be destroyed at once.
    EXPECT_EQ(flag.use_count(), 1);

    runner->GetGameObject().SetActive(true);
    engine::StartSequence(runner, runner->WaitShared(flag));
    *flag = true;
    rt.Step(2);
    // The predicate holds in the first of the two steps, one frame before the current count.
    EXPECT_EQ(runner->steps.back(), "shared@" + std::to_string(engine::Time::FrameCount() - 1));
    EXPECT_EQ(flag.use_count(), 1);
}

TEST_F(Sequences, UntilWaitsForThePredicateAndAwaitingWaitsForTheOther) {
    bool flag = false;
    engine::StartSequence(runner, runner->WaitFlag(&flag));
    rt.Step(3);
    EXPECT_TRUE(runner->steps.empty());
    flag = true;
    rt.Step();
    EXPECT_EQ(runner->steps, (std::vector<std::string>{"flag@5"}));

    runner->steps.clear();
    engine::StartSequence(runner, runner->Outer());
    rt.Step(3);
    EXPECT_EQ(runner->steps, (std::vector<std::string>{"outer@5", "a@5", "b@6", "c@7", "after@7"}));

    runner->steps.clear();
    auto inner = engine::StartSequence(runner, runner->WaitScaled(0.2f));
    struct Waiter : engine::Behaviour {
        bool done = false;
        Sequence Wait(engine::SequenceHandle h) {
            co_await Await{h};
            done = true;
        }
    };
    auto* waiter = rt.World().CreateGameObject("W").AddComponent<Waiter>();
    engine::StartSequence(waiter, waiter->Wait(inner));
    // 11 steps of 0.01 s reach 0.11 s of the 0.2 s wait; 22 steps reach 0.22 s and are past it.
    rt.Step(11, 0.01f);
    EXPECT_FALSE(waiter->done);
    rt.Step(11, 0.01f);
    EXPECT_TRUE(waiter->done);
}

TEST_F(Sequences, DeactivatingTheObjectStopsThemDisablingTheComponentDoesNot) {
    int counter = 0;
    engine::StartSequence(runner, runner->Forever(&counter));
    runner->SetEnabled(false);
    rt.Step(3);
    // One run at the start and three frames make 4.
    EXPECT_EQ(counter, 4) << "a disabled component's sequences keep running";
    runner->SetEnabled(true);
    runner->GetGameObject().SetActive(false);
    rt.Step(3);
    EXPECT_EQ(counter, 4);
    runner->GetGameObject().SetActive(true);
    rt.Step(3);
    EXPECT_EQ(counter, 4) << "reactivation does not revive a stopped sequence";
    engine::StartSequence(runner, runner->Forever(&counter));
    EXPECT_EQ(counter, 5) << "a new one starts fresh";
}

TEST_F(Sequences, StopOneOrAll) {
    int a = 0, b = 0;
    auto ha = engine::StartSequence(runner, runner->Forever(&a));
    engine::StartSequence(runner, runner->Forever(&b));
    engine::StopSequence(ha);
    EXPECT_FALSE(ha.Running());
    // b ran at its start and runs in these two frames, giving 3, while a stays at its first run.
    rt.Step(2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    engine::StopAllSequences(runner);
    rt.Step(2);
    EXPECT_EQ(b, 3);
}

TEST_F(Sequences, CallsScheduledByNameRunOnceAndDieWithTheirComponent) {
    EXPECT_TRUE(engine::Schedule(runner, "Tick", 0.5f));
    // 0.4 s is short of the 0.5 s delay and 0.6 s is past it; ten more frames show that the call
    // does not repeat.
    rt.Step(4, 0.1f);
    EXPECT_EQ(runner->ticks, 0);
    rt.Step(2, 0.1f);
    EXPECT_EQ(runner->ticks, 1);
    rt.Step(10, 0.1f);
    EXPECT_EQ(runner->ticks, 1);

    engine::io::LogCapture log;
    EXPECT_FALSE(engine::Schedule(runner, "NoSuchOperation", 0.1f));
    EXPECT_EQ(log.Count(engine::io::LogLevel::Error), 1u);

    engine::Schedule(runner, "Tick", 0.1f);
    // The Ref turns false once the component is gone, while the raw runner pointer must not be
    // used after that.
    engine::Ref<Runner> ref(runner);
    engine::DestroyImmediate(*runner);
    rt.Step(5, 0.1f); // must not call into the destroyed component
    EXPECT_FALSE(ref);
}

TEST_F(Sequences, SequenceThatDeactivatesItsOwnObjectEndsCleanly) {
    struct SelfStopper : engine::Behaviour {
        int after = 0;
        Sequence Run() {
            co_await NextFrame();
            GetGameObject().SetActive(false);
            ++after; // still runs: the frame is only destroyed once it suspends
            co_await NextFrame();
            ++after;
        }
    };
    auto* s = rt.World().CreateGameObject("S").AddComponent<SelfStopper>();
    engine::StartSequence(s, s->Run());
    rt.Step(3);
    // The object is deactivated, not destroyed, so s can still be read; the second increment is
    // never reached.
    EXPECT_EQ(s->after, 1);
}
