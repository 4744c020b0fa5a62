#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ArenaFixture.hpp"
#include "platform/net/InProcessNetwork.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetView.hpp"

namespace bw::test {

// Devices in one room on the in-process network, each in the first arena, stepped in lockstep.
struct NetArena {
    static constexpr float kFrame = 1.0f / 60.0f;

    InProcessNetwork net;
    std::vector<std::unique_ptr<App>> apps;

    App& add(const std::string& name) {
        apps.push_back(std::make_unique<App>(arenaConfig(name)));
        App& a = *apps.back();
        AppScope s(a);
        net.attach(a);
        NetClient::of(a).setNickName(name);
        NetClient::of(a).AuthUserId = "id-" + name;
        a.scenes().loadSceneNow("Game map_0");
        return a;
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            net.advance(kFrame);
            for (auto& a : apps) a->Step(kFrame);
        }
    }
    bool stepUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }
    // Connects the device and puts it into the room "arena" (the first one creates it).
    bool join(App& a) {
        NetClient& c = NetClient::of(a);
        {
            AppScope s(a);
            if (!c.ConnectUsingSettings()) return false;
        }
        if (!stepUntil([&] { return c.IsConnectedAndReady(); })) return false;
        bool first = apps.front().get() == &a;
        {
            AppScope s(a);
            if (first) c.CreateRoom("arena", RoomOptions{});
            else c.JoinRoom("arena");
        }
        return stepUntil([&] { return c.InRoom(); });
    }
    CharacterControl* spawnSoldier(App& a, Vector3 at) {
        AppScope s(a);
        GameObject* g = NetClient::of(a).Instantiate("Player", at);
        return g ? g->GetComponent<CharacterControl>() : nullptr;
    }
    // The copy on `on` of the soldier whose view is `view`.
    static CharacterControl* copyOf(App& on, const CharacterControl& soldier) {
        NetView* v = NetClient::of(on).findView(soldier.pView->ViewID());
        return v ? v->gameObject().GetComponent<CharacterControl>() : nullptr;
    }
};

}  // namespace bw::test
