// bw_netpeer: one device of a room on a real server, speaking the wire format itself. It enters a room (creating
// it when it does not exist), writes a player property, creates its soldier's view, sends two stored calls, says
// "ready <actor>" and then streams its state until --seconds have passed or it is killed.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>

#include "platform/net/WireWriter.hpp"
#include "support/WireClient.hpp"

using namespace bw;

int main(int argc, char** argv) {
    std::string server, user, nick = "peer", room = "room";
    int ttl = 60000;
    double seconds = 30;
    CLI::App cli{"bw_netpeer: a scripted room member over ENet"};
    cli.add_option("--server", server, "HOST:PORT")->required();
    cli.add_option("--user", user, "user id")->required();
    cli.add_option("--nick", nick, "nickname");
    cli.add_option("--room", room, "room name");
    cli.add_option("--ttl", ttl, "player time-to-live of a room it creates, ms");
    cli.add_option("--seconds", seconds, "stops after this long")->check(CLI::Range(0.1, 600.0));
    CLI11_PARSE(cli, argc, argv);

    test::WireClient c(server);
    if (!c.hello(user, nick)) {
        std::printf("no welcome\n");
        return 1;
    }
    RoomOptions o;
    o.MaxPlayers = 4;
    o.PlayerTtl = ttl;
    msg::JoinedRoom joined;
    if (!c.enter(msg::CreateRoom{room, o, {}, {}, nick}, joined) &&
        !c.enter(msg::JoinRoom{room, false, {}, nick}, joined)) {
        std::printf("no room\n");
        return 1;
    }
    int actor = joined.actor;
    int view = actor * kViewIdsPerActor + 1;
    PropertyTable props;
    props.set("PLAYER_CHARACTER_ID", WireValue(int32_t{3}));
    c.send(msg::SetPlayerProps{actor, props});
    c.send(msg::Instantiate{view, "Player", {1, 2, 0}, 0, false, 0});
    c.send(msg::Call{view, "Flip_RPC", RpcTarget::AllStored, 0, {WireValue(false)}});
    c.send(msg::Call{view, "UpdateWeapon", RpcTarget::AllStored, 0,
                     {WireValue(int16_t{7}), WireValue(int16_t{0}), WireValue(int16_t{7}), WireValue(int16_t{0})}});
    std::printf("ready %d\n", actor);
    std::fflush(stdout);

    auto start = std::chrono::steady_clock::now();
    uint32_t seq = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds) && !c.closed()) {
        msg::Stream s;
        s.seq = ++seq;
        msg::StreamChunk chunk;
        chunk.viewId = view;
        WireWriter w(chunk.data);
        w.value(WireValue(int16_t{10}));
        w.value(WireValue(Vector2{static_cast<float>(seq) * 0.01f, -1.5f}));
        s.chunks.push_back(std::move(chunk));
        c.send(s, NetChannel::Stream);
        c.pump(1.0 / 30, nullptr);
    }
    return 0;
}
