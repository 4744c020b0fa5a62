/*
 * Tests how calls, state streams, object destruction, offline mode and level changes behave on
 * networked objects shared by several devices. A test adds devices, brings them into a room, acts
 * on one of them, steps the harness so that messages travel, and then compares journals and logs.
 * What is checked before a step shows what happened inside the send itself, and what is checked
 * after it shows what the other devices received. View IDs tell the objects apart: 1001 is the
 * first object of actor 1 and 2001 the first of actor 2.
 */
#include <gtest/gtest.h>

#include <functional>

#include "NetTestKit.hpp"
#include "platform/engine/SceneManager.hpp"

namespace bw::test {
namespace {

class NetViews : public NetRoomTest {
protected:
    // The options are a parameter so that LevelSync can derive from this fixture with scene
    // syncing switched on.
    explicit NetViews(NetHarnessOptions o = netTestOptions()) : NetRoomTest(std::move(o)) {}
};

TEST_F(NetViews, ToAllRunsOnTheSenderFirst) {
    add("A");
    add("B");
    ASSERT_TRUE(h.everyoneInRoom());
    GameObject* probe = make(0, "Probe");
    // Lets the creation reach B first, so that B has an object for the calls below to land on.
    h.step(2);

    call(0, probe, "Note", RpcTarget::All, std::string("hello"));
    EXPECT_EQ(j(0).lines.back(), "1001:Note(hello)") << "ran inside the send";
    EXPECT_EQ(j(1).count("1001:Note"), 0u) << "no other peer has seen it yet";
    call(0, probe, "Tell", RpcTarget::Others, std::string("psst"));
    EXPECT_EQ(j(0).count("1001:Tell"), 0u) << "to others leaves the sender out";
    h.step(2);
    std::vector<std::string> expected = {"1001:Note(hello)", "1001:Tell(psst)"};
    // The whole list is compared, so this also proves that B received the two calls in the order
    // they were sent.
    EXPECT_EQ(j(1).matching("1001:"), expected);
    EXPECT_EQ(j(0).count("1001:Note"), 1u) << "the room does not echo it back";
}

TEST_F(NetViews, SameNameOnDifferentObjectsNeverCollides) {
    add("A");
    add("B");
    ASSERT_TRUE(h.everyoneInRoom());
    GameObject* soldier = make(0, "Probe");
    GameObject* mob = make(0, "Mob", true);
    GameObject* twin = make(0, "Twin");
    h.step(2);
    // The mob belongs to the room, so its ID is read from the view and not assumed to follow the
    // player's 1001 and 1002.
    int mobId = mob->GetComponent<NetView>()->ViewID();

    call(0, soldier, "Spawn", RpcTarget::AllStored, 1.0f, 2.0f, uint8_t{3});
    call(0, mob, "Spawn", RpcTarget::AllStored, uint8_t{1}, 5.0f, -6.0f, uint8_t{10});
    call(0, twin, "Note", RpcTarget::All, std::string("both"));
    h.step(2);
    for (size_t i : {0u, 1u}) {
        SCOPED_TRACE(i);
        std::vector<std::string> expected = {"1001:Spawn(1,2,3) from 1", std::to_string(mobId) + ":MobSpawn(1,5,-6,10)",
                                             "1002:Note(both)", "1002:Note(both)"};
        // The fragment "0" picks out the handled calls: 1001 and 1002 contain it, and so does the
        // 10 in the mob's line. The callbacks noted in this test have no 0 in them.
        EXPECT_EQ(j(i).matching("0"), expected) << "each call reaches one object, and every handler on it";
        EXPECT_FALSE(h.device(i).log().contains("dropped"));
    }
}

// Answers a note with a longer note of its own from inside the handler, then reads its argument again.
class Answerer : public Component {
public:
    // Set by the test after AddComponent, before any call can reach note().
    NetView* view = nullptr;
    void note(const std::string& text) {
        // The length check ends the exchange: "hi" has 2 characters and is answered, while the
        // answer has 39 and is not. Without it each answer would call this handler again without
        // end.
        if (text.size() < 20) view->RPC("Note", RpcTarget::All, text + ", answered at length from the handler");
        journal(app()).add("read after answering: " + text);
    }
};

TEST_F(NetViews, AHandlerThatSendsKeepsItsOwnArguments) {
    add("A");
    ASSERT_TRUE(h.everyoneInRoom());
    GameObject* probe = make(0, "Probe");
    h.step(2);
    AppScope s(h.device(0));
    auto* answerer = probe->AddComponent<Answerer>();
    answerer->view = probe->GetComponent<NetView>();
    ASSERT_TRUE(answerer->view->registerCall("Note", answerer, &Answerer::note));

    // Remembers where the journal stands, so that the callbacks from joining stay out of the
    // comparison below.
    size_t before = j(0).lines.size();
    call(0, probe, "Note", RpcTarget::All, std::string("hi"));
    // The recorder registered first and notes "hi" first. The answer then runs to its end inside
    // the outer handler: the recorder notes it and the answerer reads it back. Only after that
    // does the outer handler read its own text again, which must still be "hi" although a longer
    // string has passed through the same path.
    std::vector<std::string> expected = {"1001:Note(hi)", "1001:Note(hi, answered at length from the handler)",
                                         "read after answering: hi, answered at length from the handler",
                                         "read after answering: hi"};
    EXPECT_EQ(std::vector<std::string>(j(0).lines.begin() + static_cast<ptrdiff_t>(before), j(0).lines.end()), expected);
}

// flip has the right types and is registered under a wrong name; spawn has the right name but
// lacks the byte and the message info; spawnInfo matches the catalogue in full.
class BadHandlers : public Component {
public:
    void flip(bool) {}
    void spawn(float, float) {}
    void spawnInfo(float, float, uint8_t, const NetMessageInfo&) {}
};

TEST_F(NetViews, CatalogueCatchesMisspeltNamesAndWrongTypes) {
    add("A");
    ASSERT_TRUE(h.everyoneInRoom());
    GameObject* probe = make(0, "Probe");
    AppScope s(h.device(0));
    auto* view = probe->GetComponent<NetView>();
    auto* bad = probe->AddComponent<BadHandlers>();
    auto& log = h.device(0).log();

    EXPECT_FALSE(view->registerCall("Flip_Rpc", bad, &BadHandlers::flip));
    EXPECT_TRUE(log.contains("no remote call \"Flip_Rpc\" in the catalogue (names match case included; \"Flip_RPC\" exists)"));
    EXPECT_FALSE(view->registerCall("Spawn", bad, &BadHandlers::spawn));
    EXPECT_TRUE(log.contains("handler of \"Spawn\" takes (float, float), the catalogue has (float, float, byte, "
                             "message info) or (byte, float, float, byte)"));
    EXPECT_TRUE(view->registerCall("Spawn", bad, &BadHandlers::spawnInfo));
    // A refused registration must leave nothing behind, or calls under the wrong name would still
    // find a handler.
    EXPECT_FALSE(view->hasHandler("Flip_Rpc"));

    size_t before = j(0).lines.size();
    // Name and types are right here, only the target is wrong. A stored call sent as a plain one
    // would not be kept for players who join later.
    view->RPC("Flip_RPC", RpcTarget::All, true);
    EXPECT_TRUE(log.contains("\"Flip_RPC\" is sent to all, stored, not to all"));
    // The literal 5 is an int, while the catalogue has a short. Values are not converted to fit,
    // even when they would.
    view->RPC("Hit", RpcTarget::All, 5, std::string("A"), uint8_t{1}, false);
    EXPECT_TRUE(log.contains("\"Hit\" sent with (int, string, byte, bool), the catalogue has (short, string, byte, bool)"));
    // To-all calls run on the sender inside the send, so an unchanged journal shows that the
    // refusal came before the local handlers ran.
    EXPECT_EQ(j(0).lines.size(), before) << "refused sends run nowhere";

    // The check on properties is as strict: 1.5f is a float and "map" an int, and "teamID" below
    // differs from the listed "TeamID" by one capital.
    EXPECT_FALSE(c(0).CurrentRoom()->SetCustomProperties({{"map", 1.5f}}));
    EXPECT_TRUE(log.contains("room property \"map\" is int, not float"));
    EXPECT_FALSE(c(0).LocalPlayer()->SetCustomProperties({{"teamID", 1}}));
    EXPECT_TRUE(log.contains("\"teamID\" is not a player property"));
}

TEST_F(NetViews, IllTypedOrUnknownCallsAreDroppedWithAWarning) {
    add("A");
    add("B");
    ASSERT_TRUE(h.everyoneInRoom());
    GameObject* probe = make(0, "Probe");
    h.step(2);
    c(0).setCatalogue(nullptr);  // a sender that does not check, as an older or broken client would be
    h.network().core().setCatalogue(nullptr);  // and a room that relays anything: the receiver still refuses

    // Three ways to be wrong: an int where the handler takes a bool, a name with the wrong case,
    // and a Hit with three arguments instead of four.
    call(0, probe, "Flip_RPC", RpcTarget::AllStored, 5);
    call(0, probe, "Flip_Rpc", RpcTarget::All, true);
    call(0, probe, "Hit", RpcTarget::All, int16_t{5}, std::string("A"), uint8_t{1});
    h.step(2);
    // The log of B, the receiving side, which here has to judge the calls by its own handlers.
    auto& log = h.device(1).log();
    EXPECT_TRUE(log.contains("Remote call \"Flip_RPC\" on 'Probe' (view 1001) dropped: it carries (int), the handler takes (bool)"));
    EXPECT_TRUE(log.contains("Remote call \"Flip_Rpc\" dropped: 'Probe' (view 1001) has no handler of that name"));
    EXPECT_TRUE(log.contains("Remote call \"Hit\" on 'Probe' (view 1001) dropped"));
    EXPECT_EQ(j(1).matching("1001:").size(), 0u);

    // A correct call after the three bad ones must still arrive.
    call(0, probe, "Flip_RPC", RpcTarget::AllStored, true);
    h.step(2);
    EXPECT_EQ(j(1).matching("1001:"), std::vector<std::string>{"1001:Flip_RPC(true)"}) << "the receiver goes on";
}

TEST_F(NetViews, AMemberCannotCallForAnotherPlayersObject) {
    add("A");
    add("B");
    add("H");
    ASSERT_TRUE(h.everyoneInRoom());
    make(0, "Probe");  // A's, and A is the master client
    h.step(2);
    c(2).setCatalogue(nullptr);  // a hostile member checks nothing before sending
    // H's own copy of A's object. A call on it carries view 1001, just as a call from A would.
    GameObject* onH = viewOn(2, 1001) ? &viewOn(2, 1001)->gameObject() : nullptr;
    ASSERT_NE(onH, nullptr);
    struct Case {
        const char* what;
        std::function<void()> send;
    };
    // Nothing is sent while the table is built; the lambdas run in the loop below, and the harness
    // is stepped after the last one.
    const Case cases[] = {
        {"an owner's stored call", [&] { call(2, onH, "Spawn", RpcTarget::AllStored, 1e8f, 0.0f, uint8_t{1}); }},
        {"an owner's call", [&] { call(2, onH, "Note", RpcTarget::All, std::string("mine now")); }},
        {"a bullet hit", [&] { call(2, onH, "Hit", RpcTarget::All, int16_t{999}, std::string("H"), uint8_t{1}, true); }},
        {"a blow in another's name",
         [&] { call(2, onH, "Hit", RpcTarget::All, int16_t{999}, std::string("B"), uint8_t{0}, true); }},
        {"a call the game does not have", [&] { call(2, onH, "Explode", RpcTarget::All); }},
    };
    for (auto& k : cases) k.send();
    h.step(3);
    // Only A and B are looked at: H is the sender, and a to-all call runs on its sender's device
    // without waiting for the room.
    for (size_t i : {0u, 1u}) EXPECT_EQ(j(i).matching("1001:"), std::vector<std::string>{}) << "device " << i;
    // The room keeps only the creation of the probe. Had the refused Spawn been stored, it would
    // be replayed to each player who joins later.
    EXPECT_EQ(h.network().core().storedEvents(c(0).CurrentRoom()->Name()), std::vector<std::string>{"1001:+Probe"});
    auto& room = h.network().core().log();
    // Each refusal names its own rule: ownership for Spawn, the kind for the first Hit, the doer's
    // name for the second, and the catalogue for Explode.
    EXPECT_TRUE(room.contains("\"Spawn\" is sent by the object's owner (actor 1), not actor 3"));
    EXPECT_TRUE(room.contains("\"Hit\" of kind 1 is decided by the master client (actor 1), not actor 3"));
    EXPECT_TRUE(room.contains("\"Hit\" names \"B\" as its doer, but actor 3 is \"H\""));
    EXPECT_TRUE(room.contains("\"Explode\" with (no arguments) is not a call of the game"));
    EXPECT_TRUE(h.device(2).log().contains("The room service refused: call on view 1001 dropped")) << "told why";

    // What a member may do still goes through: a blow in its own name.
    call(2, onH, "Hit", RpcTarget::All, int16_t{5}, std::string("H"), uint8_t{0}, false);
    h.step(3);
    // The full list again, so a refused call that arrived late would fail the test here.
    EXPECT_EQ(j(0).matching("1001:"), std::vector<std::string>{"1001:Hit(5,H,0,false)"});
}

TEST_F(NetViews, StateStreamAtTheSerializationRate) {
    add("A");
    add("B");
    ASSERT_TRUE(h.everyoneInRoom());
    GameObject* probe = make(0, "Probe");
    auto* mine = probe->GetComponent<StreamProbe>();
    mine->aim = -45;
    mine->pos = {1.5f, -2};
    // Ten updates a second, so the one simulated second below should bring about 10. The bounds of
    // 9 and 11 allow for where the second starts between two updates.
    c(0).setSerializationRate(10);
    h.step(10);
    NetView* copyView = c(1).findView(1001);
    ASSERT_NE(copyView, nullptr);
    auto* copy = copyView->gameObject().GetComponent<StreamProbe>();
    // Updates that came in while the copy was being set up are subtracted, so only those of the
    // measured second count.
    int before = copy->received;
    h.stepSeconds(1);
    EXPECT_GE(copy->received - before, 9);
    EXPECT_LE(copy->received - before, 11);
    EXPECT_EQ(copy->gotAim, -45);
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(copy->gotPos, (Vector2{1.5f, -2}));
    copy->aim = 90;  // the copy is not the owner: it never streams
    h.step(10);
    EXPECT_EQ(mine->received, 0);
    EXPECT_EQ(mine->gotAim, 0);
}

TEST_F(NetViews, NetworkDestroyIsForTheOwnerOrTheMaster) {
    add("A");
    add("B");
    ASSERT_TRUE(h.everyoneInRoom());
    // B's first object, hence 2001. A, on device 0, is the master client and does not own it.
    GameObject* probe = make(1, "Probe");  // B's object
    h.step(2);
    ASSERT_NE(c(0).findView(2001), nullptr);
    {
        AppScope s(h.device(0));
        c(0).Destroy(&c(0).findView(2001)->gameObject());  // the master may
    }
    h.step(3);
    EXPECT_EQ(c(0).findView(2001), nullptr);
    EXPECT_EQ(c(1).findView(2001), nullptr);
    // The stored creation must go together with the object, or a player who joins later would be
    // given it again.
    EXPECT_TRUE(h.network().core().storedEvents("room").empty());

    GameObject* other = make(0, "Probe");
    h.step(2);
    {
        AppScope s(h.device(1));
        // B is neither the owner of 1001 nor the master client, so its own client refuses, and the
        // object has to survive on both devices.
        c(1).Destroy(&c(1).findView(1001)->gameObject());
    }
    h.step(2);
    EXPECT_TRUE(h.device(1).log().contains("only its owner or the master client may"));
    EXPECT_NE(c(0).findView(1001), nullptr);
    EXPECT_NE(c(1).findView(1001), nullptr);
    (void)probe;
    (void)other;
}

TEST_F(NetViews, OfflineRoomAnswersLikeTheService) {
    add("Online");
    add("Offline");
    // Runs one session on device i: connect, make a room, use it, leave and disconnect. The two
    // runs differ only in how they connect, so a difference between the journals comes from
    // offline mode. The ASSERT macros return from this lambda and not from the test.
    auto script = [&](size_t i, bool offline) {
        NetClient& n = c(i);
        App& app = h.device(i);
        {
            AppScope s(app);
            if (offline) n.setOfflineMode(true);
            else ASSERT_TRUE(n.ConnectUsingSettings());
        }
        // Both ways of connecting are waited for alike, so the test does not depend on how many
        // steps either of them takes.
        ASSERT_TRUE(h.stepUntil([&] { return n.IsConnectedAndReady(); }));
        RoomOptions o;
        o.MaxPlayers = 1;
        o.IsVisible = false;
        o.IsOpen = false;
        o.CustomRoomProperties = {{"mode", 0}, {"map", 0}};
        {
            AppScope s(app);
            ASSERT_TRUE(n.CreateRoom("Offline room", o));
        }
        ASSERT_TRUE(h.stepUntil([&] { return n.InRoom(); }));
        EXPECT_TRUE(n.IsMasterClient());
        GameObject* probe;
        {
            AppScope s(app);
            ASSERT_TRUE(n.CurrentRoom()->SetCustomProperties({{"map", 2}}));
            probe = n.Instantiate("Probe", {0, -7, 0});
            ASSERT_NE(probe, nullptr);
            probe->GetComponent<NetView>()->RPC("Flip_RPC", RpcTarget::AllStored, true);
            ASSERT_NE(n.InstantiateRoomObject("Mob", {1, -6, 0}), nullptr);
        }
        h.step(3);
        {
            AppScope s(app);
            // Leaving the room is not disconnecting: the client goes back to the master server,
            // which is why OnConnectedToMaster appears twice in the expected list.
            n.LeaveRoom(false);
        }
        ASSERT_TRUE(h.stepUntil([&] { return n.NetworkClientState() == ClientState::ConnectedToMasterServer; }));
        h.step(2);
        {
            AppScope s(app);
            n.Disconnect();
        }
        h.step(3);
        // Disconnect() also ends offline mode, so the client could go online afterwards without
        // resetting it.
        EXPECT_EQ(n.OfflineMode(), false);
        EXPECT_EQ(n.NetworkClientState(), ClientState::Disconnected);
    };
    script(0, false);
    script(1, true);
    // This line compares the two sessions with each other, and the last one pins the exact list,
    // since two journals that were wrong in the same way would pass here.
    EXPECT_EQ(j(1).lines, j(0).lines);
    // The property is set before the call is sent, yet Flip_RPC comes first: the call runs inside
    // the send, while the property callback arrives with a later step. The mob leaves no line
    // because nobody calls its Spawn.
    std::vector<std::string> expected = {"OnConnectedToMaster",
                                         "OnCreatedRoom",
                                         "OnJoinedRoom props={\"mode\": int 0, \"map\": int 0}",
                                         "1001:Flip_RPC(true)",
                                         "OnRoomPropertiesUpdate{\"map\": int 2}",
                                         "OnLeftRoom",
                                         "OnConnectedToMaster",
                                         "OnDisconnected(DisconnectByClientLogic)"};
    EXPECT_EQ(j(1).lines, expected);
}

TEST_F(NetViews, StraightFromAnOnlineRoomIntoTheOfflineRoom) {
    add("A");
    add("B");
    ASSERT_TRUE(h.everyoneInRoom());
    // Drops the callbacks of joining the online room, so that only the switch is compared below.
    j(1).lines.clear();
    {
        // What quick start does for single play: disconnect, go offline, make the offline room.
        AppScope s(h.device(1));
        // The client is still disconnecting when offline mode is set. The switch has to wait for
        // that to finish, with no step in between to help it.
        c(1).Disconnect();
        EXPECT_EQ(c(1).NetworkClientState(), ClientState::Disconnecting);
        c(1).setOfflineMode(true);
    }
    ASSERT_TRUE(h.stepUntil([&] { return c(1).IsConnectedAndReady(); }));
    {
        AppScope s(h.device(1));
        ASSERT_TRUE(c(1).CreateRoom("Offline room", RoomOptions{}));
    }
    ASSERT_TRUE(h.stepUntil([&] { return c(1).InRoom(); }));
    EXPECT_TRUE(c(1).OfflineMode());
    // The callbacks of the old room must all come before the first one of the offline session, or
    // a listener would take the late disconnect for the loss of the new room.
    std::vector<std::string> expected = {"OnLeftRoom", "OnDisconnected(DisconnectByClientLogic)",
                                         "OnConnectedToMaster", "OnCreatedRoom", "OnJoinedRoom props={}"};
    EXPECT_EQ(j(1).lines, expected);
    h.step(3);
    EXPECT_EQ(j(0).count("OnPlayerLeftRoom(B, inactive)"), 1u) << "a disconnect keeps the place for the time-to-live";
    // An inactive player still counts, so A sees 2 in the room although B has gone.
    EXPECT_EQ(c(0).CurrentRoom()->PlayerCount(), 2);
}

class LevelSync : public NetViews {
protected:
    // Static because it is called to build the argument of the base constructor, before the
    // fixture exists.
    static NetHarnessOptions synced() {
        auto o = netTestOptions();
        o.syncScene = true;
        return o;
    }
    LevelSync() : NetViews(synced()) {}
};

TEST_F(LevelSync, MembersFollowTheMasterAndAJoinerLoadsTheRoomLevelFirst) {
    for (const char* n : {"A", "B", "C"}) {
        App& app = add(n);
        AppScope s(app);
        ASSERT_TRUE(app.scenes().loadSceneNow("Lobby"));
    }
    h.connect(2);
    // The room is made and joined device by device instead of with everyoneInRoom(), so that C can
    // stay outside until the level has changed.
    ASSERT_TRUE(h.createRoom(0, "room", NetHarness::defaultRoom()));
    ASSERT_TRUE(h.joinRoom(1, "room"));
    {
        AppScope s(h.device(0));
        // Only the master client loads the level. B makes no call of its own and must follow
        // through the room.
        c(0).LoadLevel("Arena");
    }
    ASSERT_TRUE(h.stepUntil([&] { return h.device(1).scenes().activeSceneName() == "Arena"; }, 10));
    EXPECT_EQ(h.device(0).scenes().activeSceneName(), "Arena");
    {
        AppScope s(h.device(0));
        // View 7 comes from the arena's scene file and was not instantiated by anyone. Each device
        // has it once its own arena is loaded.
        NetView* portal = c(0).findView(7);
        ASSERT_NE(portal, nullptr);
        EXPECT_TRUE(portal->IsMine()) << "scene objects are the master's";
        portal->RPC("Flip_RPC", RpcTarget::AllStored, true);
    }
    h.step(2);
    EXPECT_EQ(j(1).count("7:Flip_RPC(true)"), 1u);
    // B has the same portal, but scene objects belong to the master client, so it must not take it
    // for its own.
    EXPECT_FALSE(c(1).findView(7)->IsMine());

    // C is still in the lobby scene: the stored call for the portal waits until the arena is loaded.
    ASSERT_TRUE(h.joinRoom(2, "room"));
    h.step(3);
    // C loaded only the lobby itself, so the arena can have come only from the room.
    EXPECT_EQ(h.device(2).scenes().activeSceneName(), "Arena");
    // Exactly one: the stored call was neither lost during the load nor run twice.
    EXPECT_EQ(j(2).count("7:Flip_RPC(true)"), 1u);
    // This message would mean that the call was delivered before the arena, and the portal in it,
    // had been loaded.
    EXPECT_FALSE(h.device(2).log().contains("no such object"));
}

}  // namespace
}  // namespace bw::test
