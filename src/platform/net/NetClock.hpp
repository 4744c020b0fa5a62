#pragma once
#include <functional>
#include <utility>

namespace bw {

// Where the room service reads its time (seconds). Injected so that tests and the in-process network run on a
// simulated clock and the dedicated server on a real one.
class NetClock {
public:
    virtual ~NetClock() = default;
    virtual double now() const = 0;
};

// A clock that reads a function: an App's real time for the offline room, a steady clock for the server.
class FunctionClock final : public NetClock {
public:
    explicit FunctionClock(std::function<double()> read) : read_(std::move(read)) {}
    double now() const override { return read_(); }

private:
    std::function<double()> read_;
};

// A clock moved by hand.
class ManualClock final : public NetClock {
public:
    double now() const override { return t_; }
    void set(double t) { t_ = t; }
    void advance(double dt) { t_ += dt; }

private:
    double t_ = 0;
};

}  // namespace bw
