#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/engine/Recycler.hpp"

namespace bw {

class Scheduler;
class Component;

enum class WaitKind : uint8_t { None, NextFrame, GameSeconds, RealSeconds, FixedStep, EndOfFrame, Until, While };

// A resumable routine. Returned by a coroutine function; started with Component::StartCoroutine, or awaited
// inside another routine (`co_await Child();`), which runs the child and resumes when it finishes.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        Scheduler* scheduler = nullptr;
        uint32_t entry = 0;
        std::coroutine_handle<> continuation;  // the routine awaiting this one
        Handle parent;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Frames of routines started every frame (a hit's flash, a popup's fade) come from the recycler.
        static void* operator new(std::size_t n) { return recycler::take(n); }
        static void operator delete(void* p, std::size_t n) noexcept { recycler::give(p, n); }
    };

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }

    Handle release() { return std::exchange(h_, {}); }
    bool valid() const { return static_cast<bool>(h_); }

    // Awaiting a routine from another routine.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// Identifies a started routine; stale handles are harmless.
struct CoroutineHandle {
    uint32_t index = UINT32_MAX;
    uint32_t generation = 0;
    bool valid() const { return index != UINT32_MAX; }
    explicit operator bool() const { return valid(); }
};

namespace detail {
void suspendOn(Routine::promise_type& p, WaitKind kind, double seconds, std::function<bool()> cond);
}

struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::suspendOn(h.promise(), WaitKind::GameSeconds, seconds, {}); }
    void await_resume() const noexcept {}
};
struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::suspendOn(h.promise(), WaitKind::RealSeconds, seconds, {}); }
    void await_resume() const noexcept {}
};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::suspendOn(h.promise(), WaitKind::NextFrame, 0, {}); }
    void await_resume() const noexcept {}
};
struct WaitForFixedUpdate {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::suspendOn(h.promise(), WaitKind::FixedStep, 0, {}); }
    void await_resume() const noexcept {}
};
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { detail::suspendOn(h.promise(), WaitKind::EndOfFrame, 0, {}); }
    void await_resume() const noexcept {}
};
// With a condition that captures owning values (a shared_ptr, a string), declare the wait with a name and
// then co_await it: GCC 12 destroys the temporaries of a co_await expression a second time when the routine
// is stopped during that wait.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) { detail::suspendOn(h.promise(), WaitKind::Until, 0, std::move(condition)); }
    void await_resume() const noexcept {}
};
struct WaitWhile {
    std::function<bool()> condition;
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) { detail::suspendOn(h.promise(), WaitKind::While, 0, std::move(condition)); }
    void await_resume() const noexcept {}
};

struct TimeState;

// Runs the routines of one App at their places in the frame.
class Scheduler {
public:
    explicit Scheduler(const TimeState& time);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    CoroutineHandle start(Component* owner, Routine routine);
    void stop(CoroutineHandle& h);
    void stopAllOf(const Component* owner);
    bool isRunning(CoroutineHandle h) const;
    size_t activeCount() const { return active_; }

    enum class Phase : uint8_t { FixedStep, Update, EndOfFrame };
    // Resumes every routine whose wait is over at this phase.
    void run(Phase phase);

private:
    friend void detail::suspendOn(Routine::promise_type&, WaitKind, double, std::function<bool()>);
    friend struct Routine::FinalAwaiter;
    friend class Routine;

    struct Entry {
        uint64_t startSeq = 0;  // the order routines resume in within a phase: the order they started in
        uint32_t generation = 0;
        bool used = false;
        bool running = false;
        bool stopRequested = false;
        Component* owner = nullptr;
        Routine::Handle root;
        std::coroutine_handle<> leaf;
        WaitKind wait = WaitKind::None;
        double wakeAt = 0;
        uint64_t suspendSeq = 0;
        int64_t suspendFrame = 0;
        int64_t suspendFixed = 0;
        std::function<bool()> condition;
    };

    bool eligible(const Entry& e, Phase phase, uint64_t phaseSeq) const;
    void resume(uint32_t index);
    void release(uint32_t index);
    void setWait(Entry& e, WaitKind kind) {
        --waiting_[static_cast<size_t>(e.wait)];
        ++waiting_[static_cast<size_t>(kind)];
        e.wait = kind;
    }

    // One suspension of a routine, listed where its phase finds it; it goes stale once the routine resumes or
    // stops (its entry then carries another suspendSeq or generation) and is dropped when next seen.
    struct Waiter {
        uint64_t startSeq;
        uint64_t suspendSeq;
        uint32_t index;
        uint32_t generation;
    };
    struct Timed {
        double wakeAt;
        Waiter waiter;
        bool operator<(const Timed& o) const { return wakeAt > o.wakeAt; }  // soonest on top of the heap
    };
    bool current(const Waiter& w) const {
        const Entry& e = entries_[w.index];
        return e.used && e.generation == w.generation && e.suspendSeq == w.suspendSeq;
    }
    void listWaiter(Entry& e, uint32_t index);
    void resumeInOrder(Phase phase, uint64_t phaseSeq);
    static size_t listOf(Phase phase) { return static_cast<size_t>(phase); }

    const TimeState& time_;
    std::vector<Entry> entries_;
    std::vector<uint32_t> freeList_;
    // The waits a pass looks at: per phase the routines that may be due (next frame, real time and conditions
    // in the Update list), and the game-time waits by the time they are due, so a pass does not walk every routine.
    std::vector<Waiter> waiters_[3];
    std::vector<Timed> timed_;
    std::vector<Waiter> due_;    // kept for the next pass
    std::vector<Timed> notYet_;  // kept for the next pass
    uint64_t startSeq_ = 0;
    uint64_t seq_ = 0;
    size_t active_ = 0;
    // Entries by what they wait for, so that a phase nobody waits for is not walked (None counts the rest).
    int64_t waiting_[static_cast<size_t>(WaitKind::While) + 1] = {};
};

}  // namespace bw
