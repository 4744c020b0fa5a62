#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace bw {

struct TimeState;

// Delayed calls, run in the update step once their delay has passed (game or real time).
class Tweens {
public:
    explicit Tweens(const TimeState& time) : time_(time) {}
    uint32_t DelayedCall(float delay, std::function<void()> call, bool ignoreTimeScale = false);
    void Kill(uint32_t id);
    void KillAll();
    size_t pending() const { return calls_.size(); }
    void run();

private:
    struct Call {
        uint32_t id;
        bool real;
        double at;
        std::function<void()> fn;
    };
    const TimeState& time_;
    std::vector<Call> calls_;
    uint32_t nextId_ = 1;
    uint64_t killEpoch_ = 0;
};

}  // namespace bw
