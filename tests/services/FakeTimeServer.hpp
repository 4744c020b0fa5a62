/*
 * Answers UDP time requests on the loopback address from its own thread, so a test can make a
 * blocking call and decide what comes back. The constructor binds the socket and learns the port
 * before the thread starts; serve() then loops until the destructor sets stop_. Requests are
 * shared under mutex_ and handed out as a copy, while the reply settings stay fixed after
 * construction.
 */
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace bw::test {

// A time server on 127.0.0.1 at a free port: answers each request as told, or stays silent.
class FakeTimeServer {
public:
    enum class Mode { Reply, Silent, ShortReply };

    // shortLength may be at most 48, the size of the reply it is cut from.
    FakeTimeServer(Mode mode, uint32_t seconds = 0, uint32_t fraction = 0, size_t shortLength = 20)
        : mode_(mode), seconds_(seconds), fraction_(fraction), shortLength_(shortLength) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // Port 0 lets the system choose, so the number is known only after bind.
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeTimeServer() {
        stop_ = true;
        // Joined before the socket is closed, so serve() never polls a closed descriptor.
        thread_.join();
        ::close(fd_);
    }

    uint16_t port() const { return port_; }
    std::vector<std::vector<uint8_t>> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        // Bounded: polls in short slices until the test ends.
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            uint8_t buf[512];
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 0) continue;
            {
                std::lock_guard lock(mutex_);
                requests_.emplace_back(buf, buf + n);
            }
            // The request is already recorded, even when no answer follows.
            if (mode_ == Mode::Silent) continue;
            uint8_t reply[48] = {};
            reply[0] = 0x1C;  // version 3, server mode
            // Bytes 40 to 47 hold the transmit time, high byte first.
            put32(reply + 40, seconds_);
            put32(reply + 44, fraction_);
            size_t len = mode_ == Mode::ShortReply ? shortLength_ : sizeof reply;
            ::sendto(fd_, reply, len, 0, reinterpret_cast<sockaddr*>(&from), fromLen);
        }
    }
    static void put32(uint8_t* p, uint32_t v) {
        p[0] = static_cast<uint8_t>(v >> 24);
        p[1] = static_cast<uint8_t>(v >> 16);
        p[2] = static_cast<uint8_t>(v >> 8);
        p[3] = static_cast<uint8_t>(v);
    }

    Mode mode_;
    uint32_t seconds_, fraction_;
    size_t shortLength_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::vector<uint8_t>> requests_;
    std::thread thread_;
};

}  // namespace bw::test
