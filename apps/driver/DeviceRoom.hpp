#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/RoomJoin.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "platform/net/InProcessNetwork.hpp"
#include "platform/net/NetClient.hpp"

namespace bw::driver {

struct DeviceRoomOptions {
    double latency = 0;  // one-way, seconds, for every device
    float frameDelta = 1.0f / 60.0f;
    std::filesystem::path assetsDir = BW_ASSETS_DIR;
    std::function<void(ComponentRegistry&)> registerComponents;
    const NetCatalogue* catalogue = nullptr;
    bool echoLog = false;
    bool syncScene = false;           // every client follows the master client's level loads
    std::optional<uint32_t> seed;     // device i seeds its generator with seed + i; unset keeps the App's default
    std::string userIdPrefix;         // when set, a device's user id is this prefix and its name
    std::filesystem::path dataDir;    // when set, device "Name" keeps its store in dataDir/Name.prefs.sqlite
    // "HOST:PORT" of a room server: the devices connect to it over UDP instead of to the in-process network,
    // and frames keep to the wall clock, which the server's time runs on.
    std::string server;
};

// A room of devices: N Apps on one in-process network (or a room server), stepped in lockstep, the one way
// tests, benchmarks and the simulator run several devices. Each frame the network clock moves first, then
// every App steps, in the order the devices were added.
//
// Devices get into the room either at once (connect/createRoom/joinRoom/everyoneInRoom step until done) or on
// a schedule (scheduleJoin + advanceJoins, one stage per frame as a device would, the first one ready creating
// the room).
class DeviceRoom {
public:
    explicit DeviceRoom(DeviceRoomOptions options = {});
    ~DeviceRoom();
    DeviceRoom(const DeviceRoom&) = delete;
    DeviceRoom& operator=(const DeviceRoom&) = delete;

    // A new device on the network, not connected yet; its nickname is its name. `place` is its place for the
    // seed (seed + place), by default the order of adding: a device run in its own process keeps the seed it
    // has among all of them.
    App& addDevice(std::string name, std::optional<uint32_t> place = {});
    // Loads `scene` on device i; false (with the device's log line) when it cannot.
    bool loadScene(size_t i, const std::string& scene);
    App& device(size_t i) { return *apps_.at(i); }
    NetClient& client(size_t i) { return NetClient::of(device(i)); }
    size_t size() const { return apps_.size(); }
    InProcessNetwork& network() { return net_; }
    const DeviceRoomOptions& options() const { return options_; }

    void step(int frames = 1);
    // Steps until `done` holds (checked before every frame); false if it still fails after maxFrames.
    bool stepUntil(const std::function<bool()>& done, int maxFrames = 600);
    // Seconds of simulated time, rounded up to whole frames.
    void stepSeconds(double seconds);

    // Connects device i and waits for the room service's welcome.
    bool connect(size_t i);
    // Device i creates or joins the room and waits until it is in.
    bool createRoom(size_t i, const std::string& name, const RoomOptions& options);
    bool joinRoom(size_t i, const std::string& name);
    // Every device not yet in a room connects and enters `name`; the first device creates it.
    bool everyoneInRoom(const std::string& name = "room", const RoomOptions& options = defaultRoom());

    // The room the scheduled joins go to. The first device ready makes it, unless `madeElsewhere` (by a device
    // in another process): then every device joins it, again until it exists.
    void setScheduledRoom(std::string name, RoomOptions options, bool madeElsewhere = false);
    // Device i starts connecting at `at` seconds of the schedule.
    void scheduleJoin(size_t i, double at);
    // Moves every scheduled device one stage on at schedule time `t`, before the frame is stepped, in device
    // order and inside the device's scope: `entered(i)` in the frame device i gets into the room, `inRoom(i)` in
    // every later frame (where its inputs go, so that they interleave with the others' joins as on a real
    // network). A failed join is tried again.
    void advanceJoins(double t, const std::function<void(size_t)>& entered,
                      const std::function<void(size_t)>& inRoom = {});
    bool entered(size_t i) const { return joins_.at(i).walk.stage() == RoomJoin::Stage::InRoom; }
    bool online() const { return !options_.server.empty(); }

    static RoomOptions defaultRoom();

private:
    struct Join {
        bool scheduled = false;
        double at = 0;
        RoomJoin walk;
    };

    DeviceRoomOptions options_;
    InProcessNetwork net_;
    std::vector<std::unique_ptr<App>> apps_;
    std::vector<Join> joins_;
    std::string scheduledRoom_ = "room";
    RoomOptions scheduledOptions_ = defaultRoom();
    bool scheduledRoomMade_ = false;
    std::chrono::steady_clock::time_point wallStart_;
    int64_t framesStepped_ = 0;
};

}  // namespace bw::driver
