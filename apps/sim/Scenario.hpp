#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/Scenario.hpp"

namespace bw::sim {

// The scenario format is the driver's, shared with the desktop client.
using driver::Scenario;
using driver::ScenarioDevice;
using driver::ScenarioInput;
using driver::loadScenarioFile;
using driver::parseScenario;

// How one player ended the run, as its own device knows it.
struct PlayerResult {
    std::string nickname;
    int kills = 0;
    int deaths = 0;
    int score = 0;
    int money = 0;
};

// Runs it and writes one JSON line per frame per device to `out` (none when null), then a summary line.
// With `dataDir` each device keeps its store (and save record) in dataDir/<nickname>.prefs.sqlite. `results`,
// when given, gets every player's result in device order. Returns an exit code.
int runScenario(const Scenario& scenario, bool quiet, std::FILE* out, const std::filesystem::path& dataDir = {},
                std::vector<PlayerResult>* results = nullptr);

// A few lines for a person: the winner (the highest score, then the most money) and a table of the players.
std::string resultText(std::vector<PlayerResult> results);

}  // namespace bw::sim
