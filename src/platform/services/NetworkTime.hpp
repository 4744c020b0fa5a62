#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace bw {

using UtcTime = std::chrono::system_clock::time_point;

struct NetworkTimeOptions {
    std::string host = "pool.ntp.org";
    uint16_t port = 123;
    int timeoutMs = 1000;
};

struct NetworkTimeResult {
    bool ok = false;
    UtcTime time{};
    std::string error;  // why it failed
};

// One SNTP exchange over UDP/IPv4 with the configured server.
NetworkTimeResult FetchNetworkTime(const NetworkTimeOptions& options);

// The time server's UTC time, or the device's UTC time when the exchange fails
// (then "[NetworkTime] fail: " and the reason are logged).
UtcTime GetNetworkTime(const NetworkTimeOptions& options);

// An NTP time stamp (seconds since 1900 and a 2^-32 s fraction) as UTC, to the millisecond.
UtcTime NtpToUtc(uint32_t seconds, uint32_t fraction);

// The low 32 bits of x with their byte order reversed.
constexpr uint32_t SwapEndianness(uint64_t x) {
    auto v = static_cast<uint32_t>(x);
    return ((v & 0x000000FFu) << 24) | ((v & 0x0000FF00u) << 8) | ((v & 0x00FF0000u) >> 8) | ((v & 0xFF000000u) >> 24);
}

}  // namespace bw
