#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/NetClock.hpp"
#include "platform/net/RoomRelay.hpp"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;
struct _ENetAddress;

namespace bw {

struct RoomServerSettings {
    std::string bindAddress = "0.0.0.0";
    uint16_t port = 5055;         // 0: any free port (see port())
    size_t maxConnections = 4000; // beyond ENet's 4095 peers a socket, more sockets share the port
    uint32_t peerTimeoutMs = 10000;
    double tickRate = 30;         // sends per second to each connection: what a tick gathered leaves as one datagram
    size_t socketBufferBytes = 8u << 20;  // asked of the kernel for each direction (it caps it at its maximum)
    double healthSeconds = 10;    // 0: no health line
    RoomCoreSettings core{.name = "server", .region = "local", .echoLog = true};
    RoomRelaySettings relay;
};

// Figures of one health interval.
struct RoomServerHealth {
    size_t rooms = 0, players = 0, connections = 0;
    double messagesInPerSecond = 0, messagesOutPerSecond = 0;
    double bytesInPerSecond = 0, bytesOutPerSecond = 0;
    double datagramsInPerSecond = 0, datagramsOutPerSecond = 0;
    uint64_t dropped = 0;        // refused by the relay or the room in the interval
    double tickP99Ms = 0;        // from a send's due time until its datagrams left, 99th percentile
};

// The dedicated room service: one ENet host, the room relay and its RoomCore on the process's steady clock.
// Everything runs on the calling thread; run() returns after stop() was asked for and every client was told.
// Each connection gets what its tick gathered once per tick; the connections are dealt among send groups whose
// sends are spread evenly over the tick, so that a thousand rooms do not all send in the same millisecond.
class RoomServer final : public DatagramSink {
public:
    explicit RoomServer(RoomServerSettings settings);
    ~RoomServer() override;
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Binds the socket. False, with the reason, when it cannot.
    bool start(std::string& error);
    uint16_t port() const { return port_; }

    // Serves until `stopRequested` returns true, then closes every room and tells its clients.
    void run(const std::function<bool()>& stopRequested);
    // One pass: waits for datagrams (at most `maxWaitMs`, never past the next send), sends to the groups that
    // are due (the room's own tick with the first), then handles everything that has arrived.
    void serviceOnce(uint32_t maxWaitMs);
    // Tells every client the server is going away and waits (up to a second) for them to acknowledge.
    void shutdown();

    RoomRelay& relay() { return relay_; }
    RoomCore& core() { return relay_.core(); }
    // The last interval's figures (also written as the health line).
    const RoomServerHealth& health() const { return health_; }

    // DatagramSink
    void sendDatagram(PeerId peer, std::span<const uint8_t> datagram, NetChannel channel) override;
    void closeConnection(PeerId peer) override;

private:
    double now() const;
    // Handles what has arrived, until the sockets are drained (true) or `until` has come (false).
    bool handleEvents(double until);
    bool handleEvents(size_t host, double until);
    _ENetHost* sharedPortHost(const _ENetAddress& at, size_t peers);
    void handleEvent(_ENetEvent& ev);
    void sendDueGroups();
    void writeHealth();

    RoomServerSettings settings_;
    std::chrono::steady_clock::time_point started_;
    FunctionClock clock_;
    RoomRelay relay_;
    std::vector<_ENetHost*> hosts_;
    std::vector<size_t> peerSlots_;  // each host's slots as made; it walks fewer (see fitPeerSlots)
    bool initialised_ = false;
    uint16_t port_ = 0;
    std::unordered_map<PeerId, _ENetPeer*> peers_;
    PeerId nextPeer_ = 1;
    double nextSend_ = 0;   // when the next group's send is due
    uint32_t nextGroup_ = 0;
    double lastPass_ = -1;
    bool backlog_ = false;  // the last pass left datagrams unread
    double nextHealth_ = 0;
    NetTraffic lastTotals_;
    uint64_t lastDrops_ = 0;
    std::vector<double> tickTimes_;
    RoomServerHealth health_;
};

}  // namespace bw
