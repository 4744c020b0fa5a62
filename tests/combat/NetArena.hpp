#pragma once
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

// Devices in one room on the in-process network, each in the first arena, with the game's catalogue of calls.
struct NetArena {
    static constexpr float kFrame = 1.0f / 60.0f;

    NetHarness harness{[] {
        NetHarnessOptions o;
        o.registerComponents = registerArenaComponents;
        o.catalogue = &NetMessages::catalogue();
        return o;
    }()};
    InProcessNetwork& net = harness.network();

    // Without a match the arena's match manager goes and soldiers keep the place they are put at.
    bool match = true;

    App& add(const std::string& name) {
        App& a = harness.addDevice(name);
        harness.loadScene(harness.size() - 1, "Game map_0");
        if (!match) driver::removeMatchManager(a);
        return a;
    }
    void step(int frames = 1) { harness.step(frames); }
    bool stepUntil(const std::function<bool()>& done, int maxFrames = 600) {
        return harness.stepUntil(done, maxFrames);
    }
    // Puts the device into the room "arena"; the first device creates it.
    bool join(App& a) {
        for (size_t i = 0; i < harness.size(); ++i)
            if (&harness.device(i) == &a) {
                if (!harness.connect(i)) return false;
                return i == 0 ? harness.createRoom(i, "arena", NetHarness::defaultRoom())
                              : harness.joinRoom(i, "arena");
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
};

}  // namespace bw::test
