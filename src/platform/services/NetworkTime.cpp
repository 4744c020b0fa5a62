/*
 * Gets the time from a server with one UDP datagram each way and converts the reply to UTC.
 * FetchNetworkTime resolves the host, connects, sends and waits, leaving at the first failing step
 * with the reason in the result. GetNetworkTime wraps it and falls back to the system clock. Both
 * block the calling thread.
 */
#include "platform/services/NetworkTime.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/engine/Log.hpp"

namespace bw {

namespace {

constexpr size_t kPacketSize = 48;
constexpr int64_t kUnixEpochInNtpSeconds = 2208988800LL;  // 1900-01-01 to 1970-01-01

// Owns the descriptor, so every early return of the exchange closes it. Copying is deleted because
// two owners would close the same number twice.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

uint32_t readBigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Call it straight after the failing call, before anything else can change errno.
std::string errnoText(const char* what) { return fmt::format("{}: {}", what, std::strerror(errno)); }

}  // namespace

UtcTime NtpToUtc(uint32_t seconds, uint32_t fraction) {
    // NTP seconds wrap in February 2036; a clear top bit means the next era (RFC 4330).
    int64_t secs = seconds;
    // Example: seconds 0 becomes 4294967296, and less 2208988800 that is 2085978496 s after 1970,
    // in February 2036. A set top bit stays in the first era, which begins here in 1968.
    if ((seconds & 0x80000000u) == 0) secs += int64_t{1} << 32;
    // The fraction is widened to 64 bits before the multiplication, which would overflow 32.
    // 0x80000000 * 1000 / 2^32 gives 500 ms.
    int64_t ms = secs * 1000 + (static_cast<int64_t>(fraction) * 1000) / (int64_t{1} << 32);
    return UtcTime(std::chrono::milliseconds(ms - kUnixEpochInNtpSeconds * 1000));
}

NetworkTimeResult FetchNetworkTime(const NetworkTimeOptions& options) {
    NetworkTimeResult result;
    std::array<uint8_t, kPacketSize> buffer{};
    buffer[0] = 0x1B;  // version 3, client mode

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    addrinfo* found = nullptr;
    std::string port = std::to_string(options.port);
    // getaddrinfo reports through its return code, hence gai_strerror and not errnoText.
    if (int rc = ::getaddrinfo(options.host.c_str(), port.c_str(), &hints, &found); rc != 0 || !found) {
        result.error = fmt::format("cannot resolve '{}': {}", options.host, rc != 0 ? ::gai_strerror(rc) : "no address");
        if (found) ::freeaddrinfo(found);
        return result;
    }
    // Copied out so that the list can be freed here, once, ahead of the early returns below.
    sockaddr_storage address{};
    socklen_t addressLength = static_cast<socklen_t>(found->ai_addrlen);
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);

    Socket sock(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    if (sock.fd() < 0) {
        result.error = errnoText("socket");
        return result;
    }
    // On a UDP socket this sends nothing. It fixes the peer, so send needs no address and recv
    // takes datagrams only from that address and port.
    if (::connect(sock.fd(), reinterpret_cast<const sockaddr*>(&address), addressLength) != 0) {
        result.error = errnoText("connect");
        return result;
    }
    timeval timeout{};
    // 1500 ms splits into 1 s and 500000 us. A zero timeval would mean waiting without limit.
    timeout.tv_sec = options.timeoutMs / 1000;
    timeout.tv_usec = (options.timeoutMs % 1000) * 1000;
    if (::setsockopt(sock.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) {
        result.error = errnoText("setsockopt");
        return result;
    }
    if (::send(sock.fd(), buffer.data(), buffer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(buffer.size())) {
        result.error = errnoText("send");
        return result;
    }
    ssize_t received;
    do {
        // A wait broken by a signal starts again with the full timeout.
        received = ::recv(sock.fd(), buffer.data(), buffer.size(), 0);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        result.error = (errno == EAGAIN || errno == EWOULDBLOCK)
                           ? fmt::format("no reply within {} ms", options.timeoutMs)
                           : errnoText("recv");
        return result;
    }
    // The buffer still holds the request where a short reply left off; reading it would give a date in 1900.
    if (static_cast<size_t>(received) < kPacketSize) {
        result.error = fmt::format("short reply of {} bytes", received);
        return result;
    }
    // Bytes 40 to 47 of the reply hold the server's transmit time, seconds first, then the
    // fraction.
    uint32_t seconds = readBigEndian32(buffer.data() + 40);
    uint32_t fraction = readBigEndian32(buffer.data() + 44);
    if (seconds == 0 && fraction == 0) {
        result.error = "reply carries no transmit time";
        return result;
    }
    result.ok = true;
    result.time = NtpToUtc(seconds, fraction);
    return result;
}

UtcTime GetNetworkTime(const NetworkTimeOptions& options) {
    NetworkTimeResult r = FetchNetworkTime(options);
    if (r.ok) return r.time;
    Log::Warning("[NetworkTime] fail: {}", r.error);
    return std::chrono::system_clock::now();
}

}  // namespace bw
