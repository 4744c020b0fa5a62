// brasswick: the desktop client. With no arguments it plays single play in the survival arena "Offline_0".
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "ClientGame.hpp"
#include "ClientSettings.hpp"
#include "FrameStats.hpp"
#include "Scenario.hpp"
#include "platform/engine/Log.hpp"

// Turns the command line into ClientGame::Options, runs the game and stores the settings
// afterwards. A value given by flag generally beats the scenario, which beats the stored settings.
// Returns 2 for contradictory options or an unreadable scenario, 1 when the game does not start,
// and otherwise the status of the run; parse errors leave with CLI11's own code.
int main(int argc, char** argv) {
    CLI::App cli{"brasswick: the Brasswick desktop client"};
    std::string scene = "Offline_0", scenarioFile, screenshot, settingsFile, server, room = "deathmatch", name;
    int frames = 0, frameTimes = 0, width = 0, height = 0;
    uint32_t seed = 0;
    bool software = false, fullscreen = false, simple = false, advanced = false, noHelp = false, quiet = false,
         widgetDemo = false, trace = false;
    // Both names belong to one option, so the later count("--scene") also sees --arena.
    cli.add_option("--scene,--arena", scene, "arena scene to open (\"Game map_0\" to \"Game map_5\", \"Offline_0\")");
    auto* scenarioOpt = cli.add_option("--scenario", scenarioFile, "scripted run: scene, window, seed and stick input per frame");
    cli.add_option("--frames", frames, "stop after this many frames")->check(CLI::NonNegativeNumber);
    cli.add_option("--screenshot", screenshot, "write the last frame as a PNG (needs --frames)");
    cli.add_option("--frame-times", frameTimes, "run this many frames and print mean and 99th-percentile frame time")
        ->check(CLI::PositiveNumber);
    // The lower bounds also keep 0 free to mean "not given" when the size is chosen below.
    cli.add_option("--width", width, "window width")->check(CLI::Range(320, 16384));
    cli.add_option("--height", height, "window height")->check(CLI::Range(240, 16384));
    cli.add_option("--settings", settingsFile, "settings file (default: the user's config folder)");
    cli.add_option("--seed", seed, "seed of the game's random generator");
    auto* connect = cli.add_option("--connect", server, "play a deathmatch on the room server at HOST:PORT")
                        ->excludes(scenarioOpt);
    cli.add_option("--room", room, "the server's room to join, or make when it does not exist")
        ->needs(connect)
        ->capture_default_str();
    cli.add_option("--name", name, "nickname the other players see (default: the save record's name)")->needs(connect);
    cli.add_flag("--software", software, "draw with the software renderer");
    cli.add_flag("--fullscreen", fullscreen, "start in fullscreen");
    auto* simpleFlag = cli.add_flag("--simple-control", simple, "this run only: the simple control scheme (self-aim)");
    cli.add_flag("--advanced-control", advanced, "this run only: the advanced control scheme (aim and fire by stick)")
        ->excludes(simpleFlag);
    cli.add_flag("--no-help", noHelp, "hide the key help line");
    cli.add_flag("--quiet", quiet, "do not echo log lines");
    cli.add_flag("--widget-demo", widgetDemo, "show the widget showcase over the arena");
    cli.add_flag("--trace", trace, "with --scenario: print the simulator's trace line of every frame");
    // The macro returns from main by itself on a parse error and after printing --help.
    CLI11_PARSE(cli, argc, argv);

    // The image is taken from the last frame, so the run needs a known end.
    if (!screenshot.empty() && frames <= 0) {
        std::fprintf(stderr, "brasswick: --screenshot needs --frames N\n");
        return 2;
    }
    bool scripted = !scenarioFile.empty();
    if (trace && !scripted) {
        std::fprintf(stderr, "brasswick: --trace needs --scenario FILE\n");
        return 2;
    }
    bool measuring = frameTimes > 0;
    // Screenshots and timings are reproducible runs: they neither read nor write the player's settings.
    bool persistent = !scripted && screenshot.empty() && !measuring;

    // Stays at its defaults without --scenario; its seed is still read below as the fallback.
    bw::Scenario scenario;
    if (scripted) {
        std::string err;
        if (!scenario.load(scenarioFile, err)) {
            std::fprintf(stderr, "brasswick: %s\n", err.c_str());
            return 2;
        }
    }
    bw::ClientSettings settings;
    std::filesystem::path settingsPath = settingsFile.empty() ? bw::ClientSettings::defaultPath() : std::filesystem::path(settingsFile);
    // A settings file named outright is read even in a scripted, screenshot or timing run, but
    // only a persistent run writes it back.
    if (persistent || !settingsFile.empty()) settings.load(settingsPath);

    bw::ClientGame::Options o;
    // On a server the default arena is the deathmatch map; alone, the survival arena.
    o.scene = scripted ? scenario.scene : !server.empty() && !cli.count("--scene") ? "Game map_0" : scene;
    // Width and height are settled separately: --width 1280 with an 800x600 scenario opens
    // 1280x600.
    o.width = width ? width : (scripted ? scenario.width : settings.windowWidth);
    o.height = height ? height : (scripted ? scenario.height : settings.windowHeight);
    // The stored fullscreen choice counts only in a persistent run; the flag counts in every run.
    o.fullscreen = fullscreen || (persistent && settings.fullscreen);
    settings.fullscreen = o.fullscreen;
    // A screenshot is drawn in software even without --software, so no graphics driver affects its
    // pixels.
    o.softwareRenderer = software || !screenshot.empty();
    // With vsync on, the timings would show the display's refresh interval instead of the cost of
    // a frame.
    o.vsync = !measuring;
    o.fixedStep = !screenshot.empty() || trace;  // a trace is read line by line, so it runs on game time
    // Seed 0 means "not given", so --seed 0 falls back to the scenario's seed, and without a
    // scenario the run is unseeded.
    o.seeded = scripted || seed != 0;
    o.seed = seed != 0 ? seed : scenario.seed;
    // The scheme is the player's stored choice; a scenario or a flag sets it for this run only.
    if (scripted) o.advancedControl = scenario.advancedControl;
    else if (simple || advanced) o.advancedControl = advanced;
    o.showHelp = !noHelp && !measuring;
    // An empty path for runs that are not persistent keeps the player's data folder out of them.
    o.dataDir = persistent ? bw::ClientSettings::defaultDataDir() : std::filesystem::path{};
    o.quiet = quiet;
    o.widgetDemo = widgetDemo;
    o.server = server;
    o.room = room;
    o.nickname = name;
    o.trace = trace ? stdout : nullptr;

    int status;
    {
        // The block ends the game's lifetime before the settings are saved. A failed start returns
        // from inside it, leaving the settings file as it was.
        bw::ClientGame game(settings, scripted ? &scenario : nullptr);
        if (!game.start(o)) return 1;
        if (measuring) {
            bw::FrameStats stats;
            // The frame count comes from --frame-times here; --frames plays no part in a timing
            // run.
            status = game.run(frameTimes, screenshot, &stats);
            std::printf("frame time over %zu frames at %dx%d: mean %.2f ms, 99th percentile %.2f ms\n", stats.count(),
                        o.width, o.height, stats.mean(), stats.percentile(99));
        } else {
            status = game.run(frames, screenshot, nullptr);
        }
    }
    if (persistent) settings.save(settingsPath);
    return status;
}
