// The room server as a real process on 127.0.0.1, its clients over real UDP sockets: rejoin after a device is
// killed, the disconnection path on shutdown and restart, calls and streams over a lossy link, hostile input.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <regex>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <enet/enet.h>
#include <nlohmann/json.hpp>

#include "NetTestKit.hpp"
#include "core/NetMessages.hpp"
#include "platform/net/EnetTransport.hpp"
#include "platform/net/WireWriter.hpp"
#include "support/ServerProcess.hpp"
#include "support/UdpRelay.hpp"
#include "support/WireClient.hpp"

namespace bw::test {

namespace {

using namespace std::chrono_literals;

RoomOptions ttlRoom(int ttlMs = 60000) {
    RoomOptions o;
    o.MaxPlayers = 4;
    o.PlayerTtl = ttlMs;
    return o;
}

std::string stored(const msg::ServerMessage& m) {
    if (auto* i = std::get_if<msg::Instantiated>(&m)) return fmt::format("{}:+{} owner {}", i->viewId, i->prefab, i->owner);
    if (auto* c = std::get_if<msg::CallEvent>(&m)) return fmt::format("{}:{} from {}", c->viewId, c->name, c->sender);
    return {};
}

}  // namespace

struct RejoinCase {
    const char* what;
    bool waitUntilInactive;  // the server noticed the loss first, or the new connection arrives before it does
};

class RejoinAfterKill : public ::testing::TestWithParam<RejoinCase> {};

TEST_P(RejoinAfterKill, SameActorWithItsPropertiesObjectAndStoredCalls) {
    ServerProcess server({"--timeout-ms", "3000", "--health-seconds", "0"});
    ASSERT_TRUE(server.ready()) << server.process().output();
    ChildProcess alpha(ServerProcess::binary("tests/bw_netpeer"),
                       {"--server", server.address(), "--user", "alpha", "--nick", "Alpha", "--room", "duel",
                        "--seconds", "60"},
                       (std::filesystem::temp_directory_path() / fmt::format("bw-netpeer-{}.log", getpid())).string());
    ASSERT_TRUE(alpha.waitFor("ready 1", 30)) << alpha.output();

    WireClient bravo(server.address());
    ASSERT_TRUE(bravo.hello("bravo", "Bravo"));
    msg::JoinedRoom joined;
    ASSERT_TRUE(bravo.enter(msg::JoinRoom{"duel", false, {}, "Bravo"}, joined));
    std::vector<std::string> replay;
    bool streamed = false;
    bravo.pump(15, [&](msg::ServerMessage& m) {
        if (!stored(m).empty()) replay.push_back(stored(m));
        if (auto* s = std::get_if<msg::StreamEvent>(&m)) streamed = s->sender == 1;
        return streamed && replay.size() >= 3;
    });
    const std::vector<std::string> expected{"1001:+Player owner 1", "1001:Flip_RPC from 1", "1001:UpdateWeapon from 1"};
    ASSERT_EQ(replay, expected);

    alpha.signal(SIGKILL);
    alpha.wait(5);
    if (GetParam().waitUntilInactive) {
        bool inactive = bravo.pump(30, [](msg::ServerMessage& m) {
            auto* l = std::get_if<msg::PlayerLeft>(&m);
            return l && l->actor == 1 && l->inactive;
        });
        ASSERT_TRUE(inactive) << "the server should notice the silent connection within its time-out";
    }

    WireClient again(server.address());
    ASSERT_TRUE(again.hello("alpha", "Alpha"));
    msg::JoinedRoom back;
    ASSERT_TRUE(again.enter(msg::JoinRoom{"duel", true, {}, "Alpha"}, back));
    EXPECT_EQ(back.actor, 1);
    EXPECT_TRUE(back.rejoined);
    const msg::PlayerInfo* me = nullptr;
    for (auto& p : back.players)
        if (p.actor == 1) me = &p;
    ASSERT_NE(me, nullptr);
    EXPECT_FALSE(me->inactive);
    const WireValue* character = me->props.find("PLAYER_CHARACTER_ID");
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(*character, WireValue(int32_t{3}));
    std::vector<std::string> mine;
    again.pump(15, [&](msg::ServerMessage& m) {
        if (!stored(m).empty()) mine.push_back(stored(m));
        return mine.size() >= 3;
    });
    EXPECT_EQ(mine, expected) << "its object and stored calls come back in the order sent";
    bool seen = bravo.pump(15, [](msg::ServerMessage& m) {
        auto* j = std::get_if<msg::PlayerJoined>(&m);
        return j && j->player.actor == 1 && j->rejoined;
    });
    EXPECT_TRUE(seen) << "the other member sees the same actor come back";
}

INSTANTIATE_TEST_SUITE_P(RoomServerProcess, RejoinAfterKill,
                         ::testing::Values(RejoinCase{"after the server noticed", true},
                                           RejoinCase{"before the server noticed", false}),
                         [](const auto& info) { return info.param.waitUntilInactive ? "AfterTimeOut" : "BeforeTimeOut"; });

// Devices as the game has them: Apps whose network client talks to the server.
class ServerDevices {
public:
    explicit ServerDevices(const std::string& address) : address_(address) {}
    App& add(const std::string& name) {
        AppConfig cfg;
        cfg.name = name;
        apps_.push_back(std::make_unique<App>(cfg));
        App& app = *apps_.back();
        logs_.push_back(std::make_unique<CallbackLog>(app));
        NetClient& c = NetClient::of(app);
        c.setNickName(name);
        c.AuthUserId = "user-" + name;
        useRoomServer(c, address_, EnetClientSettings{.connectTimeoutMs = 3000, .timeoutMs = 3000});
        return app;
    }
    NetClient& client(size_t i) { return NetClient::of(*apps_[i]); }
    Journal& journalOf(size_t i) { return journal(*apps_[i]); }
    // Steps every device in real time until `done` holds or `seconds` pass.
    bool stepUntil(const std::function<bool()>& done, double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            for (auto& a : apps_) a->Step(1.0f / 60.0f);
            std::this_thread::sleep_for(16ms);
        }
        return done();
    }
    size_t size() const { return apps_.size(); }

private:
    std::string address_;
    std::vector<std::unique_ptr<App>> apps_;
    std::vector<std::unique_ptr<CallbackLog>> logs_;
};

TEST(RoomServerProcess, ShutdownAndRestartGiveEveryDeviceTheDisconnectionPath) {
    auto server = std::make_unique<ServerProcess>(std::vector<std::string>{"--health-seconds", "0"});
    ASSERT_TRUE(server->ready());
    uint16_t port = server->port();
    ServerDevices d(server->address());
    d.add("A");
    d.add("B");
    for (size_t i = 0; i < 2; ++i) d.client(i).ConnectUsingSettings();
    ASSERT_TRUE(d.stepUntil([&] { return d.client(0).IsConnectedAndReady() && d.client(1).IsConnectedAndReady(); }, 20));
    ASSERT_TRUE(d.client(0).CreateRoom("match", ttlRoom()));
    ASSERT_TRUE(d.stepUntil([&] { return d.client(0).InRoom(); }, 20));
    ASSERT_TRUE(d.client(1).JoinRoom("match"));
    ASSERT_TRUE(d.stepUntil([&] { return d.client(1).InRoom(); }, 20));
    EXPECT_GT(d.client(1).Time(), 0) << "the server's clock";

    // A clean stop: each device hears it from the server at once, with the server's cause.
    server->process().signal(SIGTERM);
    ASSERT_TRUE(d.stepUntil([&] { return !server->process().running(); }, 20));
    EXPECT_EQ(server->process().wait(1), 0);
    EXPECT_NE(server->process().output().find("Server stopping: 1 rooms closed, 2 clients told"), std::string::npos)
        << server->process().output();
    ASSERT_TRUE(d.stepUntil([&] { return !d.client(0).IsConnected() && !d.client(1).IsConnected(); }, 20));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(d.journalOf(i).count("OnDisconnected(DisconnectByServerLogic)"), 1u) << "device " << i;
        EXPECT_EQ(d.client(i).NetworkClientState(), ClientState::Disconnected);
    }

    // While it is down a reconnection fails as a connection fault, and is retried.
    ASSERT_TRUE(d.client(0).ReconnectAndRejoin());
    ASSERT_TRUE(d.stepUntil([&] { return d.journalOf(0).count("OnDisconnected(ExceptionOnConnect)") == 1; }, 20));

    // A new server on the same port: devices reconnect; the room did not survive the restart.
    server = std::make_unique<ServerProcess>(std::vector<std::string>{"--health-seconds", "0"}, port);
    ASSERT_TRUE(server->ready()) << server->process().output();
    ASSERT_TRUE(d.client(1).ReconnectAndRejoin());
    ASSERT_TRUE(d.stepUntil([&] { return d.journalOf(1).count("OnJoinRoomFailed(32758)") == 1; }, 20));
    ASSERT_TRUE(d.client(1).CreateRoom("match", ttlRoom()));
    ASSERT_TRUE(d.stepUntil([&] { return d.client(1).InRoom(); }, 20));

    // A server that dies without a word: the device finds out by its time-out.
    server->process().signal(SIGKILL);
    ASSERT_TRUE(d.stepUntil([&] { return d.journalOf(1).count("OnDisconnected(ClientTimeout)") == 1; }, 20));
}

TEST(RoomServerProcess, OverALossyLinkCallsArriveOnceInOrderAndStreamsStaySmooth) {
    ServerProcess server({"--health-seconds", "0"});
    ASSERT_TRUE(server.ready());
    UdpRelay relay(server.port(), UdpRelaySettings{.loss = 0.05, .delayMs = 20, .jitterMs = 15, .seed = 7});
    ASSERT_NE(relay.port(), 0);
    WireClient sender(relay.address()), receiver(relay.address());
    ASSERT_TRUE(sender.hello("s", "Sender", 20));
    ASSERT_TRUE(receiver.hello("r", "Receiver", 20));
    msg::JoinedRoom js, jr;
    ASSERT_TRUE(sender.enter(msg::CreateRoom{"lossy", ttlRoom(), {}, {}, "Sender"}, js, 20));
    ASSERT_TRUE(receiver.enter(msg::JoinRoom{"lossy", false, {}, "Receiver"}, jr, 20));
    int view = js.actor * kViewIdsPerActor + 1;
    sender.send(msg::Instantiate{view, "Player", {}, 0, false, 0});

    std::vector<int16_t> calls;
    std::vector<uint32_t> streams;  // sequence numbers as they arrived
    auto start = std::chrono::steady_clock::now();
    auto onReceive = [&](msg::ServerMessage& m) {
        if (auto* c = std::get_if<msg::CallEvent>(&m); c && c->name == "UpdateMoney") calls.push_back(*c->args.at(0).get<int16_t>());
        if (auto* s = std::get_if<msg::StreamEvent>(&m)) streams.push_back(s->seq);
        return false;
    };
    const int ticks = 180;  // six seconds at 30 a second
    for (int t = 1; t <= ticks; ++t) {
        msg::Stream s;
        s.seq = static_cast<uint32_t>(t);
        msg::StreamChunk chunk;
        chunk.viewId = view;
        WireWriter w(chunk.data);
        w.value(WireValue(int16_t{0}));
        s.chunks.push_back(std::move(chunk));
        sender.send(s, NetChannel::Stream);
        sender.send(msg::Call{view, "UpdateMoney", RpcTarget::All, 0, {WireValue(static_cast<int16_t>(t))}});
        auto next = start + std::chrono::duration<double>(t / 30.0);
        while (std::chrono::steady_clock::now() < next) {
            sender.pump(0, nullptr);
            receiver.pump(0, onReceive);
            std::this_thread::sleep_for(1ms);
        }
    }
    // The sender keeps serving its connection: its last calls may need a resend after a loss.
    for (auto until = std::chrono::steady_clock::now() + 20s;
         calls.size() < ticks && std::chrono::steady_clock::now() < until;) {
        sender.pump(0, nullptr);
        receiver.pump(0, onReceive);
        std::this_thread::sleep_for(1ms);
    }
    std::vector<int16_t> expected;
    for (int t = 1; t <= ticks; ++t) expected.push_back(static_cast<int16_t>(t));
    EXPECT_EQ(calls, expected) << "every call once, in the order sent";
    EXPECT_GT(relay.dropped(), 0u) << "the relay did lose datagrams";

    // Smooth: most updates arrive, never many lost in a row, and never one older than what came before.
    // Counted in updates rather than seconds, so a slow machine does not look like a lossy link.
    ASSERT_GT(streams.size(), ticks * 8 / 10);
    uint32_t worstRun = 0;
    for (size_t i = 1; i < streams.size(); ++i) {
        EXPECT_GT(streams[i], streams[i - 1]) << "stream updates are sequenced";
        worstRun = std::max(worstRun, streams[i] - streams[i - 1] - 1);
    }
    EXPECT_LE(worstRun, 5u) << "updates lost in a row";
}

// A raw ENet client, for bytes the room's own clients would never send.
class RawEnet {
public:
    explicit RawEnet(uint16_t port) {
        enet_initialize();
        host_ = enet_host_create(nullptr, 1, kEnetChannels, 0, 0);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = port;
        peer_ = enet_host_connect(host_, &a, kEnetChannels, 0);
    }
    ~RawEnet() {
        enet_host_destroy(host_);
        enet_deinitialize();
    }
    bool waitConnected(double seconds = 20) {
        ENetEvent ev;
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until)
            if (enet_host_service(host_, &ev, 50) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) return true;
        return false;
    }
    void send(const std::vector<uint8_t>& bytes) {
        enet_peer_send(peer_, kEnetReliableChannel, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host_);
    }
    void sendMessage(const msg::ClientMessage& m) {
        std::vector<uint8_t> b;
        std::string e;
        encodeMessage(m, b, e);
        DatagramPacker p;
        p.add(b);
        send(p.datagrams()[0]);
    }
    // Serves for a while; true if the server disconnected this client.
    bool serve(double seconds) {
        ENetEvent ev;
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (enet_host_service(host_, &ev, 5) <= 0) continue;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) return true;
        }
        return false;
    }

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
};

TEST(RoomServerProcess, HostileInputIsDroppedCountedAndTouchesNoOtherRoom) {
    ServerProcess server({"--health-seconds", "1", "--rate-limit", "200"});
    ASSERT_TRUE(server.ready());
    WireClient a(server.address()), b(server.address());
    ASSERT_TRUE(a.hello("a", "A"));
    ASSERT_TRUE(b.hello("b", "B"));
    msg::JoinedRoom ja, jb;
    ASSERT_TRUE(a.enter(msg::CreateRoom{"calm", ttlRoom(), {}, {}, "A"}, ja));
    ASSERT_TRUE(b.enter(msg::JoinRoom{"calm", false, {}, "B"}, jb));
    a.send(msg::Instantiate{1001, "Player", {}, 0, false, 0});

    RawEnet h(server.port());
    ASSERT_TRUE(h.waitConnected());
    h.sendMessage(msg::Hello{kNetProtocolVersion, "1", "h", "H"});
    h.sendMessage(msg::CreateRoom{"den", ttlRoom(), {}, {}, "H"});
    h.serve(0.3);
    std::vector<uint8_t> truncatedMessage;
    {
        std::string e;
        encodeMessage(msg::ClientMessage(msg::SetRoomProps{{{"map", 7}}}), truncatedMessage, e);
        truncatedMessage.resize(truncatedMessage.size() - 2);
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;  // empty: `message` in a batch
        msg::ClientMessage message;
        const char* logged;
    };
    std::vector<Case> cases{
        {"not a batch", {1, 2, 3, 4}, {}, "not a message batch"},
        {"cut-off batch", {kBatchMarker, 40, 1, 2}, {}, "runs past the datagram's end"},
        {"over 64 KiB", std::vector<uint8_t>(70000, kBatchMarker), {}, "over the limit"},
        {"undecodable message", [&] { DatagramPacker p; p.add(truncatedMessage); return p.datagrams()[0]; }(), {},
         "Malformed message"},
        {"unknown operation", {kBatchMarker, 2, 0x3E, 0}, {}, "Malformed message"},
        {"call for a missing object", {}, msg::Call{3001, "Flip_RPC", RpcTarget::AllStored, 0, {WireValue(true)}},
         "for unknown view 3001"},
        {"call of a missing method", {}, msg::Call{7, "Explode", RpcTarget::All, 0, {}},
         "\"Explode\" with (no arguments) is not a call of the game"},
        {"ill-typed arguments", {}, msg::Call{7, "Flip_RPC", RpcTarget::AllStored, 0, {WireValue(int32_t{1})}},
         "\"Flip_RPC\" with (int) is not a call of the game"},
        {"property outside the catalogue", {}, msg::SetRoomProps{{{"Gold", 999999}}}, "\"Gold\" is not a room property"},
        {"another room's property", {}, msg::SetPlayerProps{2, {{"TeamID", 9}}}, "actor 2, who is not in room 'den'"},
    };
    for (auto& c : cases) {
        if (!c.datagram.empty()) h.send(c.datagram);
        else h.sendMessage(c.message);
    }
    // Served meanwhile: the large datagram goes out in fragments, and what follows it waits for them.
    auto allLogged = [&] {
        std::string log = server.process().output();
        return std::all_of(cases.begin(), cases.end(), [&](const Case& c) { return log.find(c.logged) != std::string::npos; });
    };
    for (auto until = std::chrono::steady_clock::now() + 20s; !allLogged() && std::chrono::steady_clock::now() < until;)
        h.serve(0.1);
    std::string log = server.process().output();
    for (auto& c : cases) EXPECT_NE(log.find(c.logged), std::string::npos) << c.what;

    // A flood over the rate limit is throttled, then the connection is closed.
    bool dropped = false;
    auto floodUntil = std::chrono::steady_clock::now() + 30s;
    while (!dropped && std::chrono::steady_clock::now() < floodUntil) {
        std::vector<uint8_t> one;
        std::string e;
        encodeMessage(msg::ClientMessage(msg::Ping{1.0}), one, e);
        DatagramPacker p;
        for (int i = 0; i < 40; ++i) p.add(one);
        for (auto& d : p.datagrams()) h.send(d);
        dropped = h.serve(0.1);
    }
    EXPECT_TRUE(dropped) << "the flooding connection is closed";
    EXPECT_TRUE(server.process().waitFor("closed: over the message rate", 20));
    EXPECT_TRUE(server.process().waitFor("is over 200 messages a second", 20));

    // The calm room saw none of it and still works.
    a.send(msg::Call{1001, "UpdateMoney", RpcTarget::All, 0, {WireValue(int16_t{5})}});
    bool got = b.pump(20, [](msg::ServerMessage& m) {
        auto* c = std::get_if<msg::CallEvent>(&m);
        return c && c->name == "UpdateMoney" && c->args.at(0) == WireValue(int16_t{5});
    });
    EXPECT_TRUE(got);
    ASSERT_TRUE(server.process().waitFor("Health:", 20));
    EXPECT_TRUE(server.process().running());
    std::string text = server.process().output();
    std::regex dropRe(R"(dropped (\d+))");
    uint64_t most = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), dropRe); it != std::sregex_iterator(); ++it)
        most = std::max<uint64_t>(most, std::stoull((*it)[1]));
    EXPECT_GE(most, cases.size()) << "the health line counts what was dropped";
}

// The deaths and spawns each device saw, in order, from a brasswick-sim trace.
std::map<std::string, std::vector<std::string>> deathsAndSpawns(const std::string& trace) {
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("\"events\"") == std::string::npos) continue;
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.contains("events")) continue;
        for (auto& e : j["events"]) {
            std::string kind = e.value("event", "");
            if (kind == "death" || kind == "spawn")
                out[j["device"].get<std::string>()].push_back(kind + " " + e.value("owner", ""));
        }
    }
    return out;
}

TEST(RoomServerProcess, TheDuelOverTheServerHasTheSameDeathsAndSpawnsAsInProcess) {
    const std::string scenario = std::string(BW_ASSETS_DIR) + "/scenarios/duel.json";
    const std::string sim = ServerProcess::binary("brasswick-sim");
    auto logFile = [](const char* name) {
        return (std::filesystem::temp_directory_path() / fmt::format("bw-duel-{}-{}.jsonl", name, getpid())).string();
    };
    // Long enough for Bravo's death and respawn, with frames to spare either side of each. Over the server the
    // devices run on their own clocks and what the other sends arrives in real time, so on a busy machine an event
    // is seen frames later than in process: those runs are longer, and held to their first death and spawn.
    const std::string frames = "600";
    const std::string onlineFrames = "900";
    ChildProcess local(sim, {"--scenario", scenario, "--frames", frames, "--quiet"}, logFile("local"));
    ASSERT_EQ(local.wait(120), 0);
    auto expected = deathsAndSpawns(local.output());
    const std::vector<std::string> duel{"death Bravo", "spawn Bravo"};
    ASSERT_EQ(expected["Alpha"], duel) << "the duel itself changed";
    ASSERT_EQ(expected["Bravo"], duel);

    ServerProcess server({"--health-seconds", "0"});
    ASSERT_TRUE(server.ready());
    std::vector<std::unique_ptr<ChildProcess>> devices;
    for (const char* nick : {"Alpha", "Bravo"})
        devices.push_back(std::make_unique<ChildProcess>(
            sim, std::vector<std::string>{"--scenario", scenario, "--frames", onlineFrames, "--quiet", "--server",
                                          server.address(), "--device", nick},
            logFile(nick)));
    std::map<std::string, std::vector<std::string>> online;
    for (auto& d : devices) {
        ASSERT_EQ(d->wait(120), 0) << d->output().substr(0, 2000);
        for (auto& [device, events] : deathsAndSpawns(d->output())) online[device] = events;
    }
    // After the respawn the two processes' clocks and the link decide where each soldier stands, so Bravo may
    // fall again before the last frame.
    for (const char* device : {"Alpha", "Bravo"}) {
        std::vector<std::string> seen = online[device];
        if (seen.size() > duel.size()) seen.resize(duel.size());
        EXPECT_EQ(seen, expected[device]) << device << " saw: " << fmt::format("{}", fmt::join(online[device], ", "));
    }

    // A device that ends says goodbye: the server hears it at once, not by time-out.
    auto goodbyes = [&] {
        std::string log = server.process().output();
        size_t n = 0;
        for (size_t at = log.find("said goodbye"); at != std::string::npos; at = log.find("said goodbye", at + 1)) ++n;
        return n;
    };
    for (int i = 0; i < 200 && goodbyes() < 2; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(goodbyes(), 2u) << server.process().output();
    EXPECT_EQ(server.process().output().find("without a goodbye"), std::string::npos) << server.process().output();
}

// Past one socket's 4095 connections the server opens more on the same port; the kernel keeps each client on
// one of them by its address, and a room whose players came in on different sockets plays as one.
TEST(RoomServerProcess, MoreSocketsOnTheOnePortServeTheSameRooms) {
    ServerProcess server({"--health-seconds", "0", "--max-connections", "8190"});
    ASSERT_TRUE(server.ready());
    EXPECT_NE(server.process().output().find("on 2 sockets"), std::string::npos) << server.process().output();
    // A second such server on the same port is refused, as a single socket's would be, not given half its clients.
    ChildProcess second(ServerProcess::binary("apps/server/brasswick-server"),
                        {"--bind", "127.0.0.1", "--port", std::to_string(server.port()), "--max-connections", "8190"},
                        (std::filesystem::temp_directory_path() / fmt::format("bw-second-{}.log", getpid())).string());
    EXPECT_EQ(second.wait(20), 1);
    EXPECT_NE(second.output().find("in use"), std::string::npos) << second.output();
    RoomOptions wide = ttlRoom();
    wide.MaxPlayers = 8;
    std::vector<std::unique_ptr<WireClient>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<WireClient>(server.address()));
        std::string id = fmt::format("u{}", i);
        ASSERT_TRUE(clients.back()->hello(id, id));
        msg::JoinedRoom joined;
        msg::ClientMessage enter = i == 0 ? msg::ClientMessage(msg::CreateRoom{"wide", wide, {}, {}, id})
                                          : msg::ClientMessage(msg::JoinRoom{"wide", false, {}, id});
        ASSERT_TRUE(clients.back()->enter(enter, joined));
        ASSERT_EQ(joined.actor, i + 1);
    }
    // Every player hears of each one who came after it (eight clients: both sockets in all but 1 run of 128).
    for (int i = 0; i < 7; ++i) {
        int heard = 0;
        EXPECT_TRUE(clients[i]->pump(20, [&](msg::ServerMessage& m) {
            heard += std::holds_alternative<msg::PlayerJoined>(m);
            return heard == 7 - i;
        })) << "player " << i << " heard of " << heard;
    }
}

}  // namespace bw::test
