#pragma once
#include <chrono>
#include <cstdint>

namespace bw {

class App;

using UtcTime = std::chrono::system_clock::time_point;

// The device's UTC clock as the game reads it. A run may set it to a date (a scenario, a test); from then on
// it moves with the App's real time, so that the same run sees the same dates. Unset, it is the system clock.
class DeviceClock {
public:
    static UtcTime now(App& app);
    // From now on the clock reads `at` plus the App's real time since this call.
    static void set(App& app, UtcTime at);
    static bool isSet(App& app);

    // Ticks (100 ns since 0001-01-01) of a UTC time, and back.
    static int64_t toTicks(UtcTime t);
    static UtcTime fromTicks(int64_t ticks);
    static constexpr int64_t kTicksPerSecond = 10'000'000;
    static constexpr int64_t kTicksPerHour = 3600 * kTicksPerSecond;
};

}  // namespace bw
