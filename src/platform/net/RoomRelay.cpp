/*
 * Sits between the datagram transport and RoomCore: it unpacks and rate-limits what comes in, and
 * packs what the core sends. Outgoing messages wait in two packers per peer until flush or
 * flushGroup hands them to the sink. Closing is delayed in the same way, so last messages still
 * leave. Peers live in peers_, and each group holds pointers to them, so both must be changed
 * together.
 */
#include "platform/net/RoomRelay.hpp"

#include <algorithm>

namespace bw {

RoomRelay::RoomRelay(const NetClock& clock, DatagramSink& sink, RoomCoreSettings core, RoomRelaySettings settings)
    : clock_(clock),
      sink_(sink),
      settings_(settings),
      core_(clock, *this, std::move(core)),
      groups_(std::max<uint32_t>(1, settings.sendGroups)) {}

// Starts by forgetting the id, so a reused one gets fresh counters and no second group entry. The
// token bucket starts full. The core is told last, when messages it sends in reply already have a
// queue to go to.
void RoomRelay::connected(PeerId id) {
    forget(id);
    Peer& p = peers_[id];
    p.tokens = settings_.messagesPerSecond;
    p.refilledAt = p.windowStart = clock_.now();
    // The smallest group, so that groups stay even as connections come and go.
    auto smallest = std::min_element(groups_.begin(), groups_.end(),
                                     [](const auto& a, const auto& b) { return a.size() < b.size(); });
    p.group = static_cast<uint32_t>(smallest - groups_.begin());
    smallest->emplace_back(id, &p);
    core_.peerConnected(id);
}

// The group entry must go along with the peer, as it holds a pointer to it. The last entry fills
// the gap, so order within a group is not kept.
void RoomRelay::forget(PeerId id) {
    auto it = peers_.find(id);
    if (it == peers_.end()) return;
    auto& g = groups_[it->second.group];
    auto at = std::find_if(g.begin(), g.end(), [id](const auto& e) { return e.first == id; });
    if (at != g.end()) {
        *at = g.back();
        g.pop_back();
    }
    peers_.erase(it);
}

// A token bucket that holds one second's worth. At 50 messages a second, 0.1 seconds of quiet
// earns 5 tokens, and a longer pause never saves more than 50. The warning appears once per
// window, while each dropped message is counted.
bool RoomRelay::admit(PeerId id, Peer& p) {
    double now = clock_.now();
    double rate = settings_.messagesPerSecond;
    p.tokens = std::min(rate, p.tokens + (now - p.refilledAt) * rate);
    p.refilledAt = now;
    if (p.tokens >= 1) {
        p.tokens -= 1;
        return true;
    }
    ++drops_.throttled;
    if (!p.throttledInWindow)
        core_.log().warning("Connection {} is over {} messages a second: its messages are dropped", id,
                            settings_.messagesPerSecond);
    p.throttledInWindow = true;
    return false;
}

void RoomRelay::datagram(PeerId id, std::span<const uint8_t> bytes) {
    auto it = peers_.find(id);
    if (it == peers_.end() || it->second.closing) return;
    Peer& p = it->second;
    p.traffic.datagramsIn++;
    p.traffic.bytesIn += bytes.size();
    total_.datagramsIn++;
    total_.bytesIn += bytes.size();
    std::string error;
    if (bytes.size() > maxDatagramBytes()) {
        ++drops_.oversized;
        core_.log().warning("Datagram of {} bytes from connection {} dropped: over the limit", bytes.size(), id);
        return;
    }
    if (!unpackDatagram(bytes, parts_, error)) {
        ++drops_.undecodable;
        core_.log().warning("Datagram from connection {} dropped: {}", id, error);
        return;
    }
    p.traffic.messagesIn += parts_.size();
    total_.messagesIn += parts_.size();
    for (auto part : parts_) {
        // The core may close this connection (or others) while handling a message.
        auto again = peers_.find(id);
        if (again == peers_.end() || again->second.closing) return;
        // The limit counts messages, not datagrams, so packing many into one gains nothing. A
        // refused message is skipped and the next one is still tried.
        if (!admit(id, again->second)) continue;
        core_.peerMessage(id, part);
    }
}

void RoomRelay::lost(PeerId id) {
    if (!peers_.count(id)) return;
    // Forgotten before the core hears of it, so anything the core still sends to this id is
    // dropped in sendToPeer.
    forget(id);
    std::erase(closing_, id);
    core_.peerLost(id);
}

void RoomRelay::sendToPeer(PeerId id, std::span<const uint8_t> bytes, NetChannel channel) {
    auto it = peers_.find(id);
    if (it == peers_.end() || it->second.closing) return;
    Peer& p = it->second;
    (channel == NetChannel::Stream ? p.stream : p.reliable).add(bytes);
}

void RoomRelay::closePeer(PeerId id) {
    auto it = peers_.find(id);
    if (it == peers_.end() || it->second.closing) return;
    // The flag stops traffic in both directions and keeps the id from being queued twice. The
    // connection itself stays until closeClosing.
    it->second.closing = true;
    closing_.push_back(id);
}

void RoomRelay::send(PeerId id, Peer& p, DatagramPacker& packer, NetChannel channel) {
    if (packer.empty()) return;
    p.traffic.messagesOut += packer.messageCount();
    total_.messagesOut += packer.messageCount();
    for (auto& d : packer.datagrams()) {
        p.traffic.datagramsOut++;
        p.traffic.bytesOut += d.size();
        total_.datagramsOut++;
        total_.bytesOut += d.size();
        sink_.sendDatagram(id, d, channel);
    }
    packer.clear();
}

void RoomRelay::sendQueued(PeerId id, Peer& p) {
    // Reliable messages go out first, then the stream.
    send(id, p, p.reliable, NetChannel::Reliable);
    send(id, p, p.stream, NetChannel::Stream);
}

void RoomRelay::flush() {
    for (auto& [id, p] : peers_) sendQueued(id, p);
    closeClosing();
}

void RoomRelay::flushGroup(uint32_t group) {
    if (group >= groups_.size()) return;
    for (auto& [id, p] : groups_[group]) sendQueued(id, *p);
    // Closing waits until the loop is done, because forget changes the group being walked. It
    // covers closing peers of all groups, not just this one.
    closeClosing();
}

void RoomRelay::closeClosing() {
    std::vector<PeerId> closing;
    // The list is swapped out so that a close requested during the loop lands in a fresh list and
    // waits for the next flush.
    closing.swap(closing_);
    for (PeerId id : closing) {
        auto it = peers_.find(id);
        if (it == peers_.end()) continue;
        sendQueued(id, it->second);  // its Kicked message goes before the close
        // Forgotten before the sink closes it, so a later lost() for this id finds no peer and
        // returns at once.
        forget(id);
        sink_.closeConnection(id);
    }
}

void RoomRelay::tick() {
    core_.tick();
    double now = clock_.now();
    std::vector<PeerId> overRate;
    for (auto& [id, p] : peers_) {
        if (now < p.windowStart + 1.0) continue;
        p.windowStart = now;
        // Counts windows in a row: with a limit of 5, five throttled windows close the connection,
        // and one clean window sets the count back to 0. A window lasts at least a second, longer
        // if tick runs late.
        p.throttledWindows = p.throttledInWindow ? p.throttledWindows + 1 : 0;
        p.throttledInWindow = false;
        if (p.throttledWindows >= settings_.throttledSecondsToDrop && !p.closing) overRate.push_back(id);
    }
    // Sorting makes the order of kicks and log lines depend on the ids, not on how peers_ is
    // walked.
    std::sort(overRate.begin(), overRate.end());
    for (PeerId id : overRate) {
        ++drops_.closedForRate;
        core_.log().warning("Connection {} closed: over the message rate for {} seconds", id,
                            settings_.throttledSecondsToDrop);
        core_.kick(id, DisconnectCause::DisconnectByServerLogic);
    }
}

const NetTraffic* RoomRelay::traffic(PeerId id) const {
    auto it = peers_.find(id);
    return it == peers_.end() ? nullptr : &it->second.traffic;
}

}  // namespace bw
