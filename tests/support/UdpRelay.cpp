/*
 * Carries datagrams between loopback clients and one server port, dropping some at random and
 * holding the rest until a drawn due time. The constructor binds the client-facing socket and
 * starts a thread; run() then polls the sockets, queues what arrived through schedule, and sends
 * what has come due. The per-client sockets, both maps and the queue are locals of run(), so they
 * need no lock. The stop flag and the counters are atomic because other threads touch them while
 * the loop runs.
 */
#include "UdpRelay.hpp"

#include <arpa/inet.h>
#include <chrono>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <queue>
#include <random>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace bw::test {

namespace {
using Clock = std::chrono::steady_clock;

// Port 0 lets the system choose a free port. A failed bind closes the descriptor first, so -1
// leaves nothing open.
int udpSocket(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

uint16_t portOf(int fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

// Arrival order breaks ties between equal due times, so without jitter datagrams leave in the
// order they came.
struct Pending {
    Clock::time_point due;
    uint64_t order;
    int fd;
    sockaddr_in to;
    std::vector<uint8_t> bytes;
    bool operator>(const Pending& o) const { return due != o.due ? due > o.due : order > o.order; }
};
}  // namespace

UdpRelay::UdpRelay(uint16_t serverPort, UdpRelaySettings settings) : settings_(settings), serverPort_(serverPort) {
    front_ = udpSocket(0);
    // Without a socket port_ stays 0 and no thread starts, hence the two checks in the destructor.
    if (front_ < 0) return;
    port_ = portOf(front_);
    thread_ = std::thread([this] { run(); });
}

UdpRelay::~UdpRelay() {
    stop_ = true;
    // The join comes before the close because run() goes on using front_ until it sees stop_.
    if (thread_.joinable()) thread_.join();
    if (front_ >= 0) ::close(front_);
}

void UdpRelay::run() {
    std::mt19937 rng(settings_.seed);
    std::uniform_real_distribution<double> unit(0, 1);
    // std::greater turns the heap round, so top() is the datagram due soonest.
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> queue;
    uint64_t order = 0;
    std::map<uint64_t, int> upstream;            // client address -> its socket towards the server
    std::map<int, sockaddr_in> clientOf;          // that socket -> the client
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(serverPort_);
    auto deadline = Clock::now() + std::chrono::duration<double>(settings_.maxSeconds);
    std::vector<uint8_t> buf(70000);

    auto schedule = [&](int fd, const sockaddr_in& to, const uint8_t* data, size_t n) {
        // The draw lies in [0, 1): loss 0 drops nothing and loss 1 drops everything.
        if (unit(rng) < settings_.loss) {
            ++dropped_;
            return;
        }
        // With delay 20 and jitter 10, a draw of 0.9 gives 29 ms; a datagram arriving 2 ms later
        // with a draw of 0.1 leaves at 23 ms and overtakes it.
        double ms = settings_.delayMs + settings_.jitterMs * unit(rng);
        queue.push({Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms)),
                    order++, fd, to, std::vector<uint8_t>(data, data + n)});
    };

    while (!stop_ && Clock::now() < deadline) {
        // Rebuilt each turn, because a new client adds a socket to clientOf.
        std::vector<pollfd> fds{{front_, POLLIN, 0}};
        for (auto& [fd, _] : clientOf) fds.push_back({fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), 1);
        for (auto& p : fds) {
            if (!(p.revents & POLLIN)) continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = ::recvfrom(p.fd, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
            if (n <= 0) continue;
            if (p.fd == front_) {
                // The 32-bit address sits above the 16-bit port, so two clients cannot share a
                // key.
                uint64_t key = (static_cast<uint64_t>(from.sin_addr.s_addr) << 16) | from.sin_port;
                auto it = upstream.find(key);
                if (it == upstream.end()) {
                    int up = udpSocket(0);
                    if (up < 0) continue;
                    it = upstream.emplace(key, up).first;
                    clientOf[up] = from;
                }
                schedule(it->second, server, buf.data(), static_cast<size_t>(n));
            } else {
                schedule(front_, clientOf[p.fd], buf.data(), static_cast<size_t>(n));
            }
        }
        auto now = Clock::now();
        while (!queue.empty() && queue.top().due <= now) {
            // d refers into the queue, so pop() has to come after its last use.
            const Pending& d = queue.top();
            ::sendto(d.fd, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.to), sizeof d.to);
            ++forwarded_;
            queue.pop();
        }
    }
    for (auto& [fd, _] : clientOf) ::close(fd);
}

}  // namespace bw::test
