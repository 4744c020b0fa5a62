// One frame of the first arena with four soldiers: four devices in one room on the in-process network, each
// walking its own soldier with a scripted stick and following the other three.
#include <benchmark/benchmark.h>

#include "BenchRoom.hpp"

#include <memory>
#include <string>
#include <vector>

#include "combat/CharacterControl.hpp"
#include "content/GameComponents.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/InProcessNetwork.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/ui/Joystick.hpp"

namespace {

struct Room : bench::BenchRoom {
    std::vector<bw::Joystick*> sticks;

    bool build(int devices) {
        if (!join(devices)) return false;
        for (size_t i = 0; i < apps.size(); ++i) {
            bw::AppScope s(*apps[i]);
            bw::NetClient::of(*apps[i]).Instantiate("Player", {-12.0f + 7.0f * static_cast<float>(i), -1.5f, 0});
            bw::GameObject* stick = bw::GameObject::Find("Canvas/Left Joystick");
            if (!stick) return false;
            sticks.push_back(stick->GetComponent<bw::Joystick>());
            sticks.back()->press({1, 0.2f});
        }
        for (int i = 0; i < 120; ++i) step();
        // Every device must see all four soldiers, its own and three copies.
        for (auto& a : apps) {
            int soldiers = 0;
            for (auto& r : a->scenes().roots()) soldiers += r->GetComponent<bw::CharacterControl>() != nullptr;
            if (soldiers != devices) return false;
        }
        return true;
    }
    // Sticks turn around now and then, so soldiers flip, wrap and meet walls.
    void steer(int64_t frame) {
        if (frame % 150 != 0) return;
        float dir = (frame / 150) % 2 ? -1.0f : 1.0f;
        for (size_t i = 0; i < sticks.size(); ++i) {
            bw::AppScope s(*apps[i]);
            sticks[i]->move({dir, (i % 2 ? 0.4f : -0.4f)});
        }
    }
};

void BM_ArenaFrameFourSoldiers(benchmark::State& state) {
    Room room;
    if (!room.build(4)) {
        state.SkipWithError("the room could not be set up");
        return;
    }
    int64_t frame = 0;
    for (auto _ : state) {
        room.steer(frame++);
        room.step();
    }
    // One iteration is one frame of each of the four devices: items are device frames.
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_ArenaFrameFourSoldiers)->Unit(benchmark::kMicrosecond);

}  // namespace
