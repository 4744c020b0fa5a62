// Batching per tick on the in-process network, which frames datagrams as the ENet transport does: a client of a
// four-player room sends and receives about one datagram per tick, and the room's counts match the client's.
#include "NetTestKit.hpp"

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
        if (d.size() > kDatagramBudget) EXPECT_EQ(d.size(), big.size() + 3) << "only a large message travels alone";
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

}  // namespace bw::test
