#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/net/EnetTransport.hpp"
#include "platform/net/WireMessage.hpp"

namespace bw::test {

// A client of a real room server that speaks the wire format itself over ENet: for tests and tools that need
// to see (or send) exactly what goes over the socket, without an App around it.
class WireClient {
public:
    explicit WireClient(const std::string& address, EnetClientSettings settings = {});

    // Queues and sends at once (one datagram per call).
    void send(const msg::ClientMessage& m, NetChannel channel = NetChannel::Reliable);
    // Polls for at most `seconds` of wall time, handing every message from the server to `on`; returns true as
    // soon as `on` does, false when the time ran out or the connection closed.
    bool pump(double seconds, const std::function<bool(msg::ServerMessage&)>& on);
    // Connects and says Hello; true once welcomed.
    bool hello(const std::string& userId, const std::string& nickname, double seconds = 20);
    // Joins (or creates, or rejoins) a room and waits for JoinedRoom; the reply's fields land in `joined`.
    bool enter(const msg::ClientMessage& createOrJoin, msg::JoinedRoom& joined, double seconds = 20);

    bool connected() const { return connected_; }
    bool closed() const { return closed_; }
    DisconnectCause cause() const { return cause_; }
    DisconnectCause kickedWith() const { return kicked_; }
    NetTransport& transport() { return *transport_; }

private:
    std::unique_ptr<NetTransport> transport_;
    bool connected_ = false;
    bool closed_ = false;
    DisconnectCause cause_ = DisconnectCause::None;
    DisconnectCause kicked_ = DisconnectCause::None;
};

}  // namespace bw::test
