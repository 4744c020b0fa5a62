#pragma once
// Devices on one in-process network (or a room server at "HOST:PORT"), each in "Game map_0", all in one room:
// the set-up the arena benchmarks share, on the driver the tests and the simulator use.
#include <functional>
#include <string>
#include <vector>

#include "content/GameComponents.hpp"
#include "core/NetMessages.hpp"
#include "driver/Arena.hpp"
#include "driver/DeviceRoom.hpp"

namespace bench {

struct BenchRoom {
    explicit BenchRoom(std::string server = {}) : room(options(std::move(server))) {}

    bw::driver::DeviceRoom room;
    std::vector<bw::App*> apps;

    static bw::driver::DeviceRoomOptions options(std::string server) {
        bw::driver::DeviceRoomOptions o;
        o.registerComponents = bw::registerGameComponents;
        o.catalogue = &bw::NetMessages::catalogue();
        o.userIdPrefix = "bench-";
        o.server = std::move(server);
        return o;
    }
    // The arena's enemy spawners stay on; without them the arena holds soldiers only.
    bool enemies = false;

    void step() { room.step(); }
    bool stepUntil(const std::function<bool()>& done, int frames = 600) { return room.stepUntil(done, frames); }

    // `prepare` runs inside each new device, after the arena loaded and before it connects.
    bool join(int devices, const std::function<void(bw::App&)>& prepare = {}) {
        for (int i = 0; i < devices; ++i) {
            bw::App& a = room.addDevice("D" + std::to_string(i));
            apps.push_back(&a);
            if (!room.loadScene(static_cast<size_t>(i), "Game map_0")) return false;
            if (!enemies) bw::driver::removeEnemies(a);
            bw::AppScope s(a);
            if (prepare) prepare(a);
        }
        return room.everyoneInRoom("bench", bw::RoomOptions{});
    }
};

}  // namespace bench
