#pragma once
#include <memory>
#include <string>

#include "platform/net/NetTransport.hpp"
#include "platform/net/NetTypes.hpp"
#include "platform/net/RoomCore.hpp"
#include "platform/net/RoomRelay.hpp"

namespace bw {

class App;

// The room service inside the process: one RoomCore on a simulated clock, and any number of clients, each
// connected through the wire format. Every message takes the sender's one-way latency to reach the room and the
// receiver's to leave it, so a call from A reaches B after latency(A) + latency(B). Faults on demand: drop a
// client, time it out, refuse connections.
class InProcessNetwork {
public:
    struct Settings {
        RoomCoreSettings core{.name = "room", .region = "inproc"};
        RoomRelaySettings relay;
        double latency = 0;          // default one-way latency of every client, seconds
        double timeoutSeconds = 10;  // how long a silent connection takes to be declared lost
        // Sends per second from the room to each client, as the server's tick rate; 0: whenever the room has
        // handled what arrived (no wait, one datagram per client per pass).
        double roomTickRate = 0;
    };

    explicit InProcessNetwork(Settings settings);
    InProcessNetwork();
    ~InProcessNetwork();
    InProcessNetwork(const InProcessNetwork&) = delete;
    InProcessNetwork& operator=(const InProcessNetwork&) = delete;

    // The App's network client connects through this network from now on.
    void attach(App& app);
    // A raw connection, for callers that speak the wire format themselves.
    std::unique_ptr<NetTransport> connect(const void* clientKey = nullptr, std::string name = "raw");

    // Moves the simulated clock and lets the room handle what has arrived.
    void advance(double seconds);
    double now() const;
    // Lets the room handle everything due by now (clients' polls do this too).
    void pump();

    void setLatency(double oneWaySeconds);
    void setLatency(const App& app, double oneWaySeconds);
    void setTimeout(double seconds);
    void setRoomTickRate(double perSecond);

    // The room ends the client's connection: the client sees DisconnectByServerLogic.
    void dropClient(const App& app);
    // The connection goes silent both ways; after the time-out the client sees `cause` and the room loses the peer.
    void timeOutClient(const App& app, DisconnectCause cause = DisconnectCause::ClientTimeout);
    // The App drops off the network for `seconds`: the room ends its connection (as dropClient) and its new
    // connections fail with ExceptionOnConnect until then.
    void cutOff(const App& app, double seconds);
    // New connections fail with `cause` while set.
    void refuseConnections(bool refuse, DisconnectCause cause = DisconnectCause::ExceptionOnConnect);

    RoomCore& core();
    // The room's side of every connection: its traffic counts and what it refused.
    RoomRelay& relay();
    // Messages still in flight, both ways.
    size_t inFlight() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace bw
