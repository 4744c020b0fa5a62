// brasswick-sim: the headless runner. Loads a scene, steps frames on a simulated clock and prints a trace.
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "Scenario.hpp"
#include "content/GameComponents.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"

#include "MusicCommand.hpp"
#if __has_include("SaveCommand.hpp")
#include "SaveCommand.hpp"
// Set only when the header is found, so the program also builds without the save command; main
// tests it before registering.
#define BW_HAS_SAVE_COMMAND 1
#endif

namespace {

// Appends the object and its active descendants depth first, parents before children. An inactive
// or dead object returns at once, so its whole subtree is left out. `first` is shared by reference
// over the recursion and all roots, which puts commas only between entries: root A with child B,
// then root C, gives A,B,C.
void traceObject(const bw::GameObject& o, std::string& out, bool& first) {
    if (!o.activeInHierarchy() || !o.alive()) return;
    bw::Vector3 p = o.transform().position();
    out += first ? "" : ",";
    first = false;
    out += fmt::format(R"({{"path":"{}","x":{:.4f},"y":{:.4f}}})", o.path(), p.x, p.y);
    for (auto& ch : o.children()) traceObject(*ch, out, first);
}

// Loads one scene, steps it a fixed number of frames and prints a summary line, with a JSON line
// per frame before it when `trace` is set. Returns 1 if the scene does not load. Zero frames are
// allowed and give just the summary.
int runScene(const std::string& scene, int frames, uint32_t seed, bool trace, bool quiet) {
    bw::AppConfig cfg;
    cfg.name = "sim";
    cfg.seed = seed;
    cfg.echoLog = !quiet;
    cfg.registerComponents = bw::registerGameComponents;
    bw::App app(cfg);
    // Declared outside the block so that the result outlives the AppScope, which covers only the
    // load.
    bool loaded;
    {
        bw::AppScope scope(app);
        loaded = app.scenes().loadSceneNow(scene);
    }
    if (!loaded) {
        std::fprintf(stderr, "brasswick-sim: scene '%s' could not be loaded\n", scene.c_str());
        return 1;
    }
    std::string line;
    for (int f = 0; f < frames; ++f) {
        // The step is the same whatever the real speed of the run: 600 frames advance 10 seconds.
        app.Step(1.0f / 60.0f);
        if (!trace) continue;
        // Clearing keeps the string's capacity, so later frames can reuse the buffer.
        line.clear();
        line += fmt::format(R"({{"frame":{},"time":{:.4f},"realtime":{:.4f},"timeScale":{:.2f},"objects":[)",
                            app.time().frameCount, app.time().time, app.time().realtimeSinceStartup,
                            app.time().timeScale);
        bool first = true;
        for (auto& r : app.scenes().roots()) traceObject(*r, line, first);
        line += "]}\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    size_t warnings = 0, errors = 0;
    for (auto& l : app.log().lines()) {
        // Each comparison adds 1 or 0; info lines count in neither total.
        warnings += l.level == bw::LogLevel::Warning;
        errors += l.level == bw::LogLevel::Error;
    }
    std::printf("{\"summary\":{\"scene\":\"%s\",\"frames\":%lld,\"time\":%.4f,\"realtime\":%.4f,\"objects\":%zu,"
                "\"routines\":%zu,\"warnings\":%zu,\"errors\":%zu}}\n",
                app.scenes().activeSceneName().c_str(), static_cast<long long>(app.time().frameCount),
                app.time().time, app.time().realtimeSinceStartup, app.scenes().objectCount(),
                app.scheduler().activeCount(), warnings, errors);
    return 0;
}

}  // namespace

// Parses the options, then picks one run: a subcommand, a scenario or a plain scene, in that order
// of precedence. With both --scenario and --scene the scenario wins and the scene name is ignored.
// Wrong usage or an unreadable scenario file returns 2; otherwise the code comes from the run
// itself.
int main(int argc, char** argv) {
    CLI::App cli{"brasswick-sim: headless Brasswick runner"};
    std::string scene;
    int frames = 600;
    uint32_t seed = 1;
    bool trace = false;
    bool quiet = false;
    bool result = false;
    std::string scenarioFile, server, device;
    std::string dataDir;
    cli.add_option("--scene", scene, "scene name to load (as in assets/scenes)");
    cli.add_option("--scenario", scenarioFile, "run a JSON scenario of devices in one room (see README)");
    cli.add_option("--frames", frames, "frames to step at 1/60 s")->check(CLI::NonNegativeNumber);
    cli.add_option("--seed", seed, "seed of the shared random generator");
    cli.add_option("--server", server, "play the scenario over the room server at HOST:PORT, in real time");
    cli.add_option("--device", device, "run only the scenario's device of this nickname (one process per device)");
    cli.add_flag("--trace", trace, "print one JSON line per frame");
    cli.add_flag("--quiet", quiet, "do not echo log lines to stderr");
    cli.add_option("--data", dataDir, "with --scenario: keep each device's store in DIR/<nickname>.prefs.sqlite");
    cli.add_flag("--result", result, "with --scenario: instead of the trace, print who won and every player's "
                                     "kills, deaths, score and money");
    // Subcommands must be registered before the parse, which both recognises them and runs their
    // callbacks.
    addMusicCommand(cli);
#ifdef BW_HAS_SAVE_COMMAND
    addSaveCommand(cli);
#endif
    // A music command exits the process inside this macro. A save command either returns here or
    // throws through fail, and the macro then returns the exit code.
    CLI11_PARSE(cli, argc, argv);
    if (cli.get_subcommands().empty()) {
        if (!scenarioFile.empty()) {
            bw::sim::Scenario sc;
            std::string error;
            if (!bw::sim::loadScenarioFile(scenarioFile, sc, error)) {
                std::fprintf(stderr, "brasswick-sim: %s\n", error.c_str());
                return 2;
            }
            // count tells a given option from its default. Without the test, a scenario file
            // asking for 1800 frames would be cut to the default 600 on every run.
            if (cli.count("--seed")) sc.seed = seed;
            if (cli.count("--frames")) sc.frames = frames;
            if (!server.empty()) sc.server = server;
            // Set without a test, as an empty name selects every device of the scenario.
            sc.onlyDevice = device;
            if (!result) return bw::sim::runScenario(sc, quiet, stdout, dataDir);
            std::vector<bw::sim::PlayerResult> results;
            // The null output turns off both the frame trace and the scenario's JSON summary,
            // leaving stdout to the table below.
            int rc = bw::sim::runScenario(sc, quiet, nullptr, dataDir, &results);
            if (rc != 0) return rc;
            // Frames become seconds at 60 per second: 1800 frames print as 30 s.
            std::printf("%d devices, %.0f s of \"%s\":\n%s", static_cast<int>(sc.devices.size()), sc.frames / 60.0,
                        sc.scene.c_str(), bw::sim::resultText(results).c_str());
            return 0;
        }
        if (scene.empty()) {
            std::fprintf(stderr, "brasswick-sim: give --scene NAME (see --help)\n");
            return 2;
        }
        if (result) {
            std::fprintf(stderr, "brasswick-sim: --result needs --scenario FILE\n");
            return 2;
        }
        return runScene(scene, frames, seed, trace, quiet);
    }
    // Reached after a save command that finished without an error.
    return 0;
}
