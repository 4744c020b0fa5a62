/*
 * Steps a simulated network and several apps together in one process, by a fixed time per frame.
 * The connect and room calls make a request through a device's client inside that device's
 * AppScope, then step all devices until the client's state shows the outcome or the frame limit is
 * reached.
 */
#include "NetHarness.hpp"

#include <cmath>

namespace bw::test {

NetHarness::NetHarness(NetHarnessOptions options) : options_(std::move(options)) {
    net_.setLatency(options_.latency);
    net_.core().setCatalogue(options_.catalogue);
}

NetHarness::~NetHarness() {
    // Devices go first: their clients close their connections while the network still runs.
    apps_.clear();
}

App& NetHarness::addDevice(std::string name) {
    AppConfig cfg;
    cfg.name = name;
    cfg.echoLog = options_.echoLog;
    cfg.assetsDir = options_.assetsDir;
    cfg.registerComponents = options_.registerComponents;
    apps_.push_back(std::make_unique<App>(cfg));
    App& app = *apps_.back();
    net_.attach(app);
    NetClient& c = NetClient::of(app);
    c.setCatalogue(options_.catalogue);
    c.AutomaticallySyncScene = options_.syncScene;
    c.setNickName(name);
    return app;
}

void NetHarness::step(int frames) {
    for (int f = 0; f < frames; ++f) {
        // The network moves first, so each app's step already finds it at the new time.
        net_.advance(options_.frameDelta);
        for (auto& app : apps_) app->Step(options_.frameDelta);
    }
}

bool NetHarness::stepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int f = 0; f < maxFrames; ++f) {
        if (done()) return true;
        step();
    }
    // Covers the state after the last step, which the loop did not test.
    return done();
}

void NetHarness::stepSeconds(double seconds) {
    // Rounds up to whole frames. The 1e-6 absorbs floating-point error: a quotient of 3.0000000001
    // gives 3 frames, not 4.
    step(static_cast<int>(std::ceil(seconds / options_.frameDelta - 1e-6)));
}

bool NetHarness::connect(size_t i) {
    NetClient& c = client(i);
    if (!c.IsConnectedAndReady()) {
        AppScope scope(device(i));
        if (!c.ConnectUsingSettings()) return false;
    }
    return stepUntil([&] { return c.IsConnectedAndReady(); });
}

bool NetHarness::createRoom(size_t i, const std::string& name, const RoomOptions& options) {
    if (!connect(i)) return false;
    NetClient& c = client(i);
    {
        AppScope scope(device(i));
        if (!c.CreateRoom(name, options)) return false;
    }
    // Leaving the Joining state also ends the wait, so a refused request does not use up all the
    // frames; the last InRoom() tells success from refusal.
    return stepUntil([&] { return c.InRoom() || c.NetworkClientState() != ClientState::Joining; }) && c.InRoom();
}

bool NetHarness::joinRoom(size_t i, const std::string& name) {
    if (!connect(i)) return false;
    NetClient& c = client(i);
    {
        AppScope scope(device(i));
        if (!c.JoinRoom(name)) return false;
    }
    return stepUntil([&] { return c.InRoom() || c.NetworkClientState() != ClientState::Joining; }) && c.InRoom();
}

bool NetHarness::everyoneInRoom(const std::string& name, const RoomOptions& options) {
    bool created = false;
    for (size_t i = 0; i < size(); ++i) {
        if (client(i).InRoom()) {
            // A device already inside means the room exists, so those after it join instead of
            // creating.
            created = true;
            continue;
        }
        bool ok = created ? joinRoom(i, name) : createRoom(i, name, options);
        if (!ok) return false;
        created = true;
    }
    // Let everyone hear about everyone.
    return stepUntil([&] {
        for (size_t i = 0; i < size(); ++i)
            if (client(i).CurrentRoom()->PlayerCount() != static_cast<int>(size())) return false;
        return true;
    });
}

RoomOptions NetHarness::defaultRoom() {
    RoomOptions o;
    o.MaxPlayers = 4;
    o.PlayerTtl = 60000;
    o.EmptyRoomTtl = 0;
    o.CleanupCacheOnLeave = false;
    o.PublishUserId = true;
    return o;
}

}  // namespace bw::test
