#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/NetBatch.hpp"
#include "platform/net/RoomCore.hpp"

namespace bw {

// Where the relay's datagrams go: the in-process network's links or an ENet host's peers.
class DatagramSink {
public:
    virtual ~DatagramSink() = default;
    virtual void sendDatagram(PeerId peer, std::span<const uint8_t> datagram, NetChannel channel) = 0;
    // After the peer's last datagram (a Kicked message): the connection ends from the room's side.
    virtual void closeConnection(PeerId peer) = 0;
};

struct RoomRelaySettings {
    // Wire messages a connection may send per second (a one-second burst is allowed); beyond it they are dropped.
    uint32_t messagesPerSecond = 500;
    // Seconds in a row over the rate after which the connection is closed.
    uint32_t throttledSecondsToDrop = 3;
    // Connections are dealt among this many send groups (see flushGroup).
    uint32_t sendGroups = 1;
};

// Counts of what the relay refused, since it started.
struct RelayDrops {
    uint64_t oversized = 0;    // datagrams over the size limit
    uint64_t undecodable = 0;  // datagrams that are not a batch of messages
    uint64_t throttled = 0;    // messages over the rate limit
    uint64_t closedForRate = 0;
    uint64_t total() const { return oversized + undecodable + throttled; }
};

// The room core's host in every transport that carries datagrams: takes a connection's datagrams apart into
// messages for the core (after the size and rate checks), queues what the core sends per connection and
// channel, and in flush() sends each connection's queue as few datagrams as fit. Every refusal is logged in the
// core's log and counted, and never reaches the core.
class RoomRelay final : public RoomCoreHost {
public:
    RoomRelay(const NetClock& clock, DatagramSink& sink, RoomCoreSettings core = {}, RoomRelaySettings settings = {});
    RoomRelay(const RoomRelay&) = delete;
    RoomRelay& operator=(const RoomRelay&) = delete;

    RoomCore& core() { return core_; }
    const RoomCore& core() const { return core_; }

    void connected(PeerId peer);
    void datagram(PeerId peer, std::span<const uint8_t> bytes);
    // The connection is gone: nothing more is sent to it.
    void lost(PeerId peer);
    // Sends everything queued, then ends the connections the core closed.
    void flush();
    // Sends what is queued for one send group's connections (and for any connection the core closed), so that
    // a server can spread a tick's sends over the tick rather than send to every connection at once.
    void flushGroup(uint32_t group);
    uint32_t sendGroups() const { return static_cast<uint32_t>(groups_.size()); }
    // The core's expiries and the rate windows.
    void tick();

    // Per connection (null for one the relay does not know) and over all connections since the start.
    const NetTraffic* traffic(PeerId peer) const;
    const NetTraffic& totalTraffic() const { return total_; }
    const RelayDrops& drops() const { return drops_; }
    size_t connectionCount() const { return peers_.size(); }

    // RoomCoreHost
    void sendToPeer(PeerId peer, std::span<const uint8_t> bytes, NetChannel channel) override;
    void closePeer(PeerId peer) override;

private:
    struct Peer {
        NetTraffic traffic;
        DatagramPacker reliable, stream;
        double tokens = 0;
        double refilledAt = 0;
        double windowStart = 0;
        bool throttledInWindow = false;
        uint32_t throttledWindows = 0;
        bool closing = false;
        uint32_t group = 0;
    };
    bool admit(PeerId id, Peer& p);
    void send(PeerId id, Peer& p, DatagramPacker& packer, NetChannel channel);
    void sendQueued(PeerId id, Peer& p);
    void forget(PeerId id);
    void closeClosing();

    const NetClock& clock_;
    DatagramSink& sink_;
    RoomRelaySettings settings_;
    RoomCore core_;
    std::unordered_map<PeerId, Peer> peers_;  // nodes stay put, so the groups hold their addresses
    std::vector<std::vector<std::pair<PeerId, Peer*>>> groups_;
    std::vector<PeerId> closing_;
    std::vector<std::span<const uint8_t>> parts_;
    NetTraffic total_;
    RelayDrops drops_;
};

}  // namespace bw
