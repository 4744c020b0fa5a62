#pragma once

namespace CLI {
class App;
}

// `brasswick-sim save show|reset --data DIR --profile NAME`: prints or removes a profile's save record.
void addSaveCommand(CLI::App& app);
