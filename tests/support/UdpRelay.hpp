#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace bw::test {

struct UdpRelaySettings {
    double loss = 0;       // chance each datagram is dropped, each way
    double delayMs = 0;    // one-way delay added to every datagram
    double jitterMs = 0;   // extra delay drawn from [0, jitter]: datagrams overtake each other
    uint32_t seed = 1;
    double maxSeconds = 600;  // the relay stops by itself after this long
};

// A UDP relay on 127.0.0.1 between clients and a server, that loses, delays and reorders datagrams. Each client
// address gets its own socket towards the server, so the server sees separate connections. Runs on its own
// thread until destroyed.
class UdpRelay {
public:
    UdpRelay(uint16_t serverPort, UdpRelaySettings settings);
    ~UdpRelay();
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    uint16_t port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    uint64_t forwarded() const { return forwarded_; }
    uint64_t dropped() const { return dropped_; }

private:
    void run();

    UdpRelaySettings settings_;
    uint16_t serverPort_;
    int front_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> forwarded_{0}, dropped_{0};
    std::thread thread_;
};

}  // namespace bw::test
