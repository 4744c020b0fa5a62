// The load generator: starts brasswick-server on one core and fills it with 4-player rooms whose players each
// stream a soldier's state at the game's stream rate, for each room count asked. Per count it prints the
// delay from a tick's due time until its datagrams left (the server's own figure, the delay the load adds to
// every relayed message), the end-to-end delay the players saw (which includes the wait for the next tick),
// the server's share of its core, and its memory per room. The generator's threads run on every other core, so
// that they do not take the server's; on a machine busy with other work, --realtime keeps that work off the
// server's core too (SCHED_FIFO: root or CAP_SYS_NICE).
//   brasswick-loadgen [--rooms 100,250,500,1000] [--seconds 10] [--core 0] [--threads 4] [--realtime]
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <CLI/CLI.hpp>

#include "PeerHost.hpp"

namespace {

using bench::PeerHost;
using bench::monotonicSeconds;
namespace msg = bw::msg;

// Owns one brasswick-server child process: the constructor forks it and waits for its port, the
// destructor stops it. All it knows about the running server comes from the log file the child
// writes and from /proc, so no call here disturbs the server's protocol.
class Server {
public:
    Server(const std::string& binary, int core, bool realtime, double tickRate, size_t connections) {
        // Built before the fork, so parent and child agree on the path and it carries the
        // generator's pid, not the server's.
        log_ = "/tmp/brasswick-loadgen-" + std::to_string(getpid()) + ".log";
        // Port 0 makes the server choose a port, which is then read from its log. The one-second
        // health interval gives measure several tick figures per window.
        std::vector<std::string> args{binary,           "--bind", "127.0.0.1", "--port",           "0",
                                      "--health-seconds", "1",     "--max-connections",
                                      std::to_string(std::max<size_t>(4095, connections)), "--tick-rate",
                                      std::to_string(tickRate)};
        pid_ = fork();
        if (pid_ == 0) {
            // main has taken this core out of the mask the child inherits, so the child must set
            // its own. With core -1 it keeps the inherited mask.
            if (core >= 0) {
                cpu_set_t set;
                CPU_ZERO(&set);
                CPU_SET(core, &set);
                sched_setaffinity(0, sizeof set, &set);
            }
            // Mode "w" empties the log left by an earlier count. Both output streams go to it and
            // survive execv, so a failed start can be shown to the user afterwards.
            FILE* f = std::fopen(log_.c_str(), "w");
            if (f) {
                dup2(fileno(f), 1);
                dup2(fileno(f), 2);
            }
            sched_param rt{};
            rt.sched_priority = 10;
            // A refusal is not fatal: the note lands in the log and the server runs with normal
            // scheduling.
            if (realtime && sched_setscheduler(0, SCHED_FIFO, &rt) != 0)
                std::fprintf(stderr, "brasswick-loadgen: no real-time scheduling for the server\n");
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            // Reached only when execv failed. _exit skips the exit handlers and the flush of stdio
            // buffers copied from the parent, which would print the parent's pending output twice.
            _exit(127);
        }
        // Polls the log for up to 30 s. A server that never announces its address leaves port_ at
        // 0, which measure takes as a failed start.
        double until = monotonicSeconds() + 30;
        std::regex listening(R"(Listening on 127\.0\.0\.1:(\d+))");
        while (monotonicSeconds() < until && port_ == 0) {
            std::smatch m;
            std::string text = output();
            if (std::regex_search(text, m, listening)) port_ = static_cast<uint16_t>(std::stoi(m[1]));
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~Server() {
        // After a failed fork pid_ is -1, and kill with -1 would signal every process this user
        // may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            // Waits for the server to exit and reaps it, so the next count does not share the core
            // with the old server and the log is no longer written when it is removed.
            waitpid(pid_, &status, 0);
        }
        std::remove(log_.c_str());
    }
    uint16_t port() const { return port_; }
    // Reads the whole log anew on each call, and gives an empty string while the file does not
    // exist yet. measure uses its length as a mark in time.
    std::string output() const {
        std::ifstream in(log_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Resident memory in KiB.
    long rssKiB() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        // The line looks like "VmRSS:   5120 kB": substr(6) drops the label and stol skips the
        // blanks and stops before the unit.
        while (std::getline(in, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        return 0;
    }
    // User and system CPU seconds so far.
    double cpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The second field is the program name in parentheses, which may itself hold spaces or
        // parentheses, so counting starts after the last one. Skipping ") " lands on field 3, the
        // process state.
        size_t close = text.rfind(')');
        if (close == std::string::npos) return 0;
        std::istringstream fields(text.substr(close + 2));
        std::string f;
        double ticks = 0;
        for (int i = 3; fields >> f; ++i) {
            // Fields 14 and 15 are user and system time in clock ticks; with 100 ticks a second,
            // 250 ticks are 2.5 s.
            if (i == 14 || i == 15) ticks += std::stod(f);
            if (i == 15) break;
        }
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    std::string log_;
};

// One thread's share of the rooms on one ENet host: four connections a room.
struct Rooms {
    size_t first = 0, count = 0;  // room numbers
    std::unique_ptr<PeerHost> host;
    std::vector<int> actor;       // per connection, 0 until in the room
    std::vector<int> welcomed;
    std::vector<double> delays;   // ms, in the measured window
    // expected grows by 3 for each message sent in the window, one per other member of the room,
    // so delivered can be set against it directly.
    uint64_t delivered = 0, expected = 0;
    bool ready = false, failed = false;
};

void runRooms(Rooms& r, uint16_t port, double streamRate, size_t stateBytes, const std::atomic<int>& phase,
              std::atomic<int>& readyCount) {
    // Connection i belongs to room first + i / 4, and every fourth one creates its room. With
    // first 25, connection 9 is in load-27 as its second member.
    const size_t n = r.count * 4;
    r.host = std::make_unique<PeerHost>(n);
    r.actor.assign(n, 0);
    r.welcomed.assign(n, 0);
    for (size_t i = 0; i < n; ++i) r.host->connect(port);
    auto name = [&](size_t i) { return "load-" + std::to_string(r.first + i / 4); };
    auto handshake = [&](size_t i, std::span<const uint8_t> bytes) {
        msg::ServerMessage m;
        std::string e;
        if (!bw::decodeMessage(bytes, m, e)) return;
        if (std::holds_alternative<msg::Welcome>(m)) r.welcomed[i] = 1;
        if (auto* j = std::get_if<msg::JoinedRoom>(&m)) r.actor[i] = j->actor;
        // One refused operation fails the whole share, since pump stops on it and later steps are
        // skipped.
        if (std::holds_alternative<msg::OpFailed>(m)) r.failed = true;
    };
    auto pump = [&](double seconds, const std::function<bool()>& done) {
        double until = monotonicSeconds() + seconds;
        while (!done() && !r.failed && monotonicSeconds() < until) {
            r.host->service(1, handshake);
            r.host->flush();
        }
        return done();
    };
    // ok carries the outcome through the steps below: once one times out or fails, the rest send
    // nothing and control falls through to the readyCount step.
    bool ok = pump(60, [&] { return r.host->connectedCount() == n; });
    for (size_t i = 0; ok && i < n; ++i)
        r.host->send(i, msg::Hello{bw::kNetProtocolVersion, "1", "load-" + std::to_string(r.first * 4 + i), "L"});
    ok = ok && pump(60, [&] { return std::count(r.welcomed.begin(), r.welcomed.end(), 1) == static_cast<long>(n); });
    bw::RoomOptions ro;
    ro.MaxPlayers = 4;
    for (size_t i = 0; ok && i < n; i += 4) r.host->send(i, msg::CreateRoom{name(i), ro, {}, {}, "L"});
    // Waits for the creators alone; the other three of each room may ask to join only once it
    // exists.
    ok = ok && pump(60, [&] {
        for (size_t i = 0; i < n; i += 4)
            if (!r.actor[i]) return false;
        return true;
    });
    for (size_t i = 0; ok && i < n; ++i)
        if (i % 4) r.host->send(i, msg::JoinRoom{name(i), false, {}, "L"});
    ok = ok && pump(60, [&] { return std::all_of(r.actor.begin(), r.actor.end(), [](int a) { return a != 0; }); });
    for (size_t i = 0; ok && i < n; ++i)
        r.host->send(i, msg::Instantiate{r.actor[i] * bw::kViewIdsPerActor + 1, "Player", {}, 0, false, 0});
    // Nothing confirms the instantiations, so this gives them half a second, and an OpFailed
    // arriving meanwhile still fails the share.
    if (ok) pump(0.5, [] { return false; });
    r.ready = ok && !r.failed;
    r.failed = !r.ready;
    // Raised on failure too, as measure waits until all shares have reported. It must come after
    // ready is written, because measure reads ready as soon as the count is full.
    ++readyCount;

    std::vector<uint8_t> state(stateBytes, 0x5A);
    bool counting = false;
    auto onMessage = [&](size_t, std::span<const uint8_t> bytes) {
        if (!counting) return;
        msg::ServerMessage m;
        std::string e;
        if (!bw::decodeMessage(bytes, m, e)) return;
        if (auto* s = std::get_if<msg::StreamEvent>(&m)) {
            ++r.delivered;
            r.delays.push_back((monotonicSeconds() - s->sentTime) * 1000);
        }
    };
    // Each connection sends on its own phase of the stream interval, as independent devices would.
    const double interval = 1.0 / streamRate;
    // When each connection's next message is due. At 30 a second the interval is 33.3 ms, so
    // connection 48 starts about 16.5 ms after connection 0; after 97 connections the offsets
    // repeat.
    std::vector<double> next(n);
    double start = monotonicSeconds();
    for (size_t i = 0; i < n; ++i) next[i] = start + interval * static_cast<double>(i % 97) / 97.0;
    uint32_t seq = 0;
    // phase 1 is setup and settling, 2 is the measured window, 3 ends the thread. Streaming
    // already runs in phase 1 so that the window opens on a loaded server.
    while (phase.load() < 3) {
        // A failed share sends nothing but stays alive until phase 3.
        if (!r.ready) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        bool nowCounting = phase.load() == 2;
        // Room for 12 s of deliveries, taken before counting starts, so that growing the vector
        // does not hold up the sends in a window of the default length.
        if (nowCounting && !counting) r.delays.reserve(static_cast<size_t>(n * 3 * streamRate * 12));
        counting = nowCounting;
        double now = monotonicSeconds();
        ++seq;
        for (size_t i = 0; i < n; ++i) {
            if (now < next[i]) continue;
            next[i] += interval;
            // After a stall the missed sends are dropped, not made up in a burst. Due at 1.000 s
            // with a 33 ms interval but reached at 1.100 s, the next would be 1.033 s, already
            // past, so it becomes 1.133 s.
            if (next[i] < now) next[i] = now + interval;
            msg::Stream s;
            // seq rises once per pass and is shared by all connections, so one connection's
            // numbers go up but skip values.
            s.seq = seq;
            // The time the pass began, so the measured delay includes the work of building and
            // sending the messages ahead of this one.
            s.sentTime = now;
            s.chunks.push_back(msg::StreamChunk{r.actor[i] * bw::kViewIdsPerActor + 1, state});
            r.host->send(i, s, bw::NetChannel::Stream);
            if (counting) r.expected += 3;
        }
        r.host->flush();
        // Waiting up to 1 ms for traffic also keeps the loop from spinning when nothing is due.
        r.host->service(1, onMessage);
    }
}

struct Result {
    size_t rooms = 0;
    // While false the other figures mean nothing, and main prints the count as not set up.
    bool ok = false;
    double tickDueToSentP99Ms = 0;  // worst health interval in the window
    double e2eP50Ms = 0, e2eP99Ms = 0;
    // A fraction of the expected deliveries, not a number of messages.
    double delivered = 0;
    double cpuShare = 0;
    double kibPerRoom = 0;
};

Result measure(const std::string& binary, size_t rooms, int threads, int core, bool realtime, double seconds,
               double streamRate, double tickRate, size_t stateBytes) {
    Result res;
    res.rooms = rooms;
    // Over one socket's connections, room to spare on each: the kernel spreads clients over them unevenly.
    size_t connections = rooms * 4 <= 4095 ? rooms * 4 : rooms * 5;
    // Local to this function, so each way out stops the server, and the next count starts with a
    // fresh one.
    Server server(binary, core, realtime, tickRate, connections);
    if (!server.port()) {
        std::fprintf(stderr, "brasswick-loadgen: the server did not start:\n%s\n", server.output().c_str());
        return res;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Taken before any client connects, so that subtracting it leaves the memory the rooms add,
    // without the server's fixed part.
    long idleKiB = server.rssKiB();

    std::atomic<int> phase{1}, readyCount{0};
    // At least one share and no more than there are rooms. The workers keep pointers into this
    // vector, so it must not be resized once they run.
    std::vector<Rooms> parts(static_cast<size_t>(std::max<size_t>(1, std::min<size_t>(threads, rooms))));
    size_t next = 0;
    for (size_t t = 0; t < parts.size(); ++t) {
        parts[t].first = next;
        // The first shares take the remainder: 10 rooms over 4 threads become 3, 3, 2 and 2,
        // starting at rooms 0, 3, 6 and 8.
        parts[t].count = rooms / parts.size() + (t < rooms % parts.size() ? 1 : 0);
        next += parts[t].count;
    }
    std::vector<std::thread> workers;
    for (auto& p : parts)
        workers.emplace_back([&, pp = &p] { runRooms(*pp, server.port(), streamRate, stateBytes, phase, readyCount); });
    while (readyCount.load() < static_cast<int>(parts.size())) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    bool allReady = std::all_of(parts.begin(), parts.end(), [](const Rooms& r) { return r.ready; });
    if (allReady) {
        std::this_thread::sleep_for(std::chrono::seconds(2));  // settle
        // Marks the end of the log so far, so that health lines from setup and settling stay out
        // of the result.
        size_t healthBefore = server.output().size();
        double cpu0 = server.cpuSeconds(), t0 = monotonicSeconds();
        phase = 2;
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        phase = 3;
        double cpu1 = server.cpuSeconds(), t1 = monotonicSeconds();
        long loadedKiB = server.rssKiB();
        std::string text = server.output().substr(healthBefore);
        std::regex tickRe(R"(tick p99 ([0-9.]+) ms)");
        // Each health line covers its own interval, and the largest p99 is kept because
        // percentiles of separate intervals cannot be averaged into one.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), tickRe); it != std::sregex_iterator(); ++it)
            res.tickDueToSentP99Ms = std::max(res.tickDueToSentP99Ms, std::stod((*it)[1]));
        res.cpuShare = (cpu1 - cpu0) / (t1 - t0);
        res.kibPerRoom = static_cast<double>(loadedKiB - idleKiB) / static_cast<double>(rooms);
    }
    // Needed when setup failed, as phase is then still 1 and the workers would loop for good,
    // leaving the joins below stuck.
    phase = 3;
    for (auto& w : workers) w.join();
    if (!allReady) {
        std::fprintf(stderr, "brasswick-loadgen: %zu rooms could not all be set up\n", rooms);
        return res;
    }
    // The workers' delays and counters are plain fields, so they are read only after the joins.
    std::vector<double> delays;
    uint64_t delivered = 0, expected = 0;
    for (auto& p : parts) {
        delays.insert(delays.end(), p.delays.begin(), p.delays.end());
        delivered += p.delivered;
        expected += p.expected;
    }
    res.e2eP50Ms = bench::percentile(delays, 50);
    res.e2eP99Ms = bench::percentile(delays, 99);
    res.delivered = expected ? static_cast<double>(delivered) / static_cast<double>(expected) : 0;
    res.ok = true;
    return res;
}

}  // namespace

int main(int argc, char** argv) {
    std::string binary = std::string(BW_BINARY_DIR) + "/apps/server/brasswick-server";
    std::vector<size_t> counts{100, 250, 500, 1000};
    double seconds = 10, streamRate = 30, tickRate = 30;
    int core = 0, threads = 4;
    bool realtime = false;
    size_t stateBytes = 40;
    CLI::App cli{"brasswick-loadgen: 4-player rooms streaming on one server core"};
    cli.add_option("--server-binary", binary, "the brasswick-server to start")->capture_default_str();
    cli.add_option("--rooms", counts, "room counts to try, in turn (over 1023 the server opens several sockets)")
        ->delimiter(',')
        ->check(CLI::Range(1, 6000));
    cli.add_option("--seconds", seconds, "measured seconds per count")->capture_default_str();
    cli.add_option("--core", core, "CPU the server is pinned to (-1: none)")->capture_default_str();
    cli.add_option("--threads", threads, "generator threads (each one UDP socket)")->capture_default_str();
    cli.add_flag("--realtime", realtime, "run the server with real-time priority on its core");
    cli.add_option("--stream-rate", streamRate, "stream messages each player sends per second")->capture_default_str();
    cli.add_option("--tick-rate", tickRate, "the server's ticks per second")->capture_default_str();
    cli.add_option("--bytes", stateBytes, "state bytes in each stream message")->capture_default_str();
    CLI11_PARSE(cli, argc, argv);

    // The generator (this thread and the ones it starts) keeps off the server's core.
    cpu_set_t others;
    CPU_ZERO(&others);
    // Changes the mask only if the core is in it and another CPU remains, since an empty mask
    // would be refused; on a single CPU, generator and server share it. Threads started later
    // inherit the mask, so this must come before measure.
    if (core >= 0 && sched_getaffinity(0, sizeof others, &others) == 0 && CPU_ISSET(core, &others) &&
        CPU_COUNT(&others) > 1) {
        CPU_CLR(core, &others);
        sched_setaffinity(0, sizeof others, &others);
    }

    std::printf("rooms  tick due->sent p99  end-to-end p50/p99  delivered  server core  memory/room\n");
    for (size_t rooms : counts) {
        Result r = measure(binary, rooms, threads, core, realtime, seconds, streamRate, tickRate, stateBytes);
        // A count that could not be set up does not end the run; the next one is still tried.
        if (!r.ok) {
            std::printf("%5zu  (not set up)\n", rooms);
            continue;
        }
        std::printf("%5zu  %12.2f ms  %8.2f / %6.2f ms  %8.2f%%  %9.1f%%  %8.1f KiB\n", r.rooms, r.tickDueToSentP99Ms,
                    r.e2eP50Ms, r.e2eP99Ms, 100 * r.delivered, 100 * r.cpuShare, r.kibPerRoom);
        // Shows each row as soon as its count is done, even when the output goes to a file or
        // pipe.
        std::fflush(stdout);
    }
    return 0;
}
