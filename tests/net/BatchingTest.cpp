// Batching per tick on the in-process network, which frames datagrams as the ENet transport does: a client of a
// four-player room sends and receives about one datagram per tick, and the room's counts match the client's.
#include <map>
#include <set>

#include "NetTestKit.hpp"
#include "platform/net/RoomRelay.hpp"

namespace bw::test {

namespace {
class Batching : public NetRoomTest {
protected:
    Batching() : NetRoomTest(netTestOptions(0.03)) {}
    void SetUp() override { h.network().setRoomTickRate(30); }
};
}  // namespace

TEST_F(Batching, AClientOfAFourPlayerRoomUsesAboutOneDatagramPerTickEachWay) {
    for (const char* n : {"A", "B", "C", "D"}) add(n);
    ASSERT_TRUE(h.everyoneInRoom());
    std::vector<GameObject*> probes;
    for (size_t i = 0; i < 4; ++i) probes.push_back(make(i, "Probe"));
    h.stepSeconds(1);
    std::vector<NetTraffic> before;
    for (size_t i = 0; i < 4; ++i) before.push_back(c(i).Traffic());
    const int seconds = 5;
    for (int f = 0; f < seconds * 60; ++f) {
        for (size_t i = 0; i < 4; ++i) probes[i]->GetComponent<StreamProbe>()->pos = {f * 0.01f, 0};
        // A fire-like call from each device four times a second.
        if (f % 15 == 0)
            for (size_t i = 0; i < 4; ++i) call(i, probes[i], "Note", RpcTarget::All, std::string("bang"));
        h.step();
    }
    for (size_t i = 0; i < 4; ++i) {
        NetTraffic t = c(i).Traffic();
        double inPerSecond = double(t.datagramsIn - before[i].datagramsIn) / seconds;
        double outPerSecond = double(t.datagramsOut - before[i].datagramsOut) / seconds;
        double messagesIn = double(t.messagesIn - before[i].messagesIn) / seconds;
        EXPECT_LT(inPerSecond, 35) << "device " << i;
        EXPECT_LT(outPerSecond, 35) << "device " << i;
        // Three senders' streams and calls: several messages ride in each datagram.
        EXPECT_GT(messagesIn, 2.5 * inPerSecond) << "device " << i;
        int other = static_cast<int>((i + 1) % 4 + 1) * kViewIdsPerActor + 1;
        ASSERT_NE(viewOn(i, other), nullptr);
        EXPECT_GT(viewOn(i, other)->gameObject().GetComponent<StreamProbe>()->received, 100) << "device " << i;
    }
    // The room counts the same traffic from its side (but for what is still on its way).
    uint64_t clientOut = 0, clientIn = 0;
    for (size_t i = 0; i < 4; ++i) clientOut += c(i).Traffic().messagesOut, clientIn += c(i).Traffic().messagesIn;
    const NetTraffic& room = h.network().relay().totalTraffic();
    EXPECT_NEAR(double(room.messagesIn), double(clientOut), 4 * 6);
    EXPECT_NEAR(double(room.messagesOut), double(clientIn), 4 * 12);
}

TEST(DatagramFraming, PacksWithinTheBudgetAndRefusesBrokenBatches) {
    DatagramPacker p;
    std::vector<uint8_t> small(100, 1), big(kDatagramBudget * 3, 2);
    for (int i = 0; i < 30; ++i) p.add(small);
    p.add(big);
    p.add(small);
    ASSERT_EQ(p.messageCount(), 32u);
    std::vector<std::span<const uint8_t>> parts;
    std::string error;
    size_t total = 0;
    for (auto& d : p.datagrams()) {
        if (d.size() > kDatagramBudget) {
            EXPECT_EQ(d.size(), big.size() + 3) << "only a large message travels alone";
        }
        ASSERT_TRUE(unpackDatagram(d, parts, error)) << error;
        total += parts.size();
    }
    EXPECT_EQ(total, 32u);
    EXPECT_LE(p.datagrams().size(), 5u);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> bad{
        {"empty", {}},
        {"no marker", {0x01, 0x02}},
        {"only a marker", {kBatchMarker}},
        {"zero length", {kBatchMarker, 0x00}},
        {"length past the end", {kBatchMarker, 0x05, 1, 2}},
        {"unfinished length", {kBatchMarker, 0x80}},
        {"overlong length", {kBatchMarker, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (auto& c : bad) {
        EXPECT_FALSE(unpackDatagram(c.bytes, parts, error)) << c.what;
        EXPECT_TRUE(parts.empty()) << c.what;
    }
    std::vector<uint8_t> huge(maxDatagramBytes() + 1, kBatchMarker);
    EXPECT_FALSE(unpackDatagram(huge, parts, error));
}

// A server spreads its sends over the tick in groups: each connection is in one group, the groups stay even as
// connections come and go, a group's flush sends only its own connections' queues, and a connection the room
// closes gets its last message and its close with whichever group goes next.
TEST(RelaySendGroups, EachConnectionIsSentToWithItsOwnGroupOnly) {
    struct Sink final : DatagramSink {
        std::map<PeerId, int> datagrams;
        std::vector<PeerId> closed;
        void sendDatagram(PeerId peer, std::span<const uint8_t>, NetChannel) override { ++datagrams[peer]; }
        void closeConnection(PeerId peer) override { closed.push_back(peer); }
    } sink;
    ManualClock clock;
    RoomRelaySettings settings;
    settings.sendGroups = 3;
    RoomRelay relay(clock, sink, {}, settings);
    ASSERT_EQ(relay.sendGroups(), 3u);
    auto say = [&](PeerId peer, const msg::ClientMessage& m) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(encodeMessage(m, bytes, error));
        DatagramPacker p;
        p.add(bytes);
        for (auto& d : p.datagrams()) relay.datagram(peer, d);
    };
    auto hello = [&](PeerId peer) { say(peer, msg::Hello{kNetProtocolVersion, "1", "u" + std::to_string(peer), "n"}); };
    // Each group's flush: which connections got a datagram (a Welcome or a Pong is queued for each).
    auto flushEach = [&] {
        std::vector<std::set<PeerId>> got;
        for (uint32_t g = 0; g < relay.sendGroups(); ++g) {
            sink.datagrams.clear();
            relay.flushGroup(g);
            std::set<PeerId> peers;
            for (auto& [peer, n] : sink.datagrams) peers.insert(peer);
            got.push_back(peers);
        }
        return got;
    };
    for (PeerId p = 1; p <= 7; ++p) {
        relay.connected(p);
        hello(p);
    }
    auto groups = flushEach();
    std::set<PeerId> all;
    for (auto& g : groups) {
        EXPECT_GE(g.size(), 2u);
        EXPECT_LE(g.size(), 3u);
        for (PeerId p : g) EXPECT_TRUE(all.insert(p).second) << "connection " << p << " in two groups";
    }
    EXPECT_EQ(all.size(), 7u);

    // One of the largest group leaves; the newcomers go to the smallest groups.
    PeerId gone = *groups[0].begin();
    relay.lost(gone);
    for (PeerId p : {8u, 9u}) {
        relay.connected(p);
        hello(p);
    }
    for (PeerId p = 1; p <= 7; ++p)
        if (p != gone) say(p, msg::Ping{1.0});
    groups = flushEach();
    size_t smallest = 99, largest = 0, count = 0;
    for (auto& g : groups) {
        EXPECT_FALSE(g.count(gone));
        smallest = std::min(smallest, g.size());
        largest = std::max(largest, g.size());
        count += g.size();
    }
    EXPECT_EQ(count, 8u);
    EXPECT_LE(largest - smallest, 1u);

    // Kicked from the last group: its message and its close go with the first group's flush.
    PeerId kicked = *groups[2].begin();
    relay.core().kick(kicked, DisconnectCause::DisconnectByServerLogic);
    sink.datagrams.clear();
    relay.flushGroup(0);
    EXPECT_EQ(sink.datagrams[kicked], 1);
    EXPECT_EQ(sink.closed, std::vector<PeerId>{kicked});
    EXPECT_EQ(relay.traffic(kicked), nullptr);
    EXPECT_TRUE(flushEach()[2].empty()) << "nothing queued is left behind";
}

}  // namespace bw::test
