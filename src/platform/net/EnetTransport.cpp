/*
 * Carries a client's messages to and from a room server over UDP, with ENet doing the delivery.
 * Messages given to send() gather in two packers, and flush() turns them into datagrams on the
 * reliable or the stream channel once the connection is up. In the other direction poll() services
 * ENet, splits each arriving datagram into its messages and hands out one queued event per call.
 * No thread works in between, so the connect handshake and incoming traffic advance only while the
 * owner keeps polling. A failed setup also ends as a queued Closed event, so the owner learns of
 * it the same way as of a lost connection.
 */
#include "platform/net/EnetTransport.hpp"

#include <charconv>
#include <chrono>
#include <deque>

#include <enet/enet.h>
#include <fmt/format.h>

#include "platform/engine/Log.hpp"
#include "platform/net/NetClient.hpp"

namespace bw {

// Splits at the last colon, so "a:b:5055" gives host "a:b" and port 5055. `host` and `port` are
// written only on success; a refusal leaves them as they were.
bool parseHostPort(std::string_view text, std::string& host, uint16_t& port, std::string& error) {
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) {
        error = fmt::format("'{}' is not HOST:PORT", text);
        return false;
    }
    std::string_view p = text.substr(colon + 1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), value);
    // The end check refuses trailing characters, such as "5055x", where from_chars stops early
    // without an error. Parsing into an unsigned lets 70000 reach the range check instead of
    // wrapping in 16 bits.
    if (ec != std::errc() || end != p.data() + p.size() || value == 0 || value > 65535) {
        error = fmt::format("'{}' is not a port from 1 to 65535", p);
        return false;
    }
    host = std::string(text.substr(0, colon));
    port = static_cast<uint16_t>(value);
    return true;
}

namespace {

// Undoes the offset the room adds: 103 becomes the cause with value 3. The base itself (100),
// anything below it and anything past the last cause count as unknown, so the cast never makes a
// value outside the enum.
DisconnectCause causeFromData(uint32_t data) {
    if (data >= kEnetCauseBase && data < kEnetCauseBase + kDisconnectCauseCount && data != kEnetCauseBase)
        return static_cast<DisconnectCause>(data - kEnetCauseBase);
    return DisconnectCause::DisconnectByServerReasonUnknown;
}

class EnetTransport final : public NetTransport {
public:
    EnetTransport(std::string_view address, const EnetClientSettings& s) : address_(address), settings_(s) {
        std::string host, error;
        uint16_t port = 0;
        if (!parseHostPort(address, host, port, error)) { fail("Room server address refused: " + error); return; }
        if (enet_initialize() != 0) { fail("ENet could not start"); return; }
        initialised_ = true;
        ENetAddress to{};
        if (enet_address_set_host(&to, host.c_str()) != 0) { fail(fmt::format("'{}' does not resolve", host)); return; }
        to.port = port;
        host_ = enet_host_create(nullptr, 1, kEnetChannels, 0, 0);
        if (!host_) { fail("no UDP socket for the room server connection"); return; }
        host_->maximumPacketSize = maxDatagramBytes();
        host_->maximumWaitingData = 8 * maxDatagramBytes();
        peer_ = enet_host_connect(host_, &to, kEnetChannels, 0);
        if (!peer_) { fail("ENet refused the connection attempt"); return; }
        // With equal minimum and maximum the attempt is given up after this fixed time, whatever
        // round trip ENet has estimated; 0 keeps its default limit.
        enet_peer_timeout(peer_, 0, settings_.connectTimeoutMs, settings_.connectTimeoutMs);
    }

    ~EnetTransport() override {
        // The host has to be destroyed before ENet is shut down.
        close();
        if (initialised_) enet_deinitialize();
    }

    void send(std::span<const uint8_t> bytes, NetChannel channel) override {
        if (!peer_ || bytes.empty()) return;
        (channel == NetChannel::Stream ? stream_ : reliable_).add(bytes);
    }

    void flush() override {
        // Before the connection is up the packers keep what they hold, so messages sent early
        // leave with the first flush after it.
        if (!peer_ || !up_) return;
        sendAll(reliable_, kEnetReliableChannel, ENET_PACKET_FLAG_RELIABLE);
        sendAll(stream_, kEnetStreamChannel, 0);
        enet_host_flush(host_);
    }

    bool poll(TransportEvent& out) override {
        if (host_ && peer_) service();
        if (events_.empty()) return false;
        out = std::move(events_.front());
        events_.pop_front();
        return true;
    }

    // The peer lives inside the host, so it is let go first and the host destroyed last. A second
    // call finds both null and does nothing more, which lets the destructor call this again.
    void close() override {
        if (peer_) {
            flush();
            if (up_) goodbye();
            else enet_peer_reset(peer_);
            peer_ = nullptr;
        }
        if (host_) enet_host_destroy(host_);
        host_ = nullptr;
        events_.clear();
    }

    std::string address() const override { return address_; }
    NetTraffic traffic() const override { return traffic_; }

private:
    void fail(std::string why) {
        Log::Warning("{}", why);
        TransportEvent ev;
        ev.kind = TransportEvent::Kind::Closed;
        ev.cause = DisconnectCause::ExceptionOnConnect;
        events_.push_back(std::move(ev));
        if (peer_) enet_peer_reset(peer_);
        peer_ = nullptr;
    }

    // A disconnect after what is queued, acknowledged by the server within a moment or given up on: the server
    // then hears the goodbye at once, even over a lossy link, instead of by time-out.
    void goodbye() {
        enet_peer_disconnect_later(peer_, kEnetClientGoodbye);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        ENetEvent ev;
        // Blocks the caller for at most about 300 ms, in waits of up to 10 ms. Messages that still
        // arrive are discarded, but their packets belong to us and must be freed.
        while (std::chrono::steady_clock::now() < until) {
            int got = enet_host_service(host_, &ev, 10);
            if (got < 0 || (got > 0 && ev.type == ENET_EVENT_TYPE_DISCONNECT)) return;
            if (got > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
        enet_peer_reset(peer_);
    }

    void sendAll(DatagramPacker& packer, uint8_t channel, uint32_t flags) {
        if (packer.empty()) return;
        traffic_.messagesOut += packer.messageCount();
        for (auto& d : packer.datagrams()) {
            ENetPacket* packet = enet_packet_create(d.data(), d.size(), flags);
            // ENet owns the packet once the send succeeds; after a failed send it is still ours to
            // destroy.
            if (!packet || enet_peer_send(peer_, channel, packet) != 0) {
                if (packet) enet_packet_destroy(packet);
                continue;
            }
            traffic_.datagramsOut++;
            traffic_.bytesOut += d.size();
        }
        packer.clear();
    }

    void service() {
        ENetEvent ev;
        // A disconnect clears peer_ inside the loop, which ends it.
        while (peer_ && enet_host_service(host_, &ev, 0) > 0) {
            switch (ev.type) {
                case ENET_EVENT_TYPE_CONNECT: {
                    up_ = true;
                    // Replaces the connect time-out, which would otherwise stay in force for the
                    // whole connection.
                    enet_peer_timeout(peer_, 0, settings_.timeoutMs, settings_.timeoutMs);
                    // Loss must not make ENet hold back the stream: the newest state is what the receiver wants.
                    enet_peer_throttle_configure(peer_, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                                 ENET_PEER_PACKET_THROTTLE_SCALE, 0);
                    TransportEvent t;
                    t.kind = TransportEvent::Kind::Connected;
                    events_.push_back(std::move(t));
                    break;
                }
                case ENET_EVENT_TYPE_RECEIVE: {
                    std::span<const uint8_t> d(ev.packet->data, ev.packet->dataLength);
                    traffic_.datagramsIn++;
                    traffic_.bytesIn += d.size();
                    std::string error;
                    if (unpackDatagram(d, parts_, error)) {
                        traffic_.messagesIn += parts_.size();
                        for (auto part : parts_) {
                            TransportEvent t;
                            t.kind = TransportEvent::Kind::Message;
                            // Copied because the parts point into the ENet packet, which is
                            // destroyed below.
                            t.bytes.assign(part.begin(), part.end());
                            events_.push_back(std::move(t));
                        }
                    } else {
                        Log::Warning("Datagram from the room server dropped: {}", error);
                    }
                    enet_packet_destroy(ev.packet);
                    break;
                }
                case ENET_EVENT_TYPE_DISCONNECT: {
                    TransportEvent t;
                    t.kind = TransportEvent::Kind::Closed;
                    // Never connected is a failed connect, whatever the data says. After that, 0
                    // means the server went silent, and other values are decoded, so 104 gives
                    // cause 4.
                    t.cause = !up_ ? DisconnectCause::ExceptionOnConnect
                              : ev.data == 0 ? DisconnectCause::ClientTimeout
                                             : causeFromData(ev.data);
                    events_.push_back(std::move(t));
                    peer_ = nullptr;  // ENet has reset it
                    up_ = false;
                    break;
                }
                case ENET_EVENT_TYPE_NONE: break;
            }
        }
    }

    std::string address_;
    EnetClientSettings settings_;
    bool initialised_ = false;
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool up_ = false;
    std::deque<TransportEvent> events_;
    // One packer per channel, as reliability is set for a whole packet.
    DatagramPacker reliable_, stream_;
    std::vector<std::span<const uint8_t>> parts_;
    NetTraffic traffic_;
};

}  // namespace

std::unique_ptr<NetTransport> connectEnet(std::string_view address, const EnetClientSettings& settings) {
    return std::make_unique<EnetTransport>(address, settings);
}

void useRoomServer(NetClient& client, std::string address, EnetClientSettings settings) {
    // The connector keeps its own copies of the address and settings, since it runs after this
    // call has returned; each run makes a new transport.
    client.setConnector([address = std::move(address), settings] { return connectEnet(address, settings); });
}

}  // namespace bw
