// Relay rate: a 4-player room's streams through the room server, against a bare ENet relay that forwards each
// datagram to the other three as it arrives; same run, same four clients, same datagrams. The figure is stream
// messages delivered per second of the relay thread's CPU time (what one core can relay), in rounds that take
// turns; the room server should reach at least 0.8 of the bare relay.
//   bench_relay [--rate N] [--seconds S] [--rounds R] [--bytes B]
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include <CLI/CLI.hpp>

#include "PeerHost.hpp"

namespace {

using bench::PeerHost;
using bench::monotonicSeconds;
namespace msg = bw::msg;

// Reads another thread's CPU clock through its pthread handle, so that thread must not have been
// joined yet. If either call fails the result is 0, and drive turns a CPU difference of 0 into a
// rate of 0 instead of dividing by it.
double threadCpuSeconds(std::thread& t) {
    clockid_t id;
    timespec ts{};
    if (pthread_getcpuclockid(t.native_handle(), &id) != 0 || clock_gettime(id, &ts) != 0) return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Every datagram to every other connected peer, unchanged, at once.
class BareRelay {
public:
    BareRelay() {
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        // Port 0 lets the system pick a free port; the bound address is read back below to learn
        // which.
        a.port = 0;
        host_ = enet_host_create(&a, 8, bw::kEnetChannels, 0, 0);
        // ENet refuses packets above this size, so it must stay over the largest datagram the
        // clients build.
        host_->maximumPacketSize = 2 * bw::maxDatagramBytes();
        ENetAddress bound{};
        enet_socket_get_address(host_->socket, &bound);
        port_ = bound.port;
    }
    ~BareRelay() { enet_host_destroy(host_); }
    uint16_t port() const { return port_; }
    // Runs on the relay's own thread until stop is set. The 1 ms wait in the service call bounds
    // how long an idle relay takes to notice the stop.
    void run(const std::atomic<bool>& stop) {
        ENetEvent ev;
        while (!stop) {
            int got = enet_host_service(host_, &ev, 1);
            while (got > 0) {
                // A deceleration of 0 keeps ENet from lowering this peer's throttle when round
                // trips grow. A lowered throttle would make ENet drop unreliable packets on its
                // own and spoil the delivered count.
                if (ev.type == ENET_EVENT_TYPE_CONNECT)
                    enet_peer_throttle_configure(ev.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                                 ENET_PEER_PACKET_THROTTLE_SCALE, 0);
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    // peerCount is the number of slots the host was made with, not the number of
                    // connected peers, hence the state check.
                    for (size_t i = 0; i < host_->peerCount; ++i) {
                        ENetPeer* p = &host_->peers[i];
                        if (p != ev.peer && p->state == ENET_PEER_STATE_CONNECTED) enet_peer_send(p, ev.channelID, ev.packet);
                    }
                    // Each successful send queues the same packet and raises its reference count,
                    // and ENet frees it once the last copy has gone. With nobody to forward to the
                    // count stays 0 and the packet must be freed here; freeing it while queued
                    // would pull the data from under ENet.
                    if (ev.packet->referenceCount == 0) enet_packet_destroy(ev.packet);
                }
                // Takes the next event ENet has already read without going back to the socket, so
                // the inner loop empties one batch before the single flush.
                got = enet_host_check_events(host_, &ev);
            }
            enet_host_flush(host_);
        }
    }

private:
    ENetHost* host_ = nullptr;
    uint16_t port_ = 0;
};

struct Figures {
    double deliveredPerCpuSecond = 0;
    // Deliveries divided by three copies of every message sent in the window.
    double deliveredFraction = 0;
    double relayCpuShare = 0;  // of one core, over the window
    double p50Ms = 0, p99Ms = 0;  // sent to delivered, through the relay
};

struct Options {
    // At the default, four clients at 2000 a second with three receivers each ask the relay for
    // 24000 deliveries a second.
    double rate = 2000;  // stream messages each client sends per second
    double seconds = 4;
    int rounds = 3;
    size_t bytes = 40;   // a stream chunk's state bytes
};

// Clients: four in one room (the room server) or four on one relay (bare). `room` says which protocol they speak.
Figures drive(uint16_t port, std::thread& relayThread, bool room, const Options& o) {
    // Stays all zero when a setup step times out and drive returns early.
    Figures f;
    PeerHost clients(4);
    for (int i = 0; i < 4; ++i) clients.connect(port);
    // 0 means not in the room yet. The number later picks the view id each client streams for.
    std::vector<int> actor(4, 0);
    int welcomed = 0;
    auto handshake = [&](size_t i, std::span<const uint8_t> bytes) {
        msg::ServerMessage m;
        std::string e;
        if (!bw::decodeMessage(bytes, m, e)) return;
        if (std::holds_alternative<msg::Welcome>(m)) ++welcomed;
        if (auto* j = std::get_if<msg::JoinedRoom>(&m)) actor[i] = j->actor;
    };
    // Keeps the clients' traffic moving until the condition holds or the time runs out, and tells
    // which. Given a condition that is never true, it is a plain wait that still services the
    // network.
    auto pump = [&](double seconds, const std::function<bool()>& done) {
        double until = monotonicSeconds() + seconds;
        while (!done() && monotonicSeconds() < until) {
            clients.service(1, handshake);
            clients.flush();
        }
        return done();
    };
    if (!pump(10, [&] { return clients.connectedCount() == 4; })) return f;
    if (room) {
        for (size_t i = 0; i < 4; ++i) clients.send(i, msg::Hello{bw::kNetProtocolVersion, "1", "u" + std::to_string(i), "P" + std::to_string(i)});
        if (!pump(10, [&] { return welcomed == 4; })) return f;
        bw::RoomOptions ro;
        ro.MaxPlayers = 4;
        clients.send(0, msg::CreateRoom{"relay", ro, {}, {}, "P0"});
        // Client 0 being in the room shows that it exists, so the others can join it by name.
        if (!pump(10, [&] { return actor[0] != 0; })) return f;
        for (size_t i = 1; i < 4; ++i) clients.send(i, msg::JoinRoom{"relay", false, {}, "P" + std::to_string(i)});
        if (!pump(10, [&] { return std::all_of(actor.begin(), actor.end(), [](int a) { return a != 0; }); })) return f;
        // Creates the view whose id the stream chunks below carry, so the ids in both places must
        // be worked out the same way.
        for (size_t i = 0; i < 4; ++i) clients.send(i, msg::Instantiate{actor[i] * bw::kViewIdsPerActor + 1, "Player", {}, 0, false, 0});
        pump(0.3, [] { return false; });
    } else {
        // Nobody hands out actor numbers on the bare relay, so the clients take 1 to 4.
        for (size_t i = 0; i < 4; ++i) actor[i] = static_cast<int>(i) + 1;
    }

    uint64_t delivered = 0;
    std::vector<double> delays;
    bool counting = false;
    // The room server sends streams on as its own StreamEvent, while the bare relay passes on the
    // client's Stream unchanged, so the two are decoded as different message types. Anything else
    // leaves sent at -1 and is not counted. Sender and receiver share one process and clock, so
    // the difference is a true delay.
    auto onMessage = [&](size_t, std::span<const uint8_t> bytes) {
        double sent = -1;
        if (room) {
            msg::ServerMessage m;
            std::string e;
            if (bw::decodeMessage(bytes, m, e))
                if (auto* s = std::get_if<msg::StreamEvent>(&m)) sent = s->sentTime;
        } else {
            msg::ClientMessage m;
            std::string e;
            if (bw::decodeMessage(bytes, m, e))
                if (auto* s = std::get_if<msg::Stream>(&m)) sent = s->sentTime;
        }
        if (sent < 0 || !counting) return;
        ++delivered;
        delays.push_back((monotonicSeconds() - sent) * 1000);
    };

    const double warmup = 0.5;
    double start = monotonicSeconds();
    uint64_t sentCount = 0, sentInWindow = 0;
    uint32_t seq = 0;
    double cpuAtStart = 0, windowStart = 0;
    std::vector<uint8_t> state(o.bytes, 0x5A);
    for (;;) {
        double now = monotonicSeconds();
        // The CPU clock, window start and sent count are set in the same pass, so the figures
        // cover the same stretch. delivered needs no reset because onMessage counts nothing before
        // this.
        if (!counting && now - start >= warmup) {
            counting = true;
            cpuAtStart = threadCpuSeconds(relayThread);
            windowStart = now;
            sentInWindow = 0;
        }
        if (counting && now - windowStart >= o.seconds) break;
        // The total due since the start, not since the last pass: at 2000 a second, 0.5 s makes
        // 1000 due. After a late pass the inner loop sends the backlog, so the asked rate holds on
        // average.
        auto due = static_cast<uint64_t>((now - start) * o.rate);
        for (; sentCount < due; ++sentCount) {
            ++seq;
            for (size_t i = 0; i < 4; ++i) {
                msg::Stream s;
                s.seq = seq;
                s.sentTime = monotonicSeconds();
                s.chunks.push_back(msg::StreamChunk{actor[i] * bw::kViewIdsPerActor + 1, state});
                clients.send(i, s, bw::NetChannel::Stream);
            }
            // Counts one for all four clients' messages together.
            if (counting) ++sentInWindow;
        }
        clients.flush();
        // A zero wait keeps this loop spinning so sends go out on time; its CPU use is not in the
        // figure, which reads the relay thread alone.
        clients.service(0, onMessage);
    }
    double cpu = threadCpuSeconds(relayThread) - cpuAtStart;
    double wall = monotonicSeconds() - windowStart;
    counting = false;
    f.deliveredPerCpuSecond = cpu > 0 ? static_cast<double>(delivered) / cpu : 0;
    // Each counted round is 4 messages to 3 receivers: 8000 rounds in 4 s at 2000 a second make
    // 96000 expected deliveries.
    f.deliveredFraction = sentInWindow ? static_cast<double>(delivered) / static_cast<double>(3 * 4 * sentInWindow) : 0;
    f.relayCpuShare = cpu / wall;
    f.p50Ms = bench::percentile(delays, 50);
    f.p99Ms = bench::percentile(delays, 99);
    return f;
}

Figures roomServerRound(const Options& o) {
    bench::ServerThread server(10'000'000);
    if (!server.ok()) {
        std::fprintf(stderr, "bench_relay: %s\n", server.error().c_str());
        return {};
    }
    return drive(server.port(), server.thread(), true, o);
}

Figures bareRound(const Options& o) {
    BareRelay relay;
    std::atomic<bool> stop{false};
    std::thread t([&] { relay.run(stop); });
    Figures f = drive(relay.port(), t, false, o);
    // Set only after drive has returned, because drive reads the thread's CPU clock at its end.
    // The join must come before relay goes out of scope, or the thread would use a destroyed host.
    stop = true;
    t.join();
    return f;
}

void print(const char* what, const Figures& f) {
    std::printf("  %-12s %10.0f delivered per CPU second  (%.1f%% delivered, relay thread %.0f%% of a core, "
                "delay p50 %.2f ms p99 %.2f ms)\n",
                what, f.deliveredPerCpuSecond, 100 * f.deliveredFraction, 100 * f.relayCpuShare, f.p50Ms, f.p99Ms);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App cli{"bench_relay: the room server's relay rate against a bare ENet relay"};
    cli.add_option("--rate", o.rate, "stream messages each of the four clients sends per second")->capture_default_str();
    cli.add_option("--seconds", o.seconds, "measured seconds per round")->capture_default_str();
    cli.add_option("--rounds", o.rounds, "rounds of each relay, taking turns")->capture_default_str();
    cli.add_option("--bytes", o.bytes, "state bytes in each stream message")->capture_default_str();
    CLI11_PARSE(cli, argc, argv);

    std::printf("4 clients, %.0f stream messages a second each (%zu state bytes), %.1f s per round\n", o.rate, o.bytes,
                o.seconds);
    std::vector<double> ratios;
    for (int r = 1; r <= o.rounds; ++r) {
        std::printf("round %d\n", r);
        Figures a = roomServerRound(o);
        print("room server", a);
        Figures b = bareRound(o);
        print("bare relay", b);
        // A round whose bare relay measured nothing gives no ratio; if none does, the program
        // exits with 1.
        if (b.deliveredPerCpuSecond > 0) ratios.push_back(a.deliveredPerCpuSecond / b.deliveredPerCpuSecond);
    }
    std::sort(ratios.begin(), ratios.end());
    if (ratios.empty()) return 1;
    // The middle of the sorted ratios: index 1 of 3 rounds, and the higher of the two middle ones
    // for an even number.
    std::printf("relay rate, room server / bare ENet relay: median %.2f (rounds:", ratios[ratios.size() / 2]);
    for (double x : ratios) std::printf(" %.2f", x);
    std::printf(")\n");
    return 0;
}
