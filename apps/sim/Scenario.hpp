#pragma once
#include <cstdio>
#include <filesystem>

#include "driver/Scenario.hpp"

namespace bw::sim {

// The scenario format is the driver's, shared with the desktop client.
using driver::Scenario;
using driver::ScenarioDevice;
using driver::ScenarioInput;
using driver::loadScenarioFile;
using driver::parseScenario;

// Runs it and writes one JSON line per frame per device to `out`, then a summary line. Returns an exit code.
// With `dataDir` each device keeps its store (and save record) in dataDir/<nickname>.prefs.sqlite.
int runScenario(const Scenario& scenario, bool quiet, std::FILE* out, const std::filesystem::path& dataDir = {});

}  // namespace bw::sim
