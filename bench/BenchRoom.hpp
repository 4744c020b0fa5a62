#pragma once
// Devices on one in-process network, each in "Game map_0", all in one room: the set-up the arena benchmarks share.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/GameComponents.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/InProcessNetwork.hpp"
#include "platform/net/NetClient.hpp"

namespace bench {

struct BenchRoom {
    static constexpr float kFrame = 1.0f / 60.0f;
    bw::InProcessNetwork net;
    std::vector<std::unique_ptr<bw::App>> apps;

    void step() {
        net.advance(kFrame);
        for (auto& a : apps) a->Step(kFrame);
    }
    template <class F>
    bool stepUntil(F done, int frames = 600) {
        for (int i = 0; i < frames && !done(); ++i) step();
        return done();
    }

    // `prepare` runs inside each new device, after the arena loaded and before it connects.
    bool join(int devices, const std::function<void(bw::App&, bw::NetClient&)>& prepare = {}) {
        for (int i = 0; i < devices; ++i) {
            bw::AppConfig cfg;
            cfg.name = "D" + std::to_string(i);
            cfg.echoLog = false;
            cfg.registerComponents = bw::registerGameComponents;
            apps.push_back(std::make_unique<bw::App>(cfg));
            bw::App& a = *apps.back();
            bw::AppScope s(a);
            net.attach(a);
            auto& c = bw::NetClient::of(a);
            c.setNickName(cfg.name);
            c.AuthUserId = "bench-" + cfg.name;
            if (!a.scenes().loadSceneNow("Game map_0")) return false;
            if (prepare) prepare(a, c);
            c.ConnectUsingSettings();
        }
        for (size_t i = 0; i < apps.size(); ++i) {
            auto& c = bw::NetClient::of(*apps[i]);
            if (!stepUntil([&] { return c.IsConnectedAndReady(); })) return false;
            {
                bw::AppScope s(*apps[i]);
                if (i == 0) c.CreateRoom("bench", bw::RoomOptions{});
                else c.JoinRoom("bench");
            }
            if (!stepUntil([&] { return c.InRoom(); })) return false;
        }
        return true;
    }
};

}  // namespace bench
