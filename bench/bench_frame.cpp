// One App frame over many objects whose component has an Update, the baseline cost of the loop.
#include <benchmark/benchmark.h>

#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"

namespace {

class Drifter : public bw::Component {
protected:
    // Moves right at half a unit per second and steps back by 20 once past 10, so x stays between
    // -10 and 10 however many frames run: 10.005 becomes -9.995.
    void Update() override {
        auto& t = transform();
        bw::Vector3 p = t.localPosition();
        p.x += 0.5f * bw::Time::deltaTime();
        if (p.x > 10) p.x -= 20;
        t.setLocalPosition(p);
    }
};

void BM_FrameOfObjects(benchmark::State& state) {
    bw::AppConfig cfg;
    cfg.echoLog = false;
    bw::App app(cfg);
    {
        bw::AppScope scope(app);
        for (int i = 0; i < state.range(0); ++i) {
            auto* g = bw::GameObject::Create("o" + std::to_string(i));
            // Twenty objects to a row: object 45 starts at x = -5, y = 2.
            g->transform().setLocalPosition({static_cast<float>(i % 20) - 10, static_cast<float>(i / 20), 0});
            g->AddComponent<Drifter>();
        }
    }
    // One untimed frame first, so that work done only on a first frame stays out of the
    // measurement.
    app.Step(1.0f / 60);
    for (auto _ : state) app.Step(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameOfObjects)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
