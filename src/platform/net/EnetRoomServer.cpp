#include "platform/net/EnetRoomServer.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include <enet/enet.h>
#include <fmt/format.h>

#include "platform/net/EnetTransport.hpp"

namespace bw {

namespace {
PeerId idOf(ENetPeer* p) { return static_cast<PeerId>(reinterpret_cast<uintptr_t>(p->data)); }
std::string describe(const ENetAddress& a) {
    char name[64] = {};
    enet_address_get_host_ip(&a, name, sizeof name);
    return fmt::format("{}:{}", name, a.port);
}

// A group's send about every 2 ms: passes come no closer than that anyway.
RoomServerSettings withSendGroups(RoomServerSettings s) {
    s.tickRate = std::clamp(s.tickRate, 1.0, 1000.0);
    s.relay.sendGroups = static_cast<uint32_t>(std::clamp(std::lround(1.0 / s.tickRate / 0.002), 1L, 64L));
    return s;
}

// ENet walks a host's peer slots up to its peerCount two or three times in every service call and flush; a
// server's thousands of slots, most of them free, cost more than the datagrams a pass reads. Its walks are kept
// to the highest slot in use and this many above it: ENet gives a new connection the lowest free slot, and a
// service call reads at most 256 datagrams, so a connection finds a free slot whenever the host has one.
constexpr size_t kFreeSlotsWalked = 256;

void fitPeerSlots(ENetHost* h, size_t allocated) {
    size_t n = h->peerCount;
    while (n > 0 && h->peers[n - 1].state == ENET_PEER_STATE_DISCONNECTED) --n;
    h->peerCount = std::min(allocated, n + kFreeSlotsWalked);
}
}  // namespace

RoomServer::RoomServer(RoomServerSettings settings)
    : settings_(withSendGroups(std::move(settings))),
      started_(std::chrono::steady_clock::now()),
      clock_([this] { return now(); }),
      relay_(clock_, *this, settings_.core, settings_.relay) {}

RoomServer::~RoomServer() {
    for (size_t i = 0; i < hosts_.size(); ++i) {
        hosts_[i]->peerCount = peerSlots_[i];
        enet_host_destroy(hosts_[i]);
    }
    if (initialised_) enet_deinitialize();
}

double RoomServer::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

bool RoomServer::start(std::string& error) {
    if (enet_initialize() != 0) {
        error = "ENet could not start";
        return false;
    }
    initialised_ = true;
    ENetAddress at{};
    if (enet_address_set_host_ip(&at, settings_.bindAddress.c_str()) != 0) {
        error = fmt::format("bind address '{}' is not an IPv4 address", settings_.bindAddress);
        return false;
    }
    at.port = settings_.port;
    // ENet numbers a socket's peers in 12 bits. Beyond that many connections the server opens more sockets on
    // the same port (SO_REUSEPORT): the kernel keeps each client on one of them by its address and port.
    const size_t perSocket = ENET_PROTOCOL_MAXIMUM_PEER_ID;
    size_t wanted = std::max<size_t>(settings_.maxConnections, 1);
    size_t sockets = (wanted + perSocket - 1) / perSocket;
    if (sockets > 1) {
        // Sockets with SO_REUSEPORT would also share the port with another server of the same user: a plain
        // bind first refuses a port in use (and picks the free one when any was asked for).
        ENetSocket probe = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress probed{};
        bool bound = probe != ENET_SOCKET_NULL && enet_socket_bind(probe, &at) == 0 &&
                     enet_socket_get_address(probe, &probed) == 0;
        if (probe != ENET_SOCKET_NULL) enet_socket_destroy(probe);
        if (!bound) {
            error = fmt::format("cannot listen on {}:{} (in use?)", settings_.bindAddress, at.port);
            return false;
        }
        at.port = probed.port;
    }
    for (size_t i = 0; i < sockets; ++i) {
        ENetHost* h = sockets == 1 ? enet_host_create(&at, wanted, kEnetChannels, 0, 0) : sharedPortHost(at, perSocket);
        if (!h) {
            error = fmt::format("cannot listen on {}:{} (in use?)", settings_.bindAddress, at.port);
            return false;
        }
        hosts_.push_back(h);
        peerSlots_.push_back(h->peerCount);
        fitPeerSlots(h, h->peerCount);
        // Twice the message limit reaches the relay, which refuses and counts it; ENet drops anything larger unread.
        h->maximumPacketSize = 2 * maxDatagramBytes();
        h->maximumWaitingData = 4 * maxDatagramBytes();
        // ENet's own 256 KiB hold a few milliseconds of a thousand rooms' datagrams.
        int buffer = static_cast<int>(std::min<size_t>(settings_.socketBufferBytes, 1u << 30));
        enet_socket_set_option(h->socket, ENET_SOCKOPT_RCVBUF, buffer);
        enet_socket_set_option(h->socket, ENET_SOCKOPT_SNDBUF, buffer);
        ENetAddress bound{};
        enet_socket_get_address(h->socket, &bound);
        at.port = bound.port;  // the first socket's port, when any free one was asked for
    }
    int received = 0;  // what the kernel gave (ENet's get_option does not read buffer sizes)
    socklen_t length = sizeof received;
    getsockopt(hosts_[0]->socket, SOL_SOCKET, SO_RCVBUF, &received, &length);
    port_ = at.port;
    nextSend_ = now();
    nextHealth_ = now() + settings_.healthSeconds;
    core().log().info(
        "Listening on {}:{} ({} connections at most on {} socket{}, {} ticks a second, receive buffer {} KiB)",
        settings_.bindAddress, port_, sockets == 1 ? wanted : sockets * perSocket, sockets, sockets == 1 ? "" : "s",
        settings_.tickRate, received / 1024);
    return true;
}

ENetHost* RoomServer::sharedPortHost(const ENetAddress& at, size_t peers) {
    ENetHost* h = enet_host_create(nullptr, peers, kEnetChannels, 0, 0);
    if (!h) return nullptr;
    // ENet binds its socket without SO_REUSEPORT: this host gets one that has it, bound to the shared port.
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    int on = 1;
    if (s == ENET_SOCKET_NULL || setsockopt(s, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
        enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1) != 0 || enet_socket_bind(s, &at) != 0) {
        if (s != ENET_SOCKET_NULL) enet_socket_destroy(s);
        enet_host_destroy(h);
        return nullptr;
    }
    enet_socket_destroy(h->socket);
    h->socket = s;
    enet_socket_get_address(s, &h->address);
    return h;
}

void RoomServer::sendDatagram(PeerId peer, std::span<const uint8_t> d, NetChannel channel) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    bool reliable = channel == NetChannel::Reliable;
    ENetPacket* packet = enet_packet_create(d.data(), d.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet) return;
    if (enet_peer_send(it->second, reliable ? kEnetReliableChannel : kEnetStreamChannel, packet) != 0)
        enet_packet_destroy(packet);
}

void RoomServer::closeConnection(PeerId peer) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    // After what is queued (the Kicked message) has gone out.
    enet_peer_disconnect_later(it->second, kEnetCauseBase + static_cast<uint32_t>(DisconnectCause::DisconnectByServerLogic));
    peers_.erase(it);
}

bool RoomServer::handleEvents(double until) {
    bool drained = true;
    for (size_t i = 0; i < hosts_.size(); ++i) drained = handleEvents(i, until) && drained;
    return drained;
}

bool RoomServer::handleEvents(size_t index, double until) {
    ENetHost* host = hosts_[index];
    ENetEvent ev;
    // Each service call walks every peer slot twice and reads up to 256 datagrams, stopping early at a
    // connection that came or went. Fewer datagrams read, and no such stop, means the socket was drained: what
    // arrives meanwhile waits for the next pass rather than costing two more walks for a few datagrams. A send
    // that falls due stops the reading, so that bursts of arrivals do not hold off the sends.
    constexpr uint32_t kReadsPerService = 256;
    for (;;) {
        fitPeerSlots(host, peerSlots_[index]);
        uint32_t before = host->totalReceivedPackets;
        if (enet_host_service(host, &ev, 0) <= 0) return true;
        bool cameOrWent = false;
        do {
            cameOrWent = cameOrWent || ev.type != ENET_EVENT_TYPE_RECEIVE;
            handleEvent(ev);
        } while (enet_host_check_events(host, &ev) > 0);
        if (host->totalReceivedPackets - before < kReadsPerService && !cameOrWent) return true;
        if (now() >= until) return false;
    }
}

void RoomServer::handleEvent(ENetEvent& ev) {
    switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            PeerId id = nextPeer_++;
            if (nextPeer_ == 0) nextPeer_ = 1;
            ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
            enet_peer_timeout(ev.peer, 0, settings_.peerTimeoutMs, settings_.peerTimeoutMs);
            enet_peer_throttle_configure(ev.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                         ENET_PEER_PACKET_THROTTLE_SCALE, 0);
            peers_[id] = ev.peer;
            core().log().info("Connection {} from {}", id, describe(ev.peer->address));
            relay_.connected(id);
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE: {
            PeerId id = idOf(ev.peer);
            if (peers_.count(id))
                relay_.datagram(id, std::span<const uint8_t>(ev.packet->data, ev.packet->dataLength));
            enet_packet_destroy(ev.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
            PeerId id = idOf(ev.peer);
            if (peers_.erase(id)) {
                core().log().info("Connection {} dropped ({})", id,
                                  ev.data == kEnetClientGoodbye ? "closed by the client"
                                                                : "timed out or closed without a goodbye");
                relay_.lost(id);
            }
            ev.peer->data = nullptr;
            break;
        }
        case ENET_EVENT_TYPE_NONE: break;
    }
}

void RoomServer::sendDueGroups() {
    const uint32_t groups = relay_.sendGroups();
    const double step = 1.0 / settings_.tickRate / groups;
    double t = now();
    size_t first = tickTimes_.size();
    bool health = false;
    for (uint32_t n = 0; n < groups && t + 1e-4 >= nextSend_; ++n) {
        if (nextGroup_ == 0) {
            relay_.tick();
            health = health || (settings_.healthSeconds > 0 && t >= nextHealth_);
        }
        relay_.flushGroup(nextGroup_);
        if (tickTimes_.size() < 100000) tickTimes_.push_back(nextSend_);
        nextGroup_ = (nextGroup_ + 1) % groups;
        nextSend_ += step;
    }
    if (nextSend_ < t) nextSend_ = t + step;  // fell a whole tick behind: do not try to catch up in a burst
    if (tickTimes_.size() == first) return;
    for (ENetHost* h : hosts_) enet_host_flush(h);
    // From when a send was due until its datagrams are with the socket: the wait the load adds to every message.
    t = now();
    for (size_t i = first; i < tickTimes_.size(); ++i) tickTimes_[i] = t - tickTimes_[i];
    if (health) writeHealth();
}

void RoomServer::serviceOnce(uint32_t maxWaitMs) {
    double t = now();
    double untilSend = std::max(0.0, nextSend_ - t);
    double wait = std::min(untilSend, maxWaitMs / 1000.0);
    // ENet's service walks every peer slot (thousands on a server) each call, so a call per arriving datagram
    // would cost more than the datagrams themselves. A pass takes everything that arrived since the last one,
    // and passes come at most kPassSeconds apart: what arrives waits for its connection's send anyway.
    constexpr double kPassSeconds = 0.002;
    if (backlog_) {
        // The last pass stopped reading for a send: go on at once.
    } else if (t < lastPass_ + kPassSeconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(lastPass_ + kPassSeconds - t, wait)));
    } else if (wait > 0) {
        std::vector<pollfd> fds;
        for (ENetHost* h : hosts_) fds.push_back(pollfd{h->socket, POLLIN, 0});
        poll(fds.data(), fds.size(), static_cast<int>(std::ceil(wait * 1000)));
    }
    lastPass_ = now();
    sendDueGroups();
    backlog_ = !handleEvents(nextSend_);
}

void RoomServer::writeHealth() {
    double t = now();
    double span = settings_.healthSeconds + (t - nextHealth_);
    nextHealth_ = t + settings_.healthSeconds;
    const NetTraffic& tot = relay_.totalTraffic();
    uint64_t drops = relay_.drops().total() + core().log().problemCount();
    RoomServerHealth h;
    for (auto& name : core().roomNames()) {
        ++h.rooms;
        h.players += static_cast<size_t>(core().activePlayerCount(name));
    }
    h.connections = relay_.connectionCount();
    auto rate = [span](uint64_t now, uint64_t before) { return static_cast<double>(now - before) / span; };
    h.messagesInPerSecond = rate(tot.messagesIn, lastTotals_.messagesIn);
    h.messagesOutPerSecond = rate(tot.messagesOut, lastTotals_.messagesOut);
    h.bytesInPerSecond = rate(tot.bytesIn, lastTotals_.bytesIn);
    h.bytesOutPerSecond = rate(tot.bytesOut, lastTotals_.bytesOut);
    h.datagramsInPerSecond = rate(tot.datagramsIn, lastTotals_.datagramsIn);
    h.datagramsOutPerSecond = rate(tot.datagramsOut, lastTotals_.datagramsOut);
    h.dropped = drops - lastDrops_;
    if (!tickTimes_.empty()) {
        size_t k = std::min(tickTimes_.size() - 1, tickTimes_.size() * 99 / 100);
        std::nth_element(tickTimes_.begin(), tickTimes_.begin() + static_cast<std::ptrdiff_t>(k), tickTimes_.end());
        h.tickP99Ms = tickTimes_[k] * 1000;
    }
    tickTimes_.clear();
    lastTotals_ = tot;
    lastDrops_ = drops;
    health_ = h;
    core().log().info(
        "Health: {} rooms, {} players, {} connections; messages/s in {:.0f} out {:.0f}; bytes/s in {:.0f} out {:.0f}; "
        "datagrams/s in {:.0f} out {:.0f}; dropped {}; tick p99 {:.2f} ms",
        h.rooms, h.players, h.connections, h.messagesInPerSecond, h.messagesOutPerSecond, h.bytesInPerSecond,
        h.bytesOutPerSecond, h.datagramsInPerSecond, h.datagramsOutPerSecond, h.dropped, h.tickP99Ms);
}

void RoomServer::run(const std::function<bool()>& stopRequested) {
    while (!stopRequested()) serviceOnce(100);
    shutdown();
}

void RoomServer::shutdown() {
    if (hosts_.empty()) return;
    size_t rooms = core().roomNames().size();
    std::vector<PeerId> ids;
    for (auto& [id, _] : peers_) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (PeerId id : ids) core().kick(id, DisconnectCause::DisconnectByServerLogic);
    relay_.flush();
    for (ENetHost* h : hosts_) enet_host_flush(h);
    core().log().info("Server stopping: {} rooms closed, {} clients told", rooms, ids.size());
    // Give the disconnects a moment to be acknowledged, so clients hear it at once rather than by time-out.
    double until = now() + 1.0;
    ENetEvent ev;
    size_t connected = ids.size();
    while (connected > 0 && now() < until) {
        bool any = false;
        for (ENetHost* h : hosts_) {
            int got = enet_host_service(h, &ev, hosts_.size() == 1 ? 20 : 0);
            any = any || got > 0;
            if (got > 0 && ev.type == ENET_EVENT_TYPE_DISCONNECT) --connected;
            if (got > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
        if (!any && hosts_.size() > 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace bw
