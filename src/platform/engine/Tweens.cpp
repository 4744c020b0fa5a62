/*
 * Keeps delayed calls with the clock time at which each falls due, on game or real time, and fires
 * the due ones from run().
 */
#include "platform/engine/Tweens.hpp"

#include <algorithm>

#include "platform/engine/Time.hpp"

namespace bw {

uint32_t Tweens::DelayedCall(float delay, std::function<void()> call, bool ignoreTimeScale) {
    uint32_t id = nextId_++;
    double now = ignoreTimeScale ? time_.realtimeSinceStartup : time_.time;
    calls_.push_back({id, ignoreTimeScale, now + delay, std::move(call)});
    return id;
}

void Tweens::Kill(uint32_t id) {
    std::erase_if(calls_, [id](const Call& c) { return c.id == id; });
}

void Tweens::KillAll() {
    calls_.clear();
    ++killEpoch_;
}

// Due calls run in the order they were added, not by due time. One added by a running call waits
// for the next run(), even with no delay.
void Tweens::run() {
    // Calls may add or kill calls: take due ones out first, then run them unless killed meanwhile.
    std::vector<Call> due;
    for (auto it = calls_.begin(); it != calls_.end();) {
        double now = it->real ? time_.realtimeSinceStartup : time_.time;
        if (now >= it->at) {
            due.push_back(std::move(*it));
            it = calls_.erase(it);
        } else {
            ++it;
        }
    }
    // KillAll() cannot reach the calls already moved to `due`; the changed epoch stops the loop
    // instead.
    uint64_t epoch = killEpoch_;
    for (auto& c : due) {
        if (killEpoch_ != epoch) break;
        c.fn();
    }
}

}  // namespace bw
