#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Clock;
class Scheduler;
struct OperationInfo;

/// Names one started timed sequence. Stale handles are harmless.
struct SequenceHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    /// True while the sequence has not finished and has not been stopped.
    bool Running() const;
};

/// What a suspended sequence waits for.
struct Wait {
    enum class Kind { NextFrame, Seconds, RealSeconds, Until, Sequence };
    Kind kind = Kind::NextFrame;
    double until = 0.0;
    int64_t frame = 0;
    std::function<bool()> predicate;
    uint64_t awaited = 0;
};

/// A timed sequence: a coroutine owned by a component. Starting one runs it at once up to its
/// first wait. It is stopped when its owner's object is deactivated or its owner destroyed, not
/// when the owner is merely disabled.
class Sequence {
public:
    struct promise_type {
        Wait wait;
        uint64_t id = 0;
        Ref<Component> owner;

        /// Frames come from per-size free lists that keep what finished sequences gave back, so a
        /// sequence started in a steady frame reuses memory instead of allocating.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        /// `co_await OtherRoutine()` starts it under the same owner and waits for its end.
        struct Nested {
            SequenceHandle handle;
            bool await_ready() const { return !handle.Running(); }
            void await_suspend(std::coroutine_handle<promise_type> h) const;
            void await_resume() const {}
        };
        Nested await_transform(Sequence&& nested);
        template <class Awaitable> Awaitable&& await_transform(Awaitable&& a) {
            return std::forward<Awaitable>(a);
        }
    };

    Sequence(Sequence&& other) noexcept : m_handle(other.m_handle) { other.m_handle = {}; }
    Sequence& operator=(Sequence&&) = delete;
    ~Sequence() {
        if (m_handle)
            m_handle.destroy();
    }

private:
    friend class Scheduler;
    explicit Sequence(std::coroutine_handle<promise_type> h) : m_handle(h) {}
    std::coroutine_handle<promise_type> Release() {
        auto h = m_handle;
        m_handle = {};
        return h;
    }
    std::coroutine_handle<promise_type> m_handle;
};

/// Waits that many seconds of scaled time; 0 resumes next frame; time scale 0 holds it.
///
/// Both `Seconds(t)` and `Seconds{t}` are written; the constructor lets compilers without
/// parenthesised aggregate initialisation (clang 14) read the first.
struct Seconds {
    explicit Seconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h) const;
    void await_resume() const {}
};
/// Waits that many seconds of unscaled time.
struct RealSeconds {
    explicit RealSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h) const;
    void await_resume() const {}
};
/// Resumes in the next frame's resume step.
struct NextFrame {
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h) const;
    void await_resume() const {}
};
/// Resumes in the first later frame in which the predicate holds.
///
/// The awaiter itself owns nothing: g++ 12 destroys the temporaries of a `co_await` expression a
/// second time when the sequence is stopped while suspended there, so a temporary that owns
/// memory (a std::function, a lambda capturing a shared_ptr or a string) would be freed twice.
/// The predicate therefore moves straight into the waiting sequence, and an inline lambda may
/// capture only trivially destructible values (pointers, references, numbers); a predicate that
/// owns something is named as a local first and passed by name.
class Until {
public:
    template <class F>
    requires std::is_invocable_r_v<bool, F&>
    Until(F&& predicate) { // NOLINT(google-explicit-constructor): reads as `co_await Until(...)`
        static_assert(
            std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
            "a predicate written inline in co_await must capture only trivially destructible values; "
            "name it as a local first");
        Stash(std::function<bool()>(std::forward<F>(predicate)));
    }
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h) const;
    void await_resume() const {}

private:
    static void Stash(std::function<bool()> predicate);
};
/// Waits for another started sequence to finish (at once if it already has).
struct Await {
    SequenceHandle handle;
    bool await_ready() const { return !handle.Running(); }
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h) const;
    void await_resume() const {}
};

/// Runs the timed sequences and the calls scheduled by operation name. Main thread only.
class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    static Scheduler& Current();

    SequenceHandle Start(Component& owner, Sequence sequence);
    void Stop(SequenceHandle handle);
    void StopAll(const Component& owner);
    /// Stops the sequences of every component of `go` (its object went inactive).
    void StopAllOn(const GameObject& go);
    bool IsRunning(SequenceHandle handle) const;
    size_t RunningCount(const Component& owner) const;

    /// Calls the owner's bindable operation `operation` (no argument) after `delay` scaled
    /// seconds. False (and nothing scheduled) when the owner's type has no such operation.
    bool Schedule(Component& owner, std::string_view operation, float delay);
    void CancelScheduled(const Component& owner, std::string_view operation = {});
    bool IsScheduled(const Component& owner, std::string_view operation = {}) const;

    /// The resume step of the frame: wakes every sequence whose wait is over and makes due calls.
    void Resume(const Clock& clock);
    /// Owner destroyed: its sequences and scheduled calls go.
    void Forget(const Component& owner);

private:
    friend struct Sequence::promise_type;
    struct Record {
        uint64_t id;
        Ref<Component> owner;
        std::coroutine_handle<Sequence::promise_type> handle;
        bool executing = false;
        bool stopRequested = false;
    };
    struct Call {
        Ref<Component> owner;
        const OperationInfo* operation;
        std::string name;
        double at;
        int64_t frame;
    };
    Record* FindRecord(uint64_t id) const;
    void Run(Record& record);
    void Kill(Record& record);
    bool Ready(const Wait& wait, const Clock& clock) const;

    Scheduler* m_previous = nullptr;
    uint64_t m_nextId = 1;
    int m_resumeDepth = 0;
    std::vector<std::unique_ptr<Record>> m_records;
    std::vector<std::unique_ptr<Record>> m_spareRecords; // finished records kept for reuse
    std::vector<Call> m_calls;
};

/// Shorthands for game code over Scheduler::Current().
inline SequenceHandle StartSequence(Component* owner, Sequence sequence) {
    return Scheduler::Current().Start(*owner, std::move(sequence));
}
inline void StopSequence(SequenceHandle handle) {
    Scheduler::Current().Stop(handle);
}
inline void StopAllSequences(Component* owner) {
    Scheduler::Current().StopAll(*owner);
}
inline bool Schedule(Component* owner, std::string_view operation, float delay) {
    return Scheduler::Current().Schedule(*owner, operation, delay);
}
inline void CancelScheduled(Component* owner, std::string_view operation = {}) {
    Scheduler::Current().CancelScheduled(*owner, operation);
}

} // namespace engine
