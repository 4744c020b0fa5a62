/*
 * Gives the server benchmarks both ends of a local connection: PeerHost drives the clients and
 * ServerThread runs the server. A client message goes from send into its connection's packer,
 * leaves with flush, and replies come back through the callback of service. Connections also come
 * up only inside service, so it has to run before the first flush whose messages matter. PeerHost
 * holds no locks, so one thread at a time may use it.
 */
#pragma once
// Many room-service connections on one ENet host (one UDP socket), as the relay benchmark and the load
// generator drive them: each connection gathers its messages of a tick and sends them as batched datagrams,
// as the game's client transport does.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <enet/enet.h>

#include "core/NetMessages.hpp"
#include "platform/net/EnetRoomServer.hpp"
#include "platform/net/EnetTransport.hpp"
#include "platform/net/NetBatch.hpp"
#include "platform/net/WireMessage.hpp"

namespace bench {

// Counts from an arbitrary start, so only differences between two calls mean something.
inline double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class PeerHost {
public:
    explicit PeerHost(size_t peers) {
        enet_initialize();
        // A null address makes a host that only connects outwards, and the two zeros leave
        // bandwidth unlimited. On failure host_ stays null, so check ok() before connect, flush or
        // service, which use it unchecked.
        host_ = enet_host_create(nullptr, peers, bw::kEnetChannels, 0, 0);
        if (host_) {
            host_->maximumPacketSize = bw::maxDatagramBytes();
            host_->maximumWaitingData = 64 * bw::maxDatagramBytes();
            // A thread with a thousand connections gets a datagram for each of them every tick.
            enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, 8 << 20);
            enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, 8 << 20);
        }
    }
    ~PeerHost() {
        // ENet drops the peers here without telling the other side, which notices only by its own
        // timeout.
        if (host_) enet_host_destroy(host_);
        enet_deinitialize();
    }
    PeerHost(const PeerHost&) = delete;
    PeerHost& operator=(const PeerHost&) = delete;

    bool ok() const { return host_ != nullptr; }
    // A new connection to 127.0.0.1:port; its index.
    size_t connect(uint16_t port) {
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = port;
        Conn c;
        c.peer = enet_host_connect(host_, &a, bw::kEnetChannels, 0);
        if (c.peer) {
            // Holds index + 1, so that connection 0 differs from a null pointer; service subtracts
            // the one. An index stays right when conns_ grows and moves its elements, where a
            // pointer to a Conn would not.
            c.peer->data = reinterpret_cast<void*>(conns_.size() + 1);
            // With minimum and maximum equal, an unanswered peer is given up after 30 s.
            enet_peer_timeout(c.peer, 0, 30000, 30000);
        }
        // Stored even when ENet had no free peer, so the returned index is valid; such a
        // connection never comes up.
        conns_.push_back(std::move(c));
        return conns_.size() - 1;
    }
    size_t size() const { return conns_.size(); }
    size_t connectedCount() const { return connected_; }

    // Only queues the message until flush; one that cannot be encoded is dropped without notice.
    void send(size_t i, const bw::msg::ClientMessage& m, bw::NetChannel channel = bw::NetChannel::Reliable) {
        encoded_.clear();
        std::string error;
        if (!bw::encodeMessage(m, encoded_, error)) return;
        Conn& c = conns_[i];
        (channel == bw::NetChannel::Stream ? c.stream : c.reliable).add(encoded_);
    }
    // Sends what every connection gathered.
    void flush() {
        for (auto& c : conns_) {
            sendAll(c, c.reliable, bw::kEnetReliableChannel, ENET_PACKET_FLAG_RELIABLE);
            sendAll(c, c.stream, bw::kEnetStreamChannel, 0);
        }
        // Puts the queued packets on the wire now instead of at the next service call.
        enet_host_flush(host_);
    }
    uint64_t datagramsSent() const { return datagramsSent_; }

    // Handles what arrived (waiting at most `waitMs` for the first event): `on(index, message bytes)` for every
    // message of every datagram.
    template <class F>
    void service(uint32_t waitMs, F&& on) {
        ENetEvent ev;
        int got = enet_host_service(host_, &ev, waitMs);
        while (got > 0) {
            size_t i = reinterpret_cast<size_t>(ev.peer->data) - 1;
            switch (ev.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    conns_[i].up = true;
                    ++connected_;
                    // A deceleration of 0 keeps ENet from throttling, and so dropping, unreliable
                    // packets when round trips grow.
                    enet_peer_throttle_configure(ev.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                                 ENET_PEER_PACKET_THROTTLE_SCALE, 0);
                    break;
                case ENET_EVENT_TYPE_RECEIVE: {
                    std::string error;
                    // A datagram that fails to unpack is skipped whole. The callback must finish
                    // with its bytes before it returns, as the packet is then destroyed, and it
                    // must not call service, which would refill parts_ during this loop.
                    if (bw::unpackDatagram(std::span<const uint8_t>(ev.packet->data, ev.packet->dataLength), parts_, error))
                        for (auto part : parts_) on(i, part);
                    enet_packet_destroy(ev.packet);
                    break;
                }
                case ENET_EVENT_TYPE_DISCONNECT:
                    // A failed connection attempt also ends in this event without ever having been
                    // up; counting it would push connected_ below zero.
                    if (conns_[i].up) --connected_;
                    conns_[i].up = false;
                    conns_[i].peer = nullptr;
                    break;
                case ENET_EVENT_TYPE_NONE: break;
            }
            got = enet_host_check_events(host_, &ev);
        }
    }

private:
    struct Conn {
        ENetPeer* peer = nullptr;
        bool up = false;
        bw::DatagramPacker reliable, stream;
    };
    // Empties the packer in either case: what was gathered for a connection that is not up is
    // discarded, not kept for later.
    void sendAll(Conn& c, bw::DatagramPacker& p, uint8_t channel, uint32_t flags) {
        if (p.empty()) return;
        if (c.up)
            for (auto& d : p.datagrams()) {
                ENetPacket* packet = enet_packet_create(d.data(), d.size(), flags);
                // ENet owns the packet once the send succeeds; after a failure it is still ours to
                // destroy.
                if (enet_peer_send(c.peer, channel, packet) != 0) enet_packet_destroy(packet);
                else ++datagramsSent_;
            }
        p.clear();
    }

    ENetHost* host_ = nullptr;
    std::vector<Conn> conns_;
    size_t connected_ = 0;
    std::vector<uint8_t> encoded_;
    std::vector<std::span<const uint8_t>> parts_;
    uint64_t datagramsSent_ = 0;
};

// The room server on a free port of 127.0.0.1, quiet, serving on its own thread until destroyed.
class ServerThread {
public:
    explicit ServerThread(uint32_t messagesPerSecond = bw::RoomRelaySettings{}.messagesPerSecond) {
        bw::RoomServerSettings s;
        s.bindAddress = "127.0.0.1";
        // Port 0 lets the system pick a free one, which port() reports after the start.
        s.port = 0;
        s.healthSeconds = 0;
        s.core.echoLog = false;
        s.core.catalogue = &bw::NetMessages::catalogue();
        s.relay.messagesPerSecond = messagesPerSecond;
        server_ = std::make_unique<bw::RoomServer>(s);
        // The start runs on the caller's thread, so ok(), port() and error() are settled when the
        // constructor returns. Without a successful start there is no thread, which is what ok()
        // tests.
        if (server_->start(error_)) thread_ = std::thread([this] { server_->run([this] { return stop_.load(); }); });
    }
    ~ServerThread() {
        // The flag must be set before the join, since run learns of the stop only through it.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    bool ok() const { return thread_.joinable(); }
    const std::string& error() const { return error_; }
    uint16_t port() const { return server_->port(); }
    std::thread& thread() { return thread_; }

private:
    std::unique_ptr<bw::RoomServer> server_;
    std::string error_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// 99th (or any) percentile of samples, which it reorders.
inline double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    // With 200 samples, p = 99 picks index 198; p = 100 would give 200 and is held to the last
    // index, 199.
    size_t k = std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * p / 100.0));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

}  // namespace bench
