#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/net/NetBatch.hpp"
#include "platform/net/NetTypes.hpp"

namespace bw {

struct TransportEvent {
    enum class Kind : uint8_t { Connected, Message, Closed };
    Kind kind = Kind::Message;
    std::vector<uint8_t> bytes;
    DisconnectCause cause = DisconnectCause::None;  // for Closed
};

// A client's connection to the room service. Made by the client's connector when it starts connecting; reports
// Connected (or Closed with the cause of failure), then the messages that arrive, then Closed once it ends.
class NetTransport {
public:
    virtual ~NetTransport() = default;
    // Queues one message (copied); it leaves with the others of this tick at the next flush().
    virtual void send(std::span<const uint8_t> bytes, NetChannel channel) = 0;
    // Sends what was queued since the last flush, in as few datagrams as fit.
    virtual void flush() {}
    // The next event that has arrived; false when there is none yet. A caller that passes the same event each
    // time lets the transport reuse its byte buffer.
    virtual bool poll(TransportEvent& out) = 0;
    // Ends the connection from this side. No events follow.
    virtual void close() = 0;
    virtual std::string address() const = 0;
    // What this connection carried so far.
    virtual NetTraffic traffic() const { return {}; }
};

}  // namespace bw
