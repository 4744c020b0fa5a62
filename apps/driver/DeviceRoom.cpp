#include "driver/DeviceRoom.hpp"

#include <cmath>

#include "platform/engine/SceneManager.hpp"

namespace bw::driver {

DeviceRoom::DeviceRoom(DeviceRoomOptions options) : options_(std::move(options)) {
    net_.setLatency(options_.latency);
    // The room core checks every call against the catalogue too, not only the receivers.
    net_.core().setCatalogue(options_.catalogue);
}

DeviceRoom::~DeviceRoom() {
    // Devices go first: their clients close their connections while the network still runs.
    apps_.clear();
}

App& DeviceRoom::addDevice(std::string name) {
    AppConfig cfg;
    cfg.name = name;
    cfg.echoLog = options_.echoLog;
    cfg.assetsDir = options_.assetsDir;
    cfg.registerComponents = options_.registerComponents;
    cfg.dataDir = options_.dataDir;
    cfg.profile = name;
    if (options_.seed) cfg.seed = *options_.seed + static_cast<uint32_t>(apps_.size());
    apps_.push_back(std::make_unique<App>(cfg));
    joins_.emplace_back();
    App& app = *apps_.back();
    AppScope scope(app);
    net_.attach(app);
    NetClient& c = NetClient::of(app);
    c.setCatalogue(options_.catalogue);
    c.AutomaticallySyncScene = options_.syncScene;
    c.setNickName(name);
    if (!options_.userIdPrefix.empty()) c.AuthUserId = options_.userIdPrefix + name;
    return app;
}

bool DeviceRoom::loadScene(size_t i, const std::string& scene) {
    AppScope scope(device(i));
    return device(i).scenes().loadSceneNow(scene);
}

void DeviceRoom::step(int frames) {
    for (int f = 0; f < frames; ++f) {
        net_.advance(options_.frameDelta);
        for (auto& app : apps_) app->Step(options_.frameDelta);
    }
}

bool DeviceRoom::stepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int f = 0; f < maxFrames; ++f) {
        if (done()) return true;
        step();
    }
    return done();
}

void DeviceRoom::stepSeconds(double seconds) {
    step(static_cast<int>(std::ceil(seconds / options_.frameDelta - 1e-6)));
}

bool DeviceRoom::connect(size_t i) {
    NetClient& c = client(i);
    if (!c.IsConnectedAndReady()) {
        AppScope scope(device(i));
        if (!c.ConnectUsingSettings()) return false;
    }
    return stepUntil([&] { return c.IsConnectedAndReady(); });
}

bool DeviceRoom::createRoom(size_t i, const std::string& name, const RoomOptions& options) {
    if (!connect(i)) return false;
    NetClient& c = client(i);
    {
        AppScope scope(device(i));
        if (!c.CreateRoom(name, options)) return false;
    }
    return stepUntil([&] { return c.InRoom() || c.NetworkClientState() != ClientState::Joining; }) && c.InRoom();
}

bool DeviceRoom::joinRoom(size_t i, const std::string& name) {
    if (!connect(i)) return false;
    NetClient& c = client(i);
    {
        AppScope scope(device(i));
        if (!c.JoinRoom(name)) return false;
    }
    return stepUntil([&] { return c.InRoom() || c.NetworkClientState() != ClientState::Joining; }) && c.InRoom();
}

bool DeviceRoom::everyoneInRoom(const std::string& name, const RoomOptions& options) {
    bool created = false;
    for (size_t i = 0; i < size(); ++i) {
        if (client(i).InRoom()) {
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

void DeviceRoom::setScheduledRoom(std::string name, RoomOptions options) {
    scheduledRoom_ = std::move(name);
    scheduledOptions_ = std::move(options);
}

void DeviceRoom::scheduleJoin(size_t i, double at) {
    Join& j = joins_.at(i);
    j.stage = Stage::Waiting;
    j.at = at;
}

void DeviceRoom::advanceJoins(double t, const std::function<void(size_t)>& entered,
                              const std::function<void(size_t)>& inRoom) {
    for (size_t i = 0; i < apps_.size(); ++i) {
        Join& j = joins_[i];
        if (j.stage == Stage::Unscheduled) continue;
        AppScope scope(device(i));
        if (j.stage == Stage::Playing) {
            if (inRoom) inRoom(i);
            continue;
        }
        NetClient& c = client(i);
        switch (j.stage) {
            case Stage::Waiting:
                if (t >= j.at && c.ConnectUsingSettings()) j.stage = Stage::Connecting;
                break;
            case Stage::Connecting:
                if (!c.IsConnectedAndReady()) break;
                if (!scheduledRoomMade_) {
                    if (c.CreateRoom(scheduledRoom_, scheduledOptions_)) scheduledRoomMade_ = true, j.stage = Stage::Joining;
                } else if (c.JoinRoom(scheduledRoom_)) {
                    j.stage = Stage::Joining;
                }
                break;
            case Stage::Joining:
                if (c.InRoom()) {
                    j.stage = Stage::Playing;
                    if (entered) entered(i);
                } else if (c.NetworkClientState() == ClientState::ConnectedToMasterServer) {
                    j.stage = Stage::Connecting;  // the join failed: try again
                }
                break;
            case Stage::Unscheduled:
            case Stage::Playing: break;
        }
    }
}

RoomOptions DeviceRoom::defaultRoom() {
    RoomOptions o;
    o.MaxPlayers = 4;
    o.PlayerTtl = 60000;
    o.EmptyRoomTtl = 0;
    o.CleanupCacheOnLeave = false;
    o.PublishUserId = true;
    return o;
}

}  // namespace bw::driver
