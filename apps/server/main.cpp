// brasswick-server: hosts the lobby and any number of rooms on the room core, over ENet. Runs in the
// foreground (logs to stderr) and under systemd alike; SIGTERM or SIGINT closes the rooms and tells every client.
#include <csignal>
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include "core/NetMessages.hpp"
#include "platform/net/EnetRoomServer.hpp"

// Turns command-line options, or a config file, into one settings object, starts the room server
// with it and blocks in its loop until a stop signal is seen. Options write straight into the
// settings, so parsing has to finish before the server is built from them. The stop signals are
// blocked ahead of that too, and the callback given to the loop collects them.
int main(int argc, char** argv) {
    bw::RoomServerSettings s;
    std::string logLevel = "info";
    uint32_t maxPlayers = 0;
    CLI::App cli{"brasswick-server: the Brasswick room server"};
    // An option given on the command line wins over the same one in the file.
    cli.set_config("--config", "", "read options from a file (key = value lines, as the long option names)");
    // capture_default_str records what the field holds at this moment, so the help text shows the
    // settings type's own defaults.
    cli.add_option("--port", s.port, "UDP port to listen on (0: any free port)")->capture_default_str();
    cli.add_option("--bind", s.bindAddress, "IPv4 address to listen on")->capture_default_str();
    cli.add_option("--max-connections", s.maxConnections,
                   "connections at most (4095 a socket; beyond that, more sockets share the port)")
        ->check(CLI::Range(1, 8 * 4095))
        ->capture_default_str();
    cli.add_option("--max-rooms", s.core.maxRooms, "rooms at most (0: no limit)")->capture_default_str();
    cli.add_option("--max-players-per-room", maxPlayers, "players a room may hold at most (0: as the room asks)")
        ->check(CLI::Range(0, 255));
    cli.add_option("--timeout-ms", s.peerTimeoutMs, "a client silent this long is dropped")
        ->check(CLI::Range(500, 600000))
        ->capture_default_str();
    cli.add_option("--tick-rate", s.tickRate, "sends per second to each client")
        ->check(CLI::Range(1.0, 1000.0))
        ->capture_default_str();
    cli.add_option("--rate-limit", s.relay.messagesPerSecond, "messages a client may send per second")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    cli.add_option("--health-seconds", s.healthSeconds, "seconds between health lines (0: none)")
        ->check(CLI::Range(0.0, 3600.0))
        ->capture_default_str();
    cli.add_option("--region", s.core.region, "region name the clients are told")->capture_default_str();
    cli.add_option("--log-level", logLevel, "debug, info, warning or error")
        ->check(CLI::IsMember({"debug", "info", "warning", "error"}))
        ->capture_default_str();
    CLI11_PARSE(cli, argc, argv);
    // The 0 to 255 check above keeps this narrowing lossless; 256 would wrap to 0, which means no
    // limit of the server's own.
    s.core.maxPlayersPerRoom = static_cast<uint8_t>(maxPlayers);
    s.core.catalogue = &bw::NetMessages::catalogue();
    s.core.echoLog = true;

    spdlog::set_level(logLevel == "debug"     ? spdlog::level::debug
                      : logLevel == "warning" ? spdlog::level::warn
                      : logLevel == "error"   ? spdlog::level::err
                                              : spdlog::level::info);
    // Signals are taken synchronously between passes of the loop, so no handler runs in the middle of a room.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Once blocked, a signal stays pending instead of ending the process by its default action, so
    // one that arrives during start is still there for the first poll. Threads created later
    // inherit this mask.
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);

    bw::RoomServer server(s);
    std::string error;
    if (!server.start(error)) {
        spdlog::error("brasswick-server: {}", error);
        return 1;
    }
    server.run([&] {
        timespec zero{};
        // The zero timeout makes this a poll: it returns -1 at once when nothing is pending, or
        // the signal's positive number, such as 15 for SIGTERM.
        int sig = sigtimedwait(&stopSignals, nullptr, &zero);
        if (sig <= 0) return false;
        spdlog::info("Signal {} received: stopping", sig);
        return true;
    });
    return 0;
}
