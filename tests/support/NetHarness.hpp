#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/App.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "platform/net/InProcessNetwork.hpp"
#include "platform/net/NetClient.hpp"

namespace bw::test {

struct NetHarnessOptions {
    double latency = 0;  // one-way, seconds, for every device
    float frameDelta = 1.0f / 60.0f;
    std::filesystem::path assetsDir = BW_ASSETS_DIR;
    std::function<void(ComponentRegistry&)> registerComponents;
    const NetCatalogue* catalogue = nullptr;
    bool echoLog = false;
    bool syncScene = false;  // every client follows the master client's level loads
};

// A room of devices: N Apps on one in-process network, stepped in lockstep. Each frame the network clock moves
// first, then every App steps, in the order the devices were added.
class NetHarness {
public:
    explicit NetHarness(NetHarnessOptions options = {});
    ~NetHarness();
    NetHarness(const NetHarness&) = delete;
    NetHarness& operator=(const NetHarness&) = delete;

    // A new device on the network, not connected yet; its nickname is its name.
    App& addDevice(std::string name);
    App& device(size_t i) { return *apps_.at(i); }
    NetClient& client(size_t i) { return NetClient::of(device(i)); }
    size_t size() const { return apps_.size(); }
    InProcessNetwork& network() { return net_; }
    const NetHarnessOptions& options() const { return options_; }

    void step(int frames = 1);
    // Steps until `done` holds (checked before every frame); false if it still fails after maxFrames.
    bool stepUntil(const std::function<bool()>& done, int maxFrames = 600);
    // Seconds of simulated time, rounded up to whole frames.
    void stepSeconds(double seconds);

    // Connects device i and waits for the room service's welcome.
    bool connect(size_t i);
    // Device i creates (first == true) or joins the room and waits until it is in.
    bool createRoom(size_t i, const std::string& name, const RoomOptions& options);
    bool joinRoom(size_t i, const std::string& name);
    // Every device not yet in a room connects and enters `name`; the first device creates it.
    bool everyoneInRoom(const std::string& name = "room", const RoomOptions& options = defaultRoom());

    static RoomOptions defaultRoom();

private:
    NetHarnessOptions options_;
    InProcessNetwork net_;
    std::vector<std::unique_ptr<App>> apps_;
};

}  // namespace bw::test
