#include "arena/SpawnMobs.hpp"

#include <string>

#include "platform/engine/App.hpp"

namespace bw {

namespace {
struct SpawnMobsState {
    Ref<SpawnMobs> instance;
    std::array<Ref<GameObject>, 6> pointX;
};

GameObject* marker(size_t i) {
    App* app = App::currentOrNull();
    return app ? app->state<SpawnMobsState>().pointX[i].get() : nullptr;
}
}  // namespace

SpawnMobs* SpawnMobs::inst() {
    App* app = App::currentOrNull();
    return app ? app->state<SpawnMobsState>().instance.get() : nullptr;
}

GameObject* SpawnMobs::pointX1() { return marker(0); }
GameObject* SpawnMobs::pointX2() { return marker(1); }
GameObject* SpawnMobs::pointX3() { return marker(2); }
GameObject* SpawnMobs::pointX4() { return marker(3); }
GameObject* SpawnMobs::pointX5() { return marker(4); }
GameObject* SpawnMobs::pointX6() { return marker(5); }

bool SpawnMobs::hasMarkers() const {
    for (const auto& m : upointX)
        if (!m) return false;
    return pointY1 && pointY2;
}

void SpawnMobs::Deserialize(const FieldReader& f) {
    for (size_t i = 0; i < upointX.size(); ++i) {
        GameObject* o = nullptr;
        if (f.read("upointX" + std::to_string(i + 1), o)) upointX[i] = o;
    }
    GameObject* o = nullptr;
    if (f.read("pointY1", o)) pointY1 = o;
    o = nullptr;
    if (f.read("pointY2", o)) pointY2 = o;
}

void SpawnMobs::Awake() {
    auto& st = app().state<SpawnMobsState>();
    st.instance = this;
    st.pointX = upointX;
    if (!hasMarkers()) Log::Error("SpawnMobs '{}': six horizontal and two height markers are needed", gameObject().name);
}

void SpawnMobs::OnDestroy() {
    auto& st = app().state<SpawnMobsState>();
    if (st.instance.get() != this) return;
    st.instance.reset();
    for (auto& m : st.pointX) m.reset();
}

}  // namespace bw
