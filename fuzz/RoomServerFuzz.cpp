// The room server's message handling under hostile input: two well-behaved players share a room, two hostile
// connections (each already welcomed and in a room of its own) send whatever the fuzzer makes, as raw
// datagrams, as single messages in a batch, or interleaved with ticks, clock jumps and reconnections. Nothing
// may crash or leak, and the calm room keeps both its players.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/NetMessages.hpp"
#include "platform/net/NetBatch.hpp"
#include "platform/net/NetClock.hpp"
#include "platform/net/RoomRelay.hpp"
#include "platform/net/WireMessage.hpp"

namespace {

using namespace bw;

class Sink final : public DatagramSink {
public:
    void sendDatagram(PeerId, std::span<const uint8_t>, NetChannel) override {}
    void closeConnection(PeerId peer) override {
        if (peer == kCalmA || peer == kCalmB) std::abort();  // only the hostile ones may be sent away
    }
    static constexpr PeerId kCalmA = 1, kCalmB = 2;
};

void say(RoomRelay& relay, PeerId peer, const msg::ClientMessage& m) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!encodeMessage(m, bytes, error)) std::abort();
    DatagramPacker p;
    p.add(bytes);
    for (auto& d : p.datagrams()) relay.datagram(peer, d);
}

void enter(RoomRelay& relay, PeerId peer, const std::string& room, bool create) {
    relay.connected(peer);
    std::string user = "u" + std::to_string(peer);
    say(relay, peer, msg::Hello{kNetProtocolVersion, "1", user, user});
    RoomOptions o;
    o.MaxPlayers = 4;
    o.PlayerTtl = 5000;
    if (create) say(relay, peer, msg::CreateRoom{room, o, {}, {}, user});
    else say(relay, peer, msg::JoinRoom{room, false, {}, user});
    say(relay, peer, msg::Instantiate{static_cast<int32_t>(peer) * kViewIdsPerActor + 1, "Player", {}, 0, false, 0});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ManualClock clock;
    Sink sink;
    RoomCoreSettings core;
    core.catalogue = &NetMessages::catalogue();
    core.maxRooms = 8;
    core.maxPlayersPerRoom = 4;
    RoomRelaySettings limits;
    limits.messagesPerSecond = 200;
    limits.sendGroups = 3;
    RoomRelay relay(clock, sink, core, limits);
    enter(relay, Sink::kCalmA, "calm", true);
    enter(relay, Sink::kCalmB, "calm", false);
    enter(relay, 3, "den", true);
    enter(relay, 4, "den", false);
    relay.flush();

    // Records: a control byte, a length byte, then that many bytes.
    size_t at = 0;
    while (at + 2 <= size) {
        uint8_t control = data[at];
        size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        std::span<const uint8_t> body(data + at + 2, length);
        at += 2 + length;
        PeerId peer = 3 + (control & 1);
        switch ((control >> 1) % 5) {
            case 0: relay.datagram(peer, body); break;
            case 1: {
                DatagramPacker p;
                p.add(body);
                for (auto& d : p.datagrams()) relay.datagram(peer, d);
                break;
            }
            case 2:
                clock.advance((control >> 4) * 0.25);
                relay.tick();
                relay.flush();
                break;
            case 3:
                relay.lost(peer);
                relay.connected(peer);
                break;
            case 4: relay.flushGroup((control >> 4) % 4); break;  // 3: no such group
        }
    }
    clock.advance(1);
    relay.tick();
    relay.flush();
    if (relay.core().activePlayerCount("calm") != 2) std::abort();
    return 0;
}
