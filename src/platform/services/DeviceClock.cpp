/*
 * Gives each App a UTC clock that passes the system clock through until a date is set, then runs
 * on from that date. The date and the App's real-time reading at that moment sit together in the
 * App's state, and a read adds the real time elapsed since. The tick conversions use none of that
 * state.
 */
#include "platform/services/DeviceClock.hpp"

#include <optional>

#include "platform/engine/App.hpp"

namespace bw {

namespace {

// Ticks from 0001-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;

struct ClockState {
    std::optional<UtcTime> at;
    double realtimeAtSet = 0;
};

}  // namespace

UtcTime DeviceClock::now(App& app) {
    const ClockState& s = app.state<ClockState>();
    if (!s.at) return std::chrono::system_clock::now();
    auto since = std::chrono::duration<double>(app.time().realtimeSinceStartup - s.realtimeAtSet);
    return *s.at + std::chrono::duration_cast<std::chrono::system_clock::duration>(since);
}

void DeviceClock::set(App& app, UtcTime at) {
    ClockState& s = app.state<ClockState>();
    s.at = at;
    s.realtimeAtSet = app.time().realtimeSinceStartup;
}

bool DeviceClock::isSet(App& app) { return app.state<ClockState>().at.has_value(); }

int64_t DeviceClock::toTicks(UtcTime t) {
    // Division by 100 drops any part below one tick. One second after 1970-01-01 is 1,000,000,000
    // ns, so 10,000,000 ticks are added to the epoch.
    return kUnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count() / 100;
}

UtcTime DeviceClock::fromTicks(int64_t ticks) {
    auto ns = std::chrono::nanoseconds((ticks - kUnixEpochTicks) * 100);
    return UtcTime(std::chrono::duration_cast<std::chrono::system_clock::duration>(ns));
}

}  // namespace bw
