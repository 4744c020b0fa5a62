#include "platform/engine/Routine.hpp"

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
}
}  // namespace detail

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
    ++active_;
    CoroutineHandle h{idx, e.generation};
    order_.push_back(h);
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

void Scheduler::run(Phase phase) {
    if (phase == Phase::FixedStep && waiting_[static_cast<size_t>(WaitKind::FixedStep)] == 0) return;
    if (phase == Phase::EndOfFrame && waiting_[static_cast<size_t>(WaitKind::EndOfFrame)] == 0) return;
    const uint64_t phaseSeq = seq_;
    for (size_t i = 0; i < order_.size(); ++i) {
        CoroutineHandle h = order_[i];
        if (!isRunning(h)) continue;
        if (eligible(entries_[h.index], phase, phaseSeq)) resume(h.index);
    }
    if (order_.size() > 64 && order_.size() > 2 * active_) {
        std::erase_if(order_, [this](CoroutineHandle h) { return !isRunning(h); });
    }
}

}  // namespace bw
