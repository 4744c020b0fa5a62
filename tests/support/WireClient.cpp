/*
 * Talks to a server from the calling thread, with no thread of its own: connection state changes
 * only while pump runs. hello and enter each send a request and then pump with a handler that
 * stops at the awaited reply. Once the connection has closed, later pumps return false at once.
 */
#include "WireClient.hpp"

#include <chrono>
#include <thread>

namespace bw::test {

WireClient::WireClient(const std::string& address, EnetClientSettings settings)
    : transport_(connectEnet(address, settings)) {}

void WireClient::send(const msg::ClientMessage& m, NetChannel channel) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!encodeMessage(m, bytes, error)) return;
    transport_->send(std::move(bytes), channel);
    transport_->flush();
}

// Waiting events are drained before the clock is checked, so even a zero time handles what has
// already arrived. When the handler returns true, the events behind that message stay in the
// transport for the next call.
bool WireClient::pump(double seconds, const std::function<bool(msg::ServerMessage&)>& on) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!closed_) {
        TransportEvent ev;
        bool any = false;
        while (!closed_ && transport_->poll(ev)) {
            any = true;
            if (ev.kind == TransportEvent::Kind::Connected) {
                connected_ = true;
                continue;
            }
            if (ev.kind == TransportEvent::Kind::Closed) {
                closed_ = true;
                cause_ = ev.cause;
                break;
            }
            msg::ServerMessage m;
            std::string error;
            if (!decodeMessage(ev.bytes, m, error)) continue;
            // Noted before the handler runs, since the handler gets a mutable message and may move
            // its contents out.
            if (auto* k = std::get_if<msg::Kicked>(&m)) kicked_ = k->cause;
            if (on && on(m)) return true;
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The time limit applies twice, once to connecting and once to the welcome, so 20 seconds can
// become about 40.
bool WireClient::hello(const std::string& userId, const std::string& nickname, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!connected_ && !closed_ && std::chrono::steady_clock::now() < until) pump(0.01, nullptr);
    if (!connected_) return false;
    send(msg::Hello{kNetProtocolVersion, "1", userId, nickname});
    return pump(seconds, [](msg::ServerMessage& m) { return std::holds_alternative<msg::Welcome>(m); });
}

// A refusal ends the wait early and leaves joined as it was. Success is read from its actor
// number, so pass in a fresh one.
bool WireClient::enter(const msg::ClientMessage& m, msg::JoinedRoom& joined, double seconds) {
    send(m);
    return pump(seconds, [&](msg::ServerMessage& s) {
        if (auto* j = std::get_if<msg::JoinedRoom>(&s)) {
            joined = std::move(*j);
            return true;
        }
        return std::holds_alternative<msg::OpFailed>(s);
    }) && joined.actor != 0;
}

}  // namespace bw::test
