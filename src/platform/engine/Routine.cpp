#include "platform/engine/Routine.hpp"

#include <algorithm>
#include <exception>
#include <memory>

#include "platform/engine/Component.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Time.hpp"

namespace bw {

void Routine::promise_type::unhandled_exception() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Log::Error("Routine failed: {}", e.what());
    } catch (...) {
        Log::Error("Routine failed with an unknown exception");
    }
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (p.continuation) {
        if (p.scheduler) p.scheduler->entries_[p.entry].leaf = p.continuation;
        return p.continuation;
    }
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    auto& child = h_.promise();
    auto& pp = parent.promise();
    child.scheduler = pp.scheduler;
    child.entry = pp.entry;
    child.continuation = parent;
    if (pp.scheduler) pp.scheduler->entries_[pp.entry].leaf = h_;
    return h_;
}

namespace detail {
void suspendOn(Routine::promise_type& p, WaitKind kind, double seconds, std::function<bool()> cond) {
    Scheduler* s = p.scheduler;
    if (!s) return;
    auto& e = s->entries_[p.entry];
    e.leaf = Routine::Handle::from_promise(p);
    s->setWait(e, kind);
    e.suspendSeq = ++s->seq_;
    e.suspendFrame = s->time_.frameCount;
    e.suspendFixed = s->time_.fixedStepCount;
    if (kind == WaitKind::GameSeconds) e.wakeAt = s->time_.time + seconds;
    if (kind == WaitKind::RealSeconds) e.wakeAt = s->time_.realtimeSinceStartup + seconds;
    e.condition = std::move(cond);
    s->listWaiter(e, p.entry);
}
}  // namespace detail

Scheduler::Scheduler(const TimeState& time) : time_(time) {
    // The waits of a busy arena (every fighter's timers, the portals', the pickups' fades) fit from the start: a
    // rare wait late in a match does not grow a list mid-frame.
    constexpr size_t kWaits = 64;
    for (auto& w : waiters_) w.reserve(kWaits);
    timed_.reserve(2 * kWaits);
    due_.reserve(kWaits);
    notYet_.reserve(kWaits);
}

Scheduler::~Scheduler() {
    for (auto& e : entries_)
        if (e.used && e.root) e.root.destroy();
}

CoroutineHandle Scheduler::start(Component* owner, Routine routine) {
    if (!routine.valid()) return {};
    uint32_t idx;
    if (!freeList_.empty()) {
        idx = freeList_.back();
        freeList_.pop_back();
    } else {
        idx = static_cast<uint32_t>(entries_.size());
        entries_.emplace_back();
        ++waiting_[static_cast<size_t>(WaitKind::None)];
    }
    auto& e = entries_[idx];
    e.used = true;
    e.owner = owner;
    if (owner) ++owner->routines_;
    e.root = routine.release();
    e.leaf = e.root;
    setWait(e, WaitKind::None);
    e.stopRequested = false;
    e.root.promise().scheduler = this;
    e.root.promise().entry = idx;
    e.startSeq = ++startSeq_;
    ++active_;
    CoroutineHandle h{idx, e.generation};
    resume(idx);
    return h;
}

void Scheduler::resume(uint32_t idx) {
    std::coroutine_handle<> leaf;
    {
        auto& e = entries_[idx];
        e.running = true;
        setWait(e, WaitKind::None);
        e.condition = nullptr;
        leaf = e.leaf;
    }
    leaf.resume();  // may start or stop other routines: entries_ can grow, so index again below
    auto& e = entries_[idx];
    e.running = false;
    if (e.stopRequested || e.root.done()) release(idx);
}

void Scheduler::release(uint32_t idx) {
    auto& e = entries_[idx];
    if (!e.used) return;
    auto root = e.root;
    e.used = false;
    e.root = {};
    e.leaf = {};
    if (e.owner) --e.owner->routines_;
    e.owner = nullptr;
    setWait(e, WaitKind::None);
    e.stopRequested = false;
    ++e.generation;
    --active_;
    freeList_.push_back(idx);
    std::function<bool()> cond = std::move(e.condition);
    if (root) root.destroy();  // destroys nested routine frames too; may release nothing else
}

void Scheduler::stop(CoroutineHandle& h) {
    if (h.index < entries_.size()) {
        auto& e = entries_[h.index];
        if (e.used && e.generation == h.generation) {
            if (e.running) e.stopRequested = true;
            else release(h.index);
        }
    }
    h = {};
}

void Scheduler::stopAllOf(const Component* owner) {
    // Most components (bullets, sprites, popups) never start a routine: nothing to look for.
    if (!owner || owner->routines_ == 0) return;
    for (uint32_t i = 0; i < entries_.size() && owner->routines_ > 0; ++i) {
        auto& e = entries_[i];
        if (!e.used || e.owner != owner) continue;
        if (e.running) {
            // Released when it returns, perhaps after its owner is gone: it no longer counts as the owner's.
            e.stopRequested = true;
            --e.owner->routines_;
            e.owner = nullptr;
        } else {
            release(i);
        }
    }
}

bool Scheduler::isRunning(CoroutineHandle h) const {
    return h.index < entries_.size() && entries_[h.index].used && entries_[h.index].generation == h.generation &&
           !entries_[h.index].stopRequested;
}

bool Scheduler::eligible(const Entry& e, Phase phase, uint64_t phaseSeq) const {
    if (!e.used || e.running || e.stopRequested || e.suspendSeq > phaseSeq) return false;
    switch (phase) {
        case Phase::FixedStep:
            return e.wait == WaitKind::FixedStep && time_.fixedStepCount > e.suspendFixed;
        case Phase::EndOfFrame:
            return e.wait == WaitKind::EndOfFrame;
        case Phase::Update:
            if (time_.frameCount <= e.suspendFrame) return false;
            switch (e.wait) {
                case WaitKind::NextFrame: return true;
                case WaitKind::GameSeconds: return time_.time >= e.wakeAt;
                case WaitKind::RealSeconds: return time_.realtimeSinceStartup >= e.wakeAt;
                case WaitKind::Until: return !e.condition || e.condition();
                case WaitKind::While: return !e.condition || !e.condition();
                default: return false;
            }
    }
    return false;
}

void Scheduler::listWaiter(Entry& e, uint32_t index) {
    const Waiter w{e.startSeq, e.suspendSeq, index, e.generation};
    switch (e.wait) {
        case WaitKind::GameSeconds:
            timed_.push_back({e.wakeAt, w});
            std::push_heap(timed_.begin(), timed_.end());
            // Routines stopped before their time leave stale entries behind: sweep them once they are most.
            if (timed_.size() > 64 && timed_.size() > 2 * static_cast<size_t>(waiting_[static_cast<size_t>(WaitKind::GameSeconds)])) {
                std::erase_if(timed_, [this](const Timed& t) { return !current(t.waiter); });
                std::make_heap(timed_.begin(), timed_.end());
            }
            break;
        case WaitKind::FixedStep: waiters_[listOf(Phase::FixedStep)].push_back(w); break;
        case WaitKind::EndOfFrame: waiters_[listOf(Phase::EndOfFrame)].push_back(w); break;
        case WaitKind::None: break;
        default: waiters_[listOf(Phase::Update)].push_back(w); break;
    }
}

void Scheduler::run(Phase phase) {
    auto& listed = waiters_[listOf(phase)];
    if (phase == Phase::FixedStep && waiting_[static_cast<size_t>(WaitKind::FixedStep)] == 0) {
        listed.clear();  // nothing current can be in it
        return;
    }
    if (phase == Phase::EndOfFrame && waiting_[static_cast<size_t>(WaitKind::EndOfFrame)] == 0) {
        listed.clear();
        return;
    }
    resumeInOrder(phase, seq_);
}

void Scheduler::resumeInOrder(Phase phase, uint64_t phaseSeq) {
    // Everything that may be due in this pass, in start order: what was listed for the phase, and the game-time
    // waits whose time has come. Each is checked again when its turn comes, as earlier ones may stop it.
    auto& listed = waiters_[listOf(phase)];
    std::vector<Waiter> due;
    due.swap(due_);  // a pass keeps its own list, for routines that list their next wait while it runs
    std::erase_if(listed, [this](const Waiter& w) { return !current(w); });
    due.assign(listed.begin(), listed.end());
    if (phase == Phase::Update) {
        notYet_.clear();
        while (!timed_.empty() && timed_.front().wakeAt <= time_.time) {
            std::pop_heap(timed_.begin(), timed_.end());
            const Timed t = timed_.back();
            timed_.pop_back();
            if (!current(t.waiter)) continue;
            // Due by time, but made in this very frame: it waits for the next one.
            if (entries_[t.waiter.index].suspendFrame >= time_.frameCount) notYet_.push_back(t);
            else due.push_back(t.waiter);
        }
        for (const Timed& t : notYet_) {
            timed_.push_back(t);
            std::push_heap(timed_.begin(), timed_.end());
        }
    }
    std::sort(due.begin(), due.end(), [](const Waiter& a, const Waiter& b) { return a.startSeq < b.startSeq; });
    for (const Waiter& w : due)
        if (current(w) && eligible(entries_[w.index], phase, phaseSeq)) resume(w.index);
    due.clear();
    due_.swap(due);
}

}  // namespace bw
