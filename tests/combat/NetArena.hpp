#pragma once
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "ArenaFixture.hpp"
#include "core/NetMessages.hpp"
#include "driver/Arena.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetView.hpp"
#include "support/NetHarness.hpp"

namespace bw::test {

// Devices in one room on the in-process network, each in the first arena as the scene file has it (match
// manager, game data, camera rig), with the game's catalogue of calls. The combat and match fixtures build
// on it.
struct NetArena {
    static constexpr float kFrame = 1.0f / 60.0f;

    explicit NetArena(double latency = 0, float frameDelta = kFrame)
        : harness([&] {
              NetHarnessOptions o;
              o.registerComponents = registerArenaComponents;
              o.catalogue = &NetMessages::catalogue();
              o.latency = latency;
              o.frameDelta = frameDelta;
              return o;
          }()) {}

    NetHarness harness;
    InProcessNetwork& net = harness.network();
    // Without a match the arena's match manager goes and soldiers keep the place they are put at.
    bool match = true;
    std::string scene = "Game map_0";
    // The arena's enemy spawners run only when asked for; other fixtures fight among soldiers alone.
    bool enemies = false;

    App& add(const std::string& name) {
        App& a = harness.addDevice(name);
        harness.loadScene(harness.size() - 1, scene);
        if (!match) driver::removeMatchManager(a);
        if (!enemies) driver::removeEnemies(a);
        return a;
    }
    void step(int frames = 1) { harness.step(frames); }
    bool stepUntil(const std::function<bool()>& done, int maxFrames = 600) {
        return harness.stepUntil(done, maxFrames);
    }
    // Puts the device into the room "arena"; the first device creates it.
    bool join(App& a, const RoomOptions& options = NetHarness::defaultRoom()) {
        for (size_t i = 0; i < harness.size(); ++i)
            if (&harness.device(i) == &a) {
                if (!harness.connect(i)) return false;
                return i == 0 ? harness.createRoom(i, "arena", options) : harness.joinRoom(i, "arena");
            }
        return false;
    }
    CharacterControl* spawnSoldier(App& a, Vector3 at) {
        AppScope s(a);
        GameObject* g = NetClient::of(a).Instantiate("Player", at);
        return g ? g->GetComponent<CharacterControl>() : nullptr;
    }
    // The copy on `on` of `soldier`.
    static CharacterControl* copyOf(App& on, const CharacterControl& soldier) {
        NetView* v = NetClient::of(on).findView(soldier.pView->ViewID());
        return v ? v->gameObject().GetComponent<CharacterControl>() : nullptr;
    }
    // Every device holds a copy of `soldier`.
    bool everywhere(const CharacterControl& soldier) {
        for (size_t d = 0; d < harness.size(); ++d)
            if (!copyOf(harness.device(d), soldier)) return false;
        return true;
    }
    // Puts `soldier` at `at` on its own device `owner` and waits until every copy stands there.
    bool place(App& owner, CharacterControl& soldier, Vector2 at, float tolerance) {
        {
            AppScope s(owner);
            soldier.transform().setPosition({at.x, at.y, 0});
        }
        return stepUntil([&] {
            for (size_t d = 0; d < harness.size(); ++d) {
                Vector3 p = copyOf(harness.device(d), soldier)->transform().position();
                if (std::fabs(p.x - at.x) > tolerance || std::fabs(p.y - at.y) > tolerance) return false;
            }
            return true;
        });
    }
};

}  // namespace bw::test
