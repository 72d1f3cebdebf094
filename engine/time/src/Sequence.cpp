/*
 * Runs coroutines as timed sequences, and named operations after a delay. When a sequence
 * suspends, its awaiter writes a Wait into the promise; Scheduler::Resume tests that Wait once a
 * frame and hands ready sequences to Run, which also finishes them and wakes whoever awaits them.
 * Time and frame numbers come from the current Clock, which must have begun a new frame before
 * Resume, or no timed wait ends. Coroutine memory is recycled through per-thread lists, and
 * finished records through m_spareRecords.
 */
#include "engine/time/Sequence.h"

#include "engine/core/Assert.h"
#include "engine/core/GameObject.h"
#include "engine/io/Log.h"
#include "engine/reflect/TypeInfo.h"
#include "engine/time/Clock.h"

#include <algorithm>

namespace engine {

namespace {
Scheduler* g_scheduler = nullptr;

// Overwrites every field, so nothing of the previous wait survives. The frame number is kept so
// that Ready can refuse to resume a timed wait in the frame it began.
void SetWait(std::coroutine_handle<Sequence::promise_type> h, Wait::Kind kind, double until = 0.0) {
    Wait& w = h.promise().wait;
    w.kind = kind;
    w.until = until;
    w.frame = Clock::Current().FrameCount();
    w.predicate = nullptr;
    w.awaited = 0;
}
} // namespace

namespace {
// Frames are handed out in 64-byte classes up to 4 KiB; a larger frame goes to the heap. Each
// class keeps the frames given back to it, so the memory only ever grows to the most sequences
// of that size alive at once. Per thread: a frame is made and freed on the thread that runs it.
constexpr std::size_t k_FrameGrain = 64;
constexpr std::size_t k_FrameClasses = 64;

struct FrameStore {
    std::vector<void*> free[k_FrameClasses];
    ~FrameStore() {
        for (auto& list : free)
            for (void* p : list)
                ::operator delete(p);
    }
};
thread_local FrameStore t_frames;

// Rounds up to a zero-based class: 1 to 64 bytes give 0, 65 gives 1, 4096 gives 63, and 4097 gives
// 64, which is past the last list.
std::size_t FrameClass(std::size_t size) {
    return (size + k_FrameGrain - 1) / k_FrameGrain - 1;
}
} // namespace

void* Sequence::promise_type::operator new(std::size_t size) {
    const std::size_t c = FrameClass(size);
    if (c >= k_FrameClasses)
        return ::operator new(size);
    std::vector<void*>& list = t_frames.free[c];
    // A new block has the full size of its class, not just the requested size, so any later frame
    // of that class fits in it.
    if (list.empty())
        return ::operator new((c + 1) * k_FrameGrain);
    void* frame = list.back();
    list.pop_back();
    return frame;
}

void Sequence::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    // The size must lead to the same class as in operator new, or a block could land in a list
    // whose frames are larger than it.
    const std::size_t c = FrameClass(size);
    if (c >= k_FrameClasses) {
        ::operator delete(frame);
        return;
    }
    try {
        t_frames.free[c].push_back(frame);
    } catch (...) {
        ::operator delete(frame); // no room to keep it: give it back
    }
}

bool SequenceHandle::Running() const {
    return id != 0 && Scheduler::Current().IsRunning(*this);
}

// Logs and returns, so the coroutine goes on to its final suspend and Run ends it like a normal
// finish, waking its waiters too.
void Sequence::promise_type::unhandled_exception() {
    io::LogError("A timed sequence of '" + (owner ? owner->GetName() : std::string("?")) +
                 "' stopped on an exception");
}

Sequence::promise_type::Nested Sequence::promise_type::await_transform(Sequence&& nested) {
    Component* ownerComponent = owner.Get();
    VEL_ASSERT(ownerComponent, "a running sequence always has its owner");
    // Start runs the nested sequence up to its first wait right here. If it finishes in that time,
    // await_ready is true and the outer sequence goes on without suspending.
    return Nested{Scheduler::Current().Start(*ownerComponent, std::move(nested))};
}

void Sequence::promise_type::Nested::await_suspend(std::coroutine_handle<promise_type> h) const {
    SetWait(h, Wait::Kind::Sequence);
    h.promise().wait.awaited = handle.id;
}

void Seconds::await_suspend(std::coroutine_handle<Sequence::promise_type> h) const {
    // Fixes the end when the wait begins: at 10.0 s, Seconds(0.5) waits for scaled time 10.5.
    SetWait(h, Wait::Kind::Seconds, Clock::Current().Time() + seconds);
}

void RealSeconds::await_suspend(std::coroutine_handle<Sequence::promise_type> h) const {
    SetWait(h, Wait::Kind::RealSeconds, Clock::Current().UnscaledTime() + seconds);
}

void NextFrame::await_suspend(std::coroutine_handle<Sequence::promise_type> h) const {
    SetWait(h, Wait::Kind::NextFrame);
}

namespace {
// The predicate of the Until being awaited: built and awaited within one resume of one sequence,
// on the main thread, so one slot is enough.
std::function<bool()>& PendingPredicate() {
    static std::function<bool()> pending;
    return pending;
}
} // namespace

void Until::Stash(std::function<bool()> predicate) {
    PendingPredicate() = std::move(predicate);
}

void Until::await_suspend(std::coroutine_handle<Sequence::promise_type> h) const {
    SetWait(h, Wait::Kind::Until);
    // Takes the predicate into the promise and empties the slot, so the next Until starts clean
    // and captured values live no longer than the wait.
    h.promise().wait.predicate = std::move(PendingPredicate());
    PendingPredicate() = nullptr;
}

void Await::await_suspend(std::coroutine_handle<Sequence::promise_type> h) const {
    SetWait(h, Wait::Kind::Sequence);
    h.promise().wait.awaited = handle.id;
}

// --- Scheduler ---------------------------------------------------------------------------------

Scheduler::Scheduler() : m_previous(g_scheduler) {
    g_scheduler = this;
}

Scheduler::~Scheduler() {
    // Frames are destroyed while this scheduler is still current, so destructors of their locals
    // can still reach it.
    for (auto& r : m_records)
        if (r->handle)
            r->handle.destroy();
    if (g_scheduler == this)
        g_scheduler = m_previous;
}

Scheduler& Scheduler::Current() {
    VEL_ASSERT(g_scheduler, "no Scheduler exists: the runtime or a test fixture owns one");
    return *g_scheduler;
}

// A record without a handle has finished and counts as not found. Ids start at 1 and rise, so a
// default or stale handle does not match a newer sequence.
Scheduler::Record* Scheduler::FindRecord(uint64_t id) const {
    for (const auto& r : m_records)
        if (r->id == id)
            return r->handle ? r.get() : nullptr;
    return nullptr;
}

SequenceHandle Scheduler::Start(Component& owner, Sequence sequence) {
    auto handle = sequence.Release();
    if (!handle)
        return {};
    const uint64_t id = m_nextId++;
    // Id and owner must be set before Run, since the body may at once await a nested sequence,
    // which needs the owner.
    handle.promise().id = id;
    handle.promise().owner = Ref<Component>(&owner);
    std::unique_ptr<Record> record;
    if (m_spareRecords.empty()) {
        record = std::make_unique<Record>();
    } else {
        record = std::move(m_spareRecords.back());
        m_spareRecords.pop_back();
        *record = Record{};
    }
    record->id = id;
    record->owner = Ref<Component>(&owner);
    record->handle = handle;
    // Records live on the heap, so this reference holds when the body starts more sequences and
    // m_records grows.
    Record& r = *record;
    m_records.push_back(std::move(record));
    // Runs at once up to the first wait, in the frame of the call.
    Run(r);
    return SequenceHandle{id};
}

// Resumes a sequence once. It returns if the sequence merely suspended again; if it ended, or was
// stopped while running, its frame is destroyed and its waiters run.
void Scheduler::Run(Record& record) {
    record.executing = true;
    record.handle.resume();
    record.executing = false;
    if (!record.handle.done() && !record.stopRequested)
        return;
    const uint64_t finished = record.id;
    Kill(record);
    // Whoever awaits this sequence goes on in the same pass, as if the call had returned.
    for (size_t i = 0; i < m_records.size(); ++i) {
        Record& waiter = *m_records[i];
        if (waiter.handle && !waiter.executing && waiter.handle.promise().wait.kind == Wait::Kind::Sequence &&
            waiter.handle.promise().wait.awaited == finished && waiter.owner)
            Run(waiter);
    }
}

void Scheduler::Kill(Record& record) {
    if (!record.handle)
        return;
    if (record.executing) {
        // Destroying a running frame is undefined; it goes when it next suspends.
        record.stopRequested = true;
        return;
    }
    auto handle = record.handle;
    // Emptied before destroy, so a destructor in the frame that calls Stop finds the sequence
    // finished and does not destroy it twice. The record stays in m_records until Resume tidies
    // up.
    record.handle = {};
    handle.destroy();
}

void Scheduler::Stop(SequenceHandle handle) {
    if (Record* r = FindRecord(handle.id))
        Kill(*r);
}

void Scheduler::StopAll(const Component& owner) {
    const ObjectId id = owner.Id();
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i]->handle && m_records[i]->owner.Id() == id)
            Kill(*m_records[i]);
}

void Scheduler::StopAllOn(const GameObject& go) {
    for (size_t i = 0; i < m_records.size(); ++i) {
        Record& r = *m_records[i];
        if (!r.handle)
            continue;
        Component* owner = r.owner.Get();
        // Sequences whose owner no longer exists are stopped along the way, whatever object was
        // passed.
        if (!owner || &owner->GetGameObject() == &go)
            Kill(r);
    }
}

bool Scheduler::IsRunning(SequenceHandle handle) const {
    const Record* r = FindRecord(handle.id);
    // A sequence that stopped itself counts as ended at once, though its frame lives until it next
    // suspends.
    return r && !r->stopRequested;
}

size_t Scheduler::RunningCount(const Component& owner) const {
    size_t n = 0;
    for (const auto& r : m_records)
        if (r->handle && !r->stopRequested && r->owner.Id() == owner.Id())
            ++n;
    return n;
}

bool Scheduler::Schedule(Component& owner, std::string_view operation, float delay) {
    const TypeInfo* type = TypeRegistry::OfObject(owner);
    const OperationInfo* op = type ? type->FindOperation(operation, ArgKind::None) : nullptr;
    if (!op) {
        io::LogError("Cannot schedule '" + std::string(operation) + "' on '" + owner.GetName() +
                     "': its type has no such operation");
        return false;
    }
    const Clock& clock = Clock::Current();
    // The frame number holds even a delay of 0 back until a later frame.
    m_calls.push_back(
        Call{Ref<Component>(&owner), op, std::string(operation), clock.Time() + delay, clock.FrameCount()});
    return true;
}

void Scheduler::CancelScheduled(const Component& owner, std::string_view operation) {
    std::erase_if(m_calls, [&](const Call& c) {
        // An empty operation name matches every call of the owner, which is how Forget cancels
        // them all.
        return c.owner.Id() == owner.Id() && (operation.empty() || c.name == operation);
    });
}

bool Scheduler::IsScheduled(const Component& owner, std::string_view operation) const {
    return std::any_of(m_calls.begin(), m_calls.end(), [&](const Call& c) {
        return c.owner.Id() == owner.Id() && (operation.empty() || c.name == operation);
    });
}

void Scheduler::Forget(const Component& owner) {
    StopAll(owner);
    CancelScheduled(owner);
}

// Timed waits need a later frame as well as their time: Seconds(0) begun in frame 5 resumes in
// frame 6. A predicate is not evaluated in the frame its wait began. Waiting for a sequence has no
// frame condition, so it can end in the same frame.
bool Scheduler::Ready(const Wait& wait, const Clock& clock) const {
    switch (wait.kind) {
    case Wait::Kind::NextFrame:
        return clock.FrameCount() > wait.frame;
    case Wait::Kind::Seconds:
        return clock.FrameCount() > wait.frame && clock.Time() >= wait.until;
    case Wait::Kind::RealSeconds:
        return clock.FrameCount() > wait.frame && clock.UnscaledTime() >= wait.until;
    case Wait::Kind::Until:
        return clock.FrameCount() > wait.frame && (!wait.predicate || wait.predicate());
    case Wait::Kind::Sequence:
        return !IsRunning(SequenceHandle{wait.awaited});
    }
    return false;
}

void Scheduler::Resume(const Clock& clock) {
    ++m_resumeDepth;
    // Sequences started during this pass already ran to their first wait; they are not
    // looked at again until the next frame.
    const size_t count = m_records.size();
    for (size_t i = 0; i < count; ++i) {
        Record& r = *m_records[i];
        if (!r.handle || r.executing)
            continue;
        Component* owner = r.owner.Get();
        // Also catches an owner that was destroyed or deactivated without its sequences being
        // stopped before.
        if (!owner || !owner->GetGameObject().ActiveInHierarchy()) {
            Kill(r);
            continue;
        }
        if (Ready(r.handle.promise().wait, clock))
            Run(r);
    }
    // Erasing shifts later entries down, so a call added during this loop may come within the
    // counted range; its frame number still keeps it from firing now. The second bound covers
    // operations that cancel calls.
    const size_t calls = m_calls.size();
    for (size_t i = 0; i < calls && i < m_calls.size();) {
        Call& c = m_calls[i];
        if (!c.owner) {
            m_calls.erase(m_calls.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (clock.FrameCount() > c.frame && clock.Time() >= c.at) {
            // Copied and erased before the call, because the operation may schedule or cancel
            // calls and leave the reference c invalid.
            const Ref<Component> owner = c.owner;
            const OperationInfo* op = c.operation;
            m_calls.erase(m_calls.begin() + static_cast<std::ptrdiff_t>(i));
            if (Component* target = owner.Get())
                op->call(*target, Argument{});
            continue;
        }
        ++i;
    }
    --m_resumeDepth;
    // Only the outermost pass compacts the list; a nested Resume must not shrink m_records while
    // the outer loop still indexes it.
    if (m_resumeDepth == 0) {
        // Finished records move to the spares in order; the rest close up behind.
        size_t kept = 0;
        for (auto& r : m_records) {
            if (!r->handle && !r->executing)
                m_spareRecords.push_back(std::move(r));
            else
                m_records[kept++] = std::move(r);
        }
        m_records.resize(kept);
    }
}

} // namespace engine
