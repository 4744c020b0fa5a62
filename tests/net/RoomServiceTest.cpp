/*
 * Devices simulated in one process talk to an in-process room service, and the tests check its
 * rules on stored calls, limits, the master role, property rights, streams, rejoining, room
 * lifetime and the lobby. An action runs on one device inside an AppScope, the harness is stepped
 * so that messages travel, and the result is read from the other devices' journals, their logs or
 * the service's core. Nothing arrives without stepping, so a check placed before the step sees the
 * old state. Device indices count from 0 and actor numbers from 1, so in a room joined in order
 * device 2 is actor 3. Tests that repeat a scenario build a new harness for each case, and the
 * others share the fixture's h.
 */
#include <gtest/gtest.h>

#include "NetTestKit.hpp"
#include "platform/net/InProcessNetwork.hpp"
#include "platform/net/WireMessage.hpp"

namespace bw::test {
namespace {

// Adds to the shared network fixture a view of what the room stores and a way to send hand-built
// messages. Latency is 0 unless a derived fixture passes another, so a few steps are enough for a
// message to cross.
class RoomService : public NetRoomTest {
protected:
    explicit RoomService(double latency = 0) : NetRoomTest(netTestOptions(latency)) {}
    // Covers only the room named "room". Objects read as "1001:+Probe" and calls as
    // "1001:Flip_RPC", without their arguments, so a test that cares about arguments checks a late
    // joiner's journal instead.
    std::vector<std::string> stored() { return h.network().core().storedEvents("room"); }

    // A client of its own that speaks the wire format directly, in "room" as `nickname`.
    std::unique_ptr<NetTransport> joinRaw(const std::string& nickname) {
        // Both messages go out without waiting for an answer, and the two steps afterwards let the
        // service take them in that order. The raw client gets the next actor number: with A and B
        // already in the room it is actor 3, which is why its own objects use view ids from 3001.
        auto raw = h.network().connect(nullptr, "raw");
        sendRaw(*raw, msg::Hello{kNetProtocolVersion, "1", nickname, "X"});
        sendRaw(*raw, msg::JoinRoom{"room", false, {}, "X"});
        h.step(2);
        return raw;
    }
    // Returns void because a gtest ASSERT may only stand in a void function. A failed encoding
    // ends this helper before anything is sent, but the calling test runs on.
    static void sendRaw(NetTransport& raw, const msg::ClientMessage& m) {
        std::vector<uint8_t> b;
        std::string e;
        ASSERT_TRUE(encodeMessage(m, b, e));
        raw.send(b, NetChannel::Reliable);
    }
};

TEST_F(RoomService, LateJoinerGetsPropertiesThenStoredCallsInSendOrder) {
    add("A");
    add("B");
    RoomOptions opts = NetHarness::defaultRoom();
    opts.CustomRoomProperties = {{"mode", 1}, {"map", 3}};
    ASSERT_TRUE(h.everyoneInRoom("room", opts));

    GameObject* probe = make(0, "Probe");
    ASSERT_NE(probe, nullptr);
    int id = probe->GetComponent<NetView>()->ViewID();
    // A view id is the owner's actor number times 1000 plus a running number: A is actor 1, so its
    // first object is 1001, and later tests meet B's first as 2001.
    EXPECT_EQ(id, 1001);
    // Two Flip_RPC calls with different values stand around another call, so the replay must keep
    // both and their order. Keeping just the latest call of each name would fail here.
    call(0, probe, "Flip_RPC", RpcTarget::AllStored, true);
    call(0, probe, "Spawn", RpcTarget::AllStored, 1.0f, 2.0f, uint8_t{3});
    call(0, probe, "Note", RpcTarget::All, std::string("live only"));
    call(0, probe, "Flip_RPC", RpcTarget::AllStored, false);
    {
        AppScope s(h.device(0));
        PropertyTable p{{"PlayerRank", 4.5f}};
        c(0).LocalPlayer()->SetCustomProperties(p);
    }
    h.step(5);
    // Four lines: the three stored calls and the "Note" sent with RpcTarget::All, which reaches
    // those present but is missing from C's replay below.
    EXPECT_EQ(j(1).matching("1001:").size(), 4u) << "B saw everything live";

    add("C");
    ASSERT_TRUE(h.joinRoom(2, "room"));
    h.step(3);
    std::vector<std::string> expected = {"1001:Flip_RPC(true)", "1001:Spawn(1,2,3) from 1", "1001:Flip_RPC(false)"};
    EXPECT_EQ(j(2).matching("1001:"), expected);
    // The join callback, with the room's properties, comes before the first replayed call.
    auto& lines = j(2).lines;
    // The callback's line goes on with the room's properties, so it is found by its prefix. Both
    // iterators point into the same journal, which makes comparing them a comparison of time.
    auto joined = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("OnJoinedRoom", 0) == 0; });
    auto firstCall = std::find(lines.begin(), lines.end(), "1001:Flip_RPC(true)");
    ASSERT_NE(joined, lines.end());
    EXPECT_LT(joined, firstCall);
    EXPECT_NE(joined->find("\"map\": int 3"), std::string::npos) << *joined;
    float rank = 0;
    // A set this before C came, so the value has to arrive with the player list. The argument 1 is
    // A's actor number, while c(2) is the third device.
    EXPECT_TRUE(c(2).player(1)->CustomProperties().tryGet("PlayerRank", rank));
    EXPECT_EQ(rank, 4.5f);
    // And live traffic after the replay.
    call(0, probe, "Note", RpcTarget::All, std::string("now"));
    h.step(2);
    EXPECT_EQ(j(2).lines.back(), "1001:Note(now)");
}

TEST_F(RoomService, StoredCallsAreRemovedPerObjectAndNameAndPerRoom) {
    add("A");
    ASSERT_TRUE(h.everyoneInRoom());
    GameObject* x = make(0, "Probe");
    GameObject* y = make(0, "Probe");
    call(0, x, "Flip_RPC", RpcTarget::AllStored, true);
    call(0, x, "Spawn", RpcTarget::AllStored, 1.0f, 1.0f, uint8_t{1});
    call(0, y, "Flip_RPC", RpcTarget::AllStored, true);
    {
        // A sender replacing its state: drop the old stored "Flip_RPC" of x, then send the fresh one.
        AppScope s(h.device(0));
        // Removal matches both view and name: x keeps its "Spawn", and y keeps its own "Flip_RPC".
        c(0).RemoveStoredCalls(*x->GetComponent<NetView>(), "Flip_RPC");
    }
    call(0, x, "Flip_RPC", RpcTarget::AllStored, false);
    h.step(3);
    // Stored before the removal: +1001, +1002, x Flip_RPC, x Spawn, y Flip_RPC. The third entry
    // goes and the fresh call is appended, so x's Flip_RPC now comes after y's instead of taking
    // its old place.
    std::vector<std::string> expected = {"1001:+Probe", "1002:+Probe", "1001:Spawn", "1002:Flip_RPC",
                                         "1001:Flip_RPC"};
    EXPECT_EQ(stored(), expected);

    add("B");
    ASSERT_TRUE(h.joinRoom(1, "room"));
    h.step(2);
    expected = {"1001:Spawn(1,1,1) from 1", "1002:Flip_RPC(true)", "1001:Flip_RPC(false)"};
    EXPECT_EQ(j(1).matching(":"), expected);

    {
        // The first stored call goes: what follows moves down and is still found by its name.
        AppScope s(h.device(0));
        c(0).RemoveStoredCalls(*x->GetComponent<NetView>(), "Spawn");
        c(0).RemoveStoredCalls(*y->GetComponent<NetView>(), "Flip_RPC");
    }
    h.step(2);
    expected = {"1001:+Probe", "1002:+Probe", "1001:Flip_RPC"};
    EXPECT_EQ(stored(), expected);
    {
        AppScope s(h.device(0));
        c(0).RemoveAllStoredCalls();
    }
    h.step(2);
    expected = {"1001:+Probe", "1002:+Probe"};
    EXPECT_EQ(stored(), expected) << "the objects stay, their calls go";
    // A call stored after others were dropped (where their bytes were) replays as itself alone.
    call(0, y, "Flip_RPC", RpcTarget::AllStored, false);
    add("C");
    ASSERT_TRUE(h.joinRoom(2, "room"));
    h.step(2);
    EXPECT_NE(viewOn(2, 1001), nullptr);
    EXPECT_NE(viewOn(2, 1002), nullptr);
    // "100" matches the calls of both objects, so a single line proves that none of the dropped
    // calls came back for either.
    EXPECT_EQ(j(2).matching("100"), std::vector<std::string>{"1002:Flip_RPC(false)"});
}

TEST_F(RoomService, StoredCallsAreBoundedPerMemberAndPerRoom) {
    add("A");
    add("B");
    ASSERT_TRUE(h.everyoneInRoom());
    GameObject* a = make(0, "Probe");
    GameObject* b = make(1, "Probe");
    h.step(2);
    auto& core = h.network().core();
    call(0, a, "Flip_RPC", RpcTarget::AllStored, true);
    h.step(2);
    // The size of one stored Flip_RPC serves as the unit for the byte limits. At 100 times that
    // size they stay out of the way while the count limits are tested.
    size_t one = core.storedCallBytes("room");
    ASSERT_GT(one, 0u);
    // A reference to the live settings: the limits change for the room already running, and the
    // call stored before them counts too.
    auto& bounds = core.settings();
    bounds.maxStoredCallsPerMember = 3;
    bounds.maxStoredBytesPerMember = 100 * one;
    bounds.maxStoredCalls = 5;
    bounds.maxStoredBytes = 100 * one;

    // One call is stored already and the limit is 3, so the first two bring A to 3 and the last is
    // refused.
    for (int i = 0; i < 3; ++i) call(0, a, "Flip_RPC", RpcTarget::AllStored, i % 2 == 0);  // the third is one too many
    h.step(3);
    EXPECT_EQ(core.storedCallCount("room", 1), 3u);
    EXPECT_TRUE(h.device(0).log().contains("The room service refused: stored call \"Flip_RPC\""));
    EXPECT_TRUE(h.device(0).log().contains("actor 1 has 3 stored calls"));
    EXPECT_EQ(j(1).count("1001:Flip_RPC"), 3u) << "a refused call is not relayed either";

    // A holds 3 of the room's 5 places, so B's first two calls fit. B's third would still be
    // within its own limit of 3, which leaves the room's limit as the one that refuses it.
    for (int i = 0; i < 3; ++i) call(1, b, "Flip_RPC", RpcTarget::AllStored, true);  // the room is full at 5
    h.step(3);
    EXPECT_EQ(core.storedCallCount("room"), 5u);
    EXPECT_TRUE(h.device(1).log().contains("room 'room' stores 5 calls"));

    bounds.maxStoredCalls = 100;
    // The limit becomes exactly what B, actor 2, already uses, so one more byte is too many. B has
    // 2 of its 3 calls and the room's count limit was just raised to 100, so only the byte limit
    // can refuse the next call.
    bounds.maxStoredBytesPerMember = core.storedCallBytes("room", 2);  // B's bytes are used up
    call(1, b, "Flip_RPC", RpcTarget::AllStored, false);
    h.step(3);
    EXPECT_EQ(core.storedCallCount("room", 2), 2u);
    EXPECT_TRUE(h.device(1).log().contains("the most a member keeps is 3 calls of"));

    // A joiner receives what was kept, and nothing more.
    add("C");
    ASSERT_TRUE(h.joinRoom(2, "room"));
    h.step(3);
    // Three calls of A and two of B. The three refused ones appear neither here nor in the counts
    // above.
    EXPECT_EQ(j(2).matching(":").size(), 5u);
}

TEST_F(RoomService, MasterSwitchesToLowestActivePlayerWhenTheMasterGoes) {
    struct Case {
        const char* how;
        bool timeOut;
    };
    for (Case cs : {Case{"leaves", false}, Case{"times out", true}}) {
        SCOPED_TRACE(cs.how);
        // Each way of going needs its own room and empty journals, since the master changes for
        // good and the callback is expected exactly once.
        NetHarness hh(netTestOptions());
        for (const char* n : {"A", "B", "C"}) hh.addDevice(n);
        CallbackLog logB(hh.device(1)), logC(hh.device(2));
        ASSERT_TRUE(hh.everyoneInRoom());
        GameObject* mob;
        {
            AppScope s(hh.device(0));
            mob = hh.client(0).InstantiateRoomObject("Mob", {1, -6, 0});
        }
        ASSERT_NE(mob, nullptr);
        // Room objects take ids from a range of their own instead of the creator's, so the id does
        // not tie the mob to A, who is about to go.
        int mobId = mob->GetComponent<NetView>()->ViewID();
        EXPECT_GE(mobId, kFirstRoomObjectViewId);
        hh.step(3);
        NetView* mobOnB = hh.client(1).findView(mobId);
        ASSERT_NE(mobOnB, nullptr);
        EXPECT_FALSE(mobOnB->IsMine());

        if (cs.timeOut) {
            // The time-out is set before the client falls silent and is kept short, so that it
            // runs out well within the steps that stepUntil allows below.
            hh.network().setTimeout(1.0);
            hh.network().timeOutClient(hh.device(0));
        } else {
            AppScope s(hh.device(0));
            hh.client(0).LeaveRoom(false);
        }
        ASSERT_TRUE(hh.stepUntil([&] { return hh.client(1).IsMasterClient(); }, 200));
        EXPECT_FALSE(hh.client(2).IsMasterClient());
        // Actors 2 and 3 remain, and the lower one becomes master. C's own view, its callback and
        // the service's core must all name the same actor.
        EXPECT_EQ(hh.client(2).CurrentRoom()->MasterClientId(), 2);
        EXPECT_EQ(journal(hh.device(2)).count("OnMasterClientSwitched(B)"), 1u);
        EXPECT_TRUE(hh.client(1).findView(mobId)->IsMine()) << "room objects belong to the new master";
        EXPECT_EQ(hh.network().core().masterActor("room"), 2);
    }
}

TEST_F(RoomService, HandedOverMasterStaysUntilItLeaves) {
    for (const char* n : {"A", "B", "C"}) add(n);
    ASSERT_TRUE(h.everyoneInRoom());
    {
        AppScope s(h.device(1));
        c(1).SetMasterClient(*c(1).player(3));  // only the master may hand over
    }
    h.step(3);
    EXPECT_EQ(h.network().core().masterActor("room"), 1);
    EXPECT_TRUE(h.network().core().log().contains("only the master client hands it over"));
    {
        AppScope s(h.device(0));
        c(0).SetMasterClient(*c(0).player(3));
    }
    // Devices that are not in a room are passed over, so the same check still works after C has
    // left. It holds at once if no device is in a room.
    auto everyoneSees = [&](int master) {
        for (size_t i = 0; i < h.size(); ++i)
            if (c(i).CurrentRoom() && c(i).CurrentRoom()->MasterClientId() != master) return false;
        return true;
    };
    ASSERT_TRUE(h.stepUntil([&] { return everyoneSees(3); }));
    EXPECT_TRUE(c(2).IsMasterClient());
    EXPECT_EQ(j(1).count("OnMasterClientSwitched(C)"), 1u) << testing::PrintToString(j(1).lines);
    {
        AppScope s(h.device(2));
        c(2).LeaveRoom(false);
    }
    // With C gone the choice falls back to the lowest actor present, which is A again. While C
    // stayed, the lower numbers of A and B did not take the role back.
    ASSERT_TRUE(h.stepUntil([&] { return everyoneSees(1); }));
    EXPECT_TRUE(c(0).IsMasterClient());
    EXPECT_EQ(j(1).count("OnMasterClientSwitched(A)"), 1u);
}

TEST_F(RoomService, RefusedWritesAreLoggedAndChangeNothing) {
    add("A");
    add("B");
    RoomOptions opts = NetHarness::defaultRoom();
    opts.CustomRoomProperties = {{"map", 1}};
    ASSERT_TRUE(h.everyoneInRoom("room", opts));
    struct Case {
        const char* what;
        size_t writer;
        int target;  // 0: the room, else an actor
        PropertyTable update;
        bool accepted;
    };
    // The rows pin down who may write what: the master writes room properties, a member may only
    // set LoadLevel there, and alone; a player's properties are the player's own, except that the
    // master may write TeamID, again alone. One key that is not allowed refuses the whole update.
    // The rows run in one room, so accepted values stay, and an accepted row must bring a value
    // that differs from the current one.
    const Case cases[] = {
        {"a member writes a room property", 1, 0, {{"map", 4}}, false},
        {"a member asks to start", 1, 0, {{"LoadLevel", true}}, true},
        {"a member writes LoadLevel with another key", 1, 0, {{"LoadLevel", true}, {"map", 4}}, false},
        {"the master writes a room property", 0, 0, {{"map", 2}}, true},
        {"a member writes its own property", 1, 2, {{"PlayerRank", 3.0f}}, true},
        {"a member writes the master's property", 1, 1, {{"PlayerRank", 9.0f}}, false},
        {"a member writes the master's team", 1, 1, {{"TeamID", 5}}, false},
        {"the master assigns a team", 0, 2, {{"TeamID", 2}}, true},
        {"the master writes a team and more", 0, 2, {{"TeamID", 3}, {"PlayerRank", 1.0f}}, false},
        {"the master writes another's rank", 0, 2, {{"PlayerRank", 0.5f}}, false},
    };
    for (auto& cs : cases) {
        SCOPED_TRACE(cs.what);
        // Joins the room's properties and those of both actors into one text, so a write that
        // lands in the wrong table shows up as well.
        auto snapshot = [&](size_t viewer) {
            auto* room = c(viewer).CurrentRoom();
            return room->CustomProperties().describe() + room->GetPlayer(1)->CustomProperties().describe() +
                   room->GetPlayer(2)->CustomProperties().describe();
        };
        std::string before = snapshot(0);
        // The service's log grows over all the rows, so refusals are counted from here: with 2 so
        // far, a refused row must end at 3 and an accepted one at 2.
        size_t refusals = h.network().core().log().count("Refused");
        {
            AppScope s(h.device(cs.writer));
            // SetCustomProperties returns true for the refused rows too: it only tells that the
            // request went out. The service's verdict comes with the steps below, in the writer's
            // log.
            if (cs.target == 0) ASSERT_TRUE(c(cs.writer).CurrentRoom()->SetCustomProperties(cs.update));
            else ASSERT_TRUE(c(cs.writer).player(cs.target)->SetCustomProperties(cs.update));
        }
        h.step(3);
        EXPECT_EQ(snapshot(0), snapshot(1)) << "both copies agree";
        EXPECT_EQ(snapshot(0) != before, cs.accepted) << snapshot(0);
        EXPECT_EQ(h.network().core().log().count("Refused"), refusals + (cs.accepted ? 0 : 1));
        EXPECT_EQ(h.device(cs.writer).log().contains("The room service refused"), !cs.accepted);
        h.device(cs.writer).log().clear();
    }
    // The open and visible flags and the size stay any member's to change.
    {
        AppScope s(h.device(1));
        // B is not the master, so these two calls show that the limits on property writes do not
        // extend to the room's own settings.
        c(1).CurrentRoom()->setIsOpen(false);
        c(1).CurrentRoom()->setMaxPlayers(2);
    }
    h.step(3);
    EXPECT_FALSE(c(0).CurrentRoom()->IsOpen());
    EXPECT_EQ(c(0).CurrentRoom()->MaxPlayers(), 2);
}

TEST_F(RoomService, BadPacketsAndForeignStreamsAreDroppedAndTheRoomGoesOn) {
    add("A");
    add("B");
    ASSERT_TRUE(h.everyoneInRoom());
    GameObject* probe = make(0, "Probe");
    auto* mine = probe->GetComponent<StreamProbe>();
    mine->aim = 30;
    h.step(3);
    auto* copy = viewOn(1, 1001)->gameObject().GetComponent<StreamProbe>();
    ASSERT_GT(copy->received, 0);
    EXPECT_EQ(copy->gotAim, 30);

    auto raw = joinRaw("intruder");
    auto truncated = [] {
        std::vector<uint8_t> b;
        std::string e;
        // A valid message that loses its last two bytes, so it fails in decoding and not by its
        // size.
        encodeMessage(msg::ClientMessage(msg::SetRoomProps{{{"map", 7}}}), b, e);
        b.resize(b.size() - 2);
        return b;
    }();
    raw->send(truncated, NetChannel::Reliable);
    // Ten bytes above the limit, to be refused for its length whatever the bytes say.
    raw->send(std::vector<uint8_t>(kMaxMessageBytes + 10, 3), NetChannel::Reliable);
    // Someone else's object: refused, the owner's values stand.
    sendRaw(*raw, msg::Stream{1, 0, {{1001, {static_cast<uint8_t>(WireType::Short), 0x39, 0x05,
                                        static_cast<uint8_t>(WireType::Vector2), 0, 0, 0, 0, 0, 0, 0, 0}}}});
    h.step(3);
    auto& log = h.network().core().log();
    EXPECT_TRUE(log.contains("Malformed message")) << "truncated";
    EXPECT_TRUE(log.contains("over the limit")) << "oversized";
    EXPECT_TRUE(log.contains("State of view 1001 from actor 3 refused"));
    EXPECT_EQ(copy->gotAim, 30);
    // The truncated message carried "map", so finding no such key shows that nothing of a
    // half-read update was applied.
    EXPECT_FALSE(c(0).CurrentRoom()->CustomProperties().has("map"));

    call(0, probe, "Note", RpcTarget::All, std::string("still here"));
    h.step(2);
    EXPECT_EQ(j(1).lines.back(), "1001:Note(still here)");
    raw->close();
}

TEST_F(RoomService, AStreamUpdateIsTakenWholeOrDroppedWhole) {
    add("A");
    add("B");
    ASSERT_TRUE(h.everyoneInRoom());
    // A client of its own streams its own object with whatever bytes each case holds.
    auto raw = joinRaw("streamer");
    sendRaw(*raw, msg::Instantiate{3001, "Probe", {}, 0, false, 0});
    h.step(3);
    NetView* view = viewOn(1, 3001);
    ASSERT_NE(view, nullptr);
    auto* copy = view->gameObject().GetComponent<StreamProbe>();

    // On the wire a value is its type byte followed by its bytes, lowest first: a short takes 3
    // bytes in all, a Vector2 9 and a bool 2. The byte positions in the messages expected below
    // follow from these sizes.
    constexpr auto S = static_cast<uint8_t>(WireType::Short), V = static_cast<uint8_t>(WireType::Vector2),
                   B = static_cast<uint8_t>(WireType::Bool);
    const std::vector<uint8_t> aim7 = {S, 7, 0}, pos12 = {V, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40};  // 7; (1, 2)
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        const char* logged;  // nullptr: taken without a word
        int16_t aim;
        Vector2 pos;
        bool read;  // the object's reader ran
    };
    // Bytes that cannot be decoded are caught before the object's reader runs, so aim 7 and (1, 2)
    // from the first row stay. Values that decode but do not fit do reach the reader: a wrong type
    // or a missing value reads as zero, and a surplus value is only reported. Example of a
    // position: the short fills bytes 0 to 2, the Vector2's type is byte 3 and its x bytes 4 to 7,
    // so y starts at byte 8 with 2 of its 4 bytes left.
    const Case cases[] = {
        {"whole", join({aim7, pos12}), nullptr, 7, {1, 2}, true},
        {"an unknown type", join({{S, 9, 0}, {77, 1, 2}}), "unknown value type 77 at byte 3", 7, {1, 2}, false},
        {"a value cut short", join({{S, 9, 0}, {V, 0, 0, 0x80, 0x3F, 0, 0}}), "truncated: int at byte 8 needs 4 bytes, 2 left",
         7, {1, 2}, false},
        {"a bad bool at the end", join({{S, 9, 0}, pos12, {B, 2}}), "bad bool 2 at byte 13", 7, {1, 2}, false},
        {"values in another order", join({pos12, aim7}), "expected short, got Vector2", 0, {}, true},
        {"no values", {}, "no more values", 0, {}, true},
        {"a value too many", join({{S, 5, 0}, pos12, {B, 1}}), "1 values left unread", 5, {1, 2}, true},
        {"whole again", join({{S, 6, 0}, pos12}), nullptr, 6, {1, 2}, true},
    };
    // Counts up over all the cases, because stream updates are sequenced and each must be newer
    // than the last.
    uint32_t seq = 0;
    // Within this loop c is the case and hides the fixture's c(), so devices are reached through
    // h.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        h.device(1).log().clear();
        // Reset together with the log, so that each case can report its own error even when the
        // one before it already did.
        view->streamErrorLogged = false;
        int before = copy->received;
        sendRaw(*raw, msg::Stream{++seq, 0, {{3001, c.data}}});
        h.step(2);
        EXPECT_EQ(copy->received, before + (c.read ? 1 : 0));
        EXPECT_EQ(copy->gotAim, c.aim);
        EXPECT_EQ(copy->gotPos.x, c.pos.x);
        EXPECT_EQ(copy->gotPos.y, c.pos.y);
        if (c.logged) EXPECT_TRUE(h.device(1).log().contains(std::string("(view 3001) dropped: ") + c.logged));
        else EXPECT_FALSE(h.device(1).log().contains("dropped"));
    }
    raw->close();
}

// Gives each device's link 0.1 s, so a call from one device to another takes 0.2 s. Tests here
// have to step for seconds and not for a few frames.
class RoomServiceWithLatency : public RoomService {
protected:
    RoomServiceWithLatency() : RoomService(0.1) {}
};

TEST_F(RoomServiceWithLatency, MessagesTakeBothLinksLatency) {
    add("A");
    add("B");
    ASSERT_TRUE(h.everyoneInRoom());
    GameObject* probe = make(0, "Probe");
    // Joining and creating the object cross the slow links too. The object must exist on B before
    // the measured call, or its creation would blur the timing.
    h.stepSeconds(1);
    ASSERT_NE(viewOn(1, 1001), nullptr);

    double sentAt = h.network().now();
    call(0, probe, "Spawn", RpcTarget::AllStored, 0.0f, 0.0f, uint8_t{1});
    ASSERT_TRUE(h.stepUntil([&] { return j(1).count("1001:Spawn") == 1; }));
    double took = h.network().now() - sentAt;
    // A's 0.1 s to the room and 0.1 s on to B, plus at most a frame or two of queueing at each end.
    EXPECT_GE(took, 0.2 - 1e-6);
    // Time is read only between steps, so the arrival is seen up to a few frames late: the result
    // must lie between 0.2 and 0.25 s. The tiny allowance in the lower bound is for rounding in
    // the summed clock.
    EXPECT_LE(took, 0.2 + 3.0 / 60);
    // The server clock agrees across devices, so the receiver measures the travel time from the message info.
    ASSERT_EQ(j(1).lags.size(), 1u);
    EXPECT_NEAR(j(1).lags[0], took, 2.0 / 60);
    EXPECT_NEAR(c(0).Time(), h.network().now(), 2.0 / 60);
    EXPECT_NEAR(c(1).Time(), h.network().now(), 2.0 / 60);

    // Only B's link changes. A's 0.1 s up and B's 0.5 s down make the 0.6 s expected below.
    h.network().setLatency(h.device(1), 0.5);
    sentAt = h.network().now();
    call(0, probe, "Note", RpcTarget::All, std::string("slow"));
    ASSERT_TRUE(h.stepUntil([&] { return j(1).count("1001:Note") == 1; }));
    EXPECT_GE(h.network().now() - sentAt, 0.6 - 1e-6);
}

TEST_F(RoomServiceWithLatency, AQuickerLinkOvertakesASlowerOne) {
    add("A");
    add("B");
    add("C");
    ASSERT_TRUE(h.everyoneInRoom());
    GameObject* slow = make(0, "Probe");
    GameObject* quick = make(1, "Probe");
    h.stepSeconds(1);
    // Slowed only after both objects have reached everyone. A's call then needs 0.4 + 0.1 = 0.5 s
    // to reach C, while B's, sent a step later, needs 0.1 + 0.1 = 0.2 s and comes first.
    h.network().setLatency(h.device(0), 0.4);

    call(0, slow, "Note", RpcTarget::All, std::string("sent first"));
    h.step(1);
    call(1, quick, "Note", RpcTarget::All, std::string("sent second"));
    // Waits for the slower call, so both are in the journal when their order is compared.
    ASSERT_TRUE(h.stepUntil([&] { return j(2).count("1001:Note") == 1; }));
    std::vector<std::string> expected = {"2001:Note(sent second)", "1001:Note(sent first)"};
    EXPECT_EQ(j(2).matching(":Note("), expected) << "the room takes each datagram when it arrives";
}

TEST_F(RoomService, InactivePlayerRejoinsWithinItsTimeToLive) {
    struct Case {
        const char* what;
        double waitSeconds;
        bool rejoins;
    };
    // The room keeps an inactive player for 4000 ms: a wait of 2 s is inside that time and 6 s is
    // beyond it.
    for (Case cs : {Case{"within the time-to-live", 2, true}, Case{"after it", 6, false}}) {
        SCOPED_TRACE(cs.what);
        NetHarness hh(netTestOptions());
        hh.addDevice("A");
        hh.addDevice("B");
        CallbackLog logA(hh.device(0)), logB(hh.device(1));
        RoomOptions opts = NetHarness::defaultRoom();
        opts.PlayerTtl = 4000;
        ASSERT_TRUE(hh.everyoneInRoom("room", opts));
        NetClient& a = hh.client(0);
        NetClient& b = hh.client(1);
        GameObject* soldier;
        {
            AppScope s(hh.device(1));
            PropertyTable team{{"TeamID", 1}};
            b.LocalPlayer()->SetCustomProperties(team);
            soldier = b.Instantiate("Probe", {2, 0, 0});
            soldier->GetComponent<NetView>()->RPC("Spawn", RpcTarget::AllStored, 2.0f, 0.0f, uint8_t{1});
        }
        hh.step(3);
        ASSERT_NE(a.findView(2001), nullptr);

        hh.network().setTimeout(0.5);
        hh.network().timeOutClient(hh.device(1));
        ASSERT_TRUE(hh.stepUntil([&] { return b.NetworkClientState() == ClientState::Disconnected; }));
        EXPECT_EQ(journal(hh.device(1)).count("OnDisconnected(ClientTimeout)"), 1u);
        EXPECT_EQ(b.findView(2001), nullptr) << "out of the room, its objects are gone here";
        hh.step(2);
        EXPECT_EQ(journal(hh.device(0)).count("OnPlayerLeftRoom(B, inactive)"), 1u);
        ASSERT_NE(a.player(2), nullptr);
        EXPECT_TRUE(a.player(2)->IsInactive());
        EXPECT_NE(a.findView(2001), nullptr) << "the others keep an inactive player's objects";

        hh.stepSeconds(cs.waitSeconds);
        {
            AppScope s(hh.device(1));
            // True in both cases, since it only starts the attempt. Whether the place still exists
            // is learned from the service's answer.
            ASSERT_TRUE(b.ReconnectAndRejoin());
        }
        // Ends on either outcome, so the late case does not wait for a success that never comes.
        // The result itself is checked after it.
        hh.stepUntil([&] { return b.InRoom() || journal(hh.device(1)).count("OnJoinRoomFailed") > 0; });
        hh.step(3);
        EXPECT_EQ(b.InRoom(), cs.rejoins);
        if (cs.rejoins) {
            EXPECT_EQ(b.LocalPlayer()->ActorNumber(), 2);
            int team = -1;
            EXPECT_TRUE(b.LocalPlayer()->CustomProperties().tryGet("TeamID", team));
            EXPECT_EQ(team, 1);
            NetView* back = b.findView(2001);
            ASSERT_NE(back, nullptr) << "the rejoin brings the player's own object back";
            EXPECT_TRUE(back->IsMine());
            EXPECT_EQ(journal(hh.device(1)).count("2001:Spawn"), 2u) << "live, then replayed";
            EXPECT_FALSE(a.player(2)->IsInactive());
            // Once for the first join and once for the return: coming back as the same actor still
            // counts as entering.
            EXPECT_EQ(journal(hh.device(0)).count("OnPlayerEnteredRoom(B)"), 2u);
        } else {
            EXPECT_EQ(journal(hh.device(1)).count(fmt::format("OnJoinRoomFailed({})",
                                                              NetErrorCode::JoinFailedWithRejoinerNotFound)),
                      1u);
            EXPECT_EQ(a.player(2), nullptr);
            // This text differs from the earlier "OnPlayerLeftRoom(B, inactive)", so A hears of
            // B's leaving twice: first as inactive, then for good when the time-to-live ends.
            EXPECT_EQ(journal(hh.device(0)).count("OnPlayerLeftRoom(B)"), 1u) << "gone for good";
        }
    }
}

TEST_F(RoomService, LeaversObjectsStayUnlessTheRoomCleansUp) {
    for (bool cleanup : {false, true}) {
        SCOPED_TRACE(cleanup ? "cleans up" : "keeps");
        NetHarness hh(netTestOptions());
        hh.addDevice("A");
        hh.addDevice("B");
        RoomOptions opts = NetHarness::defaultRoom();
        opts.CleanupCacheOnLeave = cleanup;
        ASSERT_TRUE(hh.everyoneInRoom("room", opts));
        {
            AppScope s(hh.device(1));
            GameObject* g = hh.client(1).Instantiate("Probe", {0, 0, 0});
            g->GetComponent<NetView>()->RPC("Flip_RPC", RpcTarget::AllStored, true);
        }
        {
            AppScope s(hh.device(0));
            hh.client(0).InstantiateRoomObject("Mob", {0, 0, 0});
        }
        // Calls made inside the scopes go out when their device steps. That is why the mob is
        // stored before B's probe, although B made its object first.
        hh.step(3);
        ASSERT_NE(hh.client(0).findView(2001), nullptr);
        {
            AppScope s(hh.device(1));
            hh.client(1).LeaveRoom(false);
        }
        hh.step(3);
        EXPECT_EQ(hh.client(0).findView(2001) != nullptr, !cleanup);
        EXPECT_NE(hh.client(0).findView(kFirstRoomObjectViewId), nullptr) << "room objects never go with a player";
        // Cleaning up takes both the leaver's object and the calls stored for it. The mob, with
        // the first room object id, 500, stays in either case.
        std::vector<std::string> expected = {"500:+Mob"};
        if (!cleanup) expected = {"500:+Mob", "2001:+Probe", "2001:Flip_RPC"};  // A steps before B
        EXPECT_EQ(hh.network().core().storedEvents("room"), expected);
    }
}

TEST_F(RoomService, EmptyRoomLivesForItsTimeToLive) {
    add("A");
    add("B");
    RoomOptions opts = NetHarness::defaultRoom();
    // With 0 a leaver is forgotten at once, so the room is empty as soon as A has left and only
    // EmptyRoomTtl keeps it alive.
    opts.PlayerTtl = 0;
    opts.EmptyRoomTtl = 2000;
    ASSERT_TRUE(h.createRoom(0, "room", opts));
    {
        AppScope s(h.device(0));
        c(0).LeaveRoom();
    }
    h.stepSeconds(1);
    EXPECT_TRUE(h.network().core().hasRoom("room"));
    EXPECT_EQ(h.network().core().inactivePlayerCount("room"), 0) << "no time-to-live, no inactive place";
    ASSERT_TRUE(h.joinRoom(1, "room")) << "an empty room can still be joined";
    EXPECT_TRUE(c(1).IsMasterClient());
    {
        AppScope s(h.device(1));
        c(1).LeaveRoom();
    }
    // The time starts anew when B leaves: 1.9 s is still inside the 2 s, and 2.1 s is past it. Had
    // it run on from A's leaving, the room would be gone by the first check.
    h.stepSeconds(1.9);
    EXPECT_TRUE(h.network().core().hasRoom("room"));
    h.stepSeconds(0.2);
    EXPECT_FALSE(h.network().core().hasRoom("room"));
}

TEST_F(RoomService, ConnectionFaults) {
    add("A");
    add("B");
    h.network().refuseConnections(true, DisconnectCause::MaxCcuReached);
    {
        AppScope s(h.device(0));
        ASSERT_TRUE(c(0).ConnectUsingSettings());
    }
    h.step(3);
    EXPECT_EQ(j(0).count("OnDisconnected(MaxCcuReached)"), 1u);
    EXPECT_EQ(c(0).NetworkClientState(), ClientState::Disconnected);

    h.network().refuseConnections(false);
    ASSERT_TRUE(h.everyoneInRoom());
    // The service ends the connection here, so B hears both that it left the room and that it was
    // disconnected. For A, B is merely inactive, since the default room keeps a lost player's
    // place.
    h.network().dropClient(h.device(1));
    h.step(3);
    EXPECT_EQ(j(1).matching("OnLeftRoom").size(), 1u);
    EXPECT_EQ(j(1).count("OnDisconnected(DisconnectByServerLogic)"), 1u);
    EXPECT_EQ(j(0).count("OnPlayerLeftRoom(B, inactive)"), 1u);
}

TEST_F(RoomService, LobbyListsVisibleRoomsAndTheirPublishedKeys) {
    add("A");
    add("B");
    ASSERT_TRUE(h.connect(1));
    {
        AppScope s(h.device(1));
        c(1).JoinLobby();
    }
    h.step(2);
    EXPECT_TRUE(c(1).InLobby());
    // Updates are appended and never merged, so the last entry is the newest news about the one
    // room in this test.
    std::vector<RoomInfo> seen;
    struct Lister : NetCallbacks {
        std::vector<RoomInfo>* out;
        void OnRoomListUpdate(const std::vector<RoomInfo>& r) override { out->insert(out->end(), r.begin(), r.end()); }
    } lister;
    lister.out = &seen;
    c(1).AddCallbackTarget(&lister);

    RoomOptions opts = NetHarness::defaultRoom();
    opts.CustomRoomProperties = {{"mode", 2}, {"map", 1}, {"RoomRank", 3.5f}};
    // "map" is left out on purpose: it must be missing from the listing, which is compared below
    // with a table of just these two keys.
    opts.CustomRoomPropertiesForLobby = {"mode", "RoomRank"};
    ASSERT_TRUE(h.createRoom(0, "", opts));
    std::string name = c(0).CurrentRoom()->Name();
    EXPECT_FALSE(name.empty()) << "the service names unnamed rooms";
    h.step(2);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().Name, name);
    EXPECT_EQ(seen.back().PlayerCount, 1);
    EXPECT_EQ(seen.back().MaxPlayers, 4);
    PropertyTable published{{"mode", 2}, {"RoomRank", 3.5f}};
    EXPECT_EQ(seen.back().CustomProperties, published);

    {
        AppScope s(h.device(0));
        // Hiding a room is told to the lobby as a removal. The room itself lives on, which is why
        // creating another of the same name fails further down.
        c(0).CurrentRoom()->setIsVisible(false);
    }
    h.step(3);
    EXPECT_TRUE(seen.back().RemovedFromList);
    EXPECT_EQ(seen.back().Name, name);
    {
        AppScope s(h.device(1));
        c(1).JoinRoom("no such room");
    }
    h.step(3);
    EXPECT_EQ(j(1).count(fmt::format("OnJoinRoomFailed({})", NetErrorCode::GameDoesNotExist)), 1u);
    {
        AppScope s(h.device(1));
        c(1).CreateRoom(name, NetHarness::defaultRoom());
    }
    h.step(3);
    EXPECT_EQ(j(1).count(fmt::format("OnCreateRoomFailed({})", NetErrorCode::GameIdAlreadyExists)), 1u);
    c(1).RemoveCallbackTarget(&lister);
}

TEST_F(RoomService, ExpectedUsersHoldTheirPlaces) {
    for (const char* n : {"Host", "Friend", "Stranger"}) add(n);
    // Set before the device connects, since this is the id that the service compares with the
    // host's list of expected users.
    c(1).AuthUserId = "friend-id";
    RoomOptions opts = NetHarness::defaultRoom();
    // The host takes one place and the expected friend holds the other, so the room is full for a
    // stranger with only one player in it.
    opts.MaxPlayers = 2;
    opts.IsVisible = false;
    ASSERT_TRUE(h.connect(0));
    {
        AppScope s(h.device(0));
        c(0).CreateRoom("invite", opts, {"friend-id"});
    }
    h.step(3);
    ASSERT_TRUE(c(0).InRoom());
    EXPECT_EQ(c(0).CurrentRoom()->ExpectedUsers(), std::vector<std::string>{"friend-id"});
    EXPECT_FALSE(h.joinRoom(2, "invite")) << "the only free place is the friend's";
    EXPECT_EQ(j(2).count(fmt::format("OnJoinRoomFailed({})", NetErrorCode::GameFull)), 1u);
    EXPECT_TRUE(h.joinRoom(1, "invite"));
}

}  // namespace
}  // namespace bw::test
