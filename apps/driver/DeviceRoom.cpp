/*
 * Runs several Apps side by side, each with its own NetClient, and steps them together frame by
 * frame. They meet either over the network object held here, which moves on by frame time, or on a
 * room server, where steps are paced by the wall clock. Rooms are entered in two ways: createRoom,
 * joinRoom and everyoneInRoom step all devices until the result is known, while scheduled joins
 * move on only when the caller runs advanceJoins between its own steps. Calls into one device are
 * made under its AppScope.
 */
#include "driver/DeviceRoom.hpp"

#include <cmath>
#include <thread>

#include "platform/engine/SceneManager.hpp"
#include "platform/net/EnetTransport.hpp"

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

// Apps and joins grow together, so one index names the same device in both. The returned reference
// survives later additions because each App is held by pointer.
App& DeviceRoom::addDevice(std::string name, std::optional<uint32_t> place) {
    AppConfig cfg;
    cfg.name = name;
    cfg.echoLog = options_.echoLog;
    cfg.assetsDir = options_.assetsDir;
    cfg.registerComponents = options_.registerComponents;
    cfg.dataDir = options_.dataDir;
    cfg.profile = name;
    // Each device gets its own seed: with a base of 100 and no explicit place, the third device
    // gets 102, since two are already in the list.
    if (options_.seed) cfg.seed = *options_.seed + place.value_or(static_cast<uint32_t>(apps_.size()));
    apps_.push_back(std::make_unique<App>(cfg));
    joins_.emplace_back();
    App& app = *apps_.back();
    AppScope scope(app);
    NetClient& c = NetClient::of(app);
    if (online()) useRoomServer(c, options_.server);
    else net_.attach(app);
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
        if (online()) {
            if (framesStepped_ == 0) wallStart_ = std::chrono::steady_clock::now();
            // The deadline counts from the first step, not from the previous frame, so a slow
            // frame is caught up and no drift builds up. At 0.02 s per frame, the step after 50
            // finished ones waits for start + 1 s.
            std::this_thread::sleep_until(wallStart_ + std::chrono::duration<double>(framesStepped_ * options_.frameDelta));
        } else {
            net_.advance(options_.frameDelta);
        }
        ++framesStepped_;
        for (auto& app : apps_) app->Step(options_.frameDelta);
    }
}

// Tests before each step, so a condition that already holds costs no frame, and once more after
// the last step.
bool DeviceRoom::stepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int f = 0; f < maxFrames; ++f) {
        if (done()) return true;
        step();
    }
    return done();
}

void DeviceRoom::stepSeconds(double seconds) {
    // Rounds up to whole frames. The small subtraction absorbs division error: 1 s at 0.02 s stays
    // 50 frames even if the quotient lands a hair above, while 1.01 s gives 51.
    step(static_cast<int>(std::ceil(seconds / options_.frameDelta - 1e-6)));
}

// Does nothing but return true for a client that is already connected; otherwise all devices step
// while it connects.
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
    // The wait also ends when the client leaves the Joining state, so a refusal is noticed without
    // using up the frame limit. The last test tells success from refusal.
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

// Goes through the devices in order: the first creates the room and the others join it. A device
// already in a room is passed over and counts as the creator for those after it.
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

// With madeElsewhere set, even the first scheduled device joins instead of creating.
void DeviceRoom::setScheduledRoom(std::string name, RoomOptions options, bool madeElsewhere) {
    scheduledRoom_ = std::move(name);
    scheduledOptions_ = std::move(options);
    scheduledRoomMade_ = madeElsewhere;
}

void DeviceRoom::scheduleJoin(size_t i, double at) {
    Join& j = joins_.at(i);
    j.scheduled = true;
    j.at = at;
}

// Moves each scheduled device on by at most one stage per call and never steps the Apps itself, so
// call it regularly between steps. `entered` runs when a walk's step reports success, `inRoom` on
// every call that finds the device in the room.
void DeviceRoom::advanceJoins(double t, const std::function<void(size_t)>& entered,
                              const std::function<void(size_t)>& inRoom) {
    for (size_t i = 0; i < apps_.size(); ++i) {
        Join& j = joins_[i];
        if (!j.scheduled) continue;
        AppScope scope(device(i));
        NetClient& c = client(i);
        switch (j.walk.stage()) {
            case RoomJoin::Stage::InRoom:
                if (inRoom) inRoom(i);
                break;
            case RoomJoin::Stage::Waiting:
                if (t < j.at) break;
                // The walk is built only once its time has come, so it takes the room name and
                // options as they are then.
                j.walk = RoomJoin(scheduledRoom_, scheduledOptions_);
                j.walk.start(c);
                break;
            case RoomJoin::Stage::Connecting:
            case RoomJoin::Stage::Entering:
                if (j.walk.step(c, scheduledRoomMade_ ? RoomJoin::Way::Join : RoomJoin::Way::Create)) {
                    if (entered) entered(i);
                } else if (j.walk.stage() == RoomJoin::Stage::Entering && j.walk.creating()) {
                    // Set as soon as one device is creating the room, so those later in this same
                    // loop already take the Join way.
                    scheduledRoomMade_ = true;
                }
                break;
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
