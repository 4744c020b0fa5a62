// Packets per client per second: four devices in "Game map_0", each walking its soldier, in one room on the
// room server over UDP, stepping 60 frames a second in real time. Prints what each client's transport counted
// in the measured window: datagrams and messages each way, and bytes.
//   bench_packets [--seconds S]
#include "PeerHost.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <CLI/CLI.hpp>

#include "BenchRoom.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/ui/Joystick.hpp"

int main(int argc, char** argv) {
    double seconds = 10;
    CLI::App cli{"bench_packets: datagrams per client per second in a 4-player room on the room server"};
    cli.add_option("--seconds", seconds, "measured seconds")->capture_default_str();
    CLI11_PARSE(cli, argc, argv);

    bench::ServerThread server;
    if (!server.ok()) {
        std::fprintf(stderr, "bench_packets: %s\n", server.error().c_str());
        return 1;
    }
    constexpr int kDevices = 4;
    bench::BenchRoom room("127.0.0.1:" + std::to_string(server.port()));
    if (!room.join(kDevices)) {
        std::fprintf(stderr, "bench_packets: the devices did not all get into the room\n");
        return 1;
    }
    for (size_t i = 0; i < room.apps.size(); ++i) {
        bw::AppScope scope(*room.apps[i]);
        bw::NetClient::of(*room.apps[i]).Instantiate("Player", {-12.0f + 7.0f * static_cast<float>(i), -1.5f, 0});
        if (bw::GameObject* stick = bw::GameObject::Find("Canvas/Left Joystick"))
            stick->GetComponent<bw::Joystick>()->press({i % 2 ? -1.0f : 1.0f, 0.2f});
    }
    // Soldiers streaming: two seconds to settle, then the window.
    room.room.stepSeconds(2);

    using clock = std::chrono::steady_clock;
    std::vector<bw::NetTraffic> before;
    for (bw::App* a : room.apps) before.push_back(bw::NetClient::of(*a).Traffic());
    auto t0 = clock::now();
    int frames = 0;
    for (; clock::now() - t0 < std::chrono::duration<double>(seconds); ++frames) room.step();
    double wall = std::chrono::duration<double>(clock::now() - t0).count();

    std::printf("4 devices in one room on the room server, %d frames in %.1f s (%.1f frames/s)\n", frames, wall,
                frames / wall);
    std::printf("client  datagrams/s in  out   messages/s in  out   bytes/s in    out\n");
    double worst = 0;
    for (size_t i = 0; i < room.apps.size(); ++i) {
        bw::NetTraffic t = bw::NetClient::of(*room.apps[i]).Traffic();
        auto rate = [&](uint64_t now, uint64_t then) { return static_cast<double>(now - then) / wall; };
        double din = rate(t.datagramsIn, before[i].datagramsIn), dout = rate(t.datagramsOut, before[i].datagramsOut);
        worst = std::max({worst, din, dout});
        std::printf("D%zu      %8.1f %8.1f   %8.1f %8.1f   %8.0f %8.0f\n", i, din, dout,
                    rate(t.messagesIn, before[i].messagesIn), rate(t.messagesOut, before[i].messagesOut),
                    rate(t.bytesIn, before[i].bytesIn), rate(t.bytesOut, before[i].bytesOut));
    }
    std::printf("most datagrams a client sent or got per second: %.1f\n", worst);
    return 0;
}
