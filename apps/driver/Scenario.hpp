#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Math.hpp"
#include "platform/services/RemoteConfigSource.hpp"

namespace bw::driver {

// One scripted input: a stick value from a time on (null releases the stick), a button press or release,
// a press on the widget at a scene path (a slide to a fraction of its length for a slider), or, for the desktop
// client, the mouse moved to a window pixel with its left button pressed or let go there.
struct ScenarioInput {
    enum class Kind { LeftStick, RightStick, Press, Release, Widget, Mouse };
    double at = 0;
    Kind kind = Kind::LeftStick;
    bool releaseStick = false;
    Vector2 value{};     // a stick's value, or the mouse's window pixel from the top left
    std::string button;  // "skill", "reload", "context" or "take"; for the mouse "down", "up" or empty
    int weapon = 0;      // the weapon a "take" hands over; 0 takes the pickup under the soldier
    std::string widget;  // "Canvas/Pause Menu/Back"
    bool slide = false;
    float fraction = 0;  // where along a slider, 0 the left end
};

struct ScenarioDevice {
    std::string nickname;
    double joinAt = 0;
    bool hasSpawn = false;
    Vector2 spawn{};
    int character = 1;            // 1..5
    bool advancedControl = true;  // "controls": "advanced" (aim and fire with the right stick) or "simple"
    std::vector<ScenarioInput> inputs;  // sorted by time
    // Save fields set before the device starts ("save"): bought upgrades, the tutorial stage, the starting
    // weapon's upgrade mark; unset ones keep the fresh record's.
    bool hasUpgrades = false;
    std::vector<int> upgrades;
    int tutorialStep = -1;
    int folderAmmo = -1;
    int64_t rang = -1;   // experience; a player with some draws the day's quests when the device starts
    int64_t money = -1;
    // The device's UTC clock at the start ("clock": "YYYY-MM-DDTHH:MM:SSZ", seconds since 1970); unset, the
    // scenario's.
    std::optional<int64_t> clock;
    // Off the network from `dropAt` for `dropSeconds` ("drop": {"at", "seconds"}); -1 never.
    double dropAt = -1;
    double dropSeconds = 0;
    // Presses the leave button at this time ("leaveAt"); -1 never.
    double leaveAt = -1;
};

// A scripted match, read by the simulator and the desktop client alike: a scene, up to four devices joining
// one room over the in-process network (or a room server), their inputs. The client plays the first device's
// inputs in a window of `width` x `height`.
struct Scenario {
    std::string scene = "Game map_0";
    uint32_t seed = 1;
    int frames = 600;
    double latency = 0;  // one-way, seconds
    int mode = 1;        // the room's game mode: 0 Offline, 1 DM, 2 PVE, 3 Wingman
    int bgm = -1;        // the room's music track ("BGM": the track last played in it), -1 when it has none
    // With a match manager soldiers enter at a random free spot, as in a match; without one they stand where
    // their device's "spawn" puts them (movement checks).
    bool match = true;
    // A match manager prefab in place of the scene's ("manager"): it brings each device's soldier, gives
    // newcomers their teams and runs the match clock; the trace then shows the clock, the hits, the bullets
    // and the scoreboard.
    std::string manager;
    // The arena's enemy spawners run ("enemies": true): mobs, substitute bots and the boss come in, and the
    // trace lists the enemies each device sees. Off by default, so that a fight among soldiers stays so.
    bool enemies = false;
    // Remote settings every device is served ("remote": {"Spawn_ExterminatorChance": 1}); the built-in
    // defaults otherwise.
    RemoteValues remote;
    int width = 1280, height = 720;  // "window"
    std::vector<ScenarioDevice> devices;
    // The devices' UTC clock at the start ("clock"), seconds since 1970: quests and the win-in-a-row window
    // run on it. 2026-01-01T12:00:00Z unless given.
    int64_t clock = 1767268800;
    // Widgets whose visibility and text every trace line reports, by scene path.
    std::vector<std::string> watch;
    // "HOST:PORT" of a room server ("server"): the devices play over it in real time instead of on the
    // in-process network.
    std::string server;
    // When set, only the device of this nickname runs here (one process per device, over a server).
    std::string onlyDevice;
};

// False with a message naming the field when the document is not a valid scenario.
bool parseScenario(const std::string& text, Scenario& out, std::string& error);
bool loadScenarioFile(const std::string& path, Scenario& out, std::string& error);

// The time of frame `frame` (from 1) of a scenario: its inputs with `at` up to it apply before that frame.
double scenarioTime(int frame);

// Walks one device's inputs in time order.
class ScenarioInputs {
public:
    explicit ScenarioInputs(const ScenarioDevice& device) : inputs_(&device.inputs) {}
    // The next input due by time `t`, or nullptr when none is.
    const ScenarioInput* next(double t) {
        if (next_ >= inputs_->size() || (*inputs_)[next_].at > t) return nullptr;
        return &(*inputs_)[next_++];
    }

private:
    const std::vector<ScenarioInput>* inputs_;
    size_t next_ = 0;
};

}  // namespace bw::driver
