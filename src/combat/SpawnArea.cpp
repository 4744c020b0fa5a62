/*
 * Keeps copies of the six horizontal markers in per-App state, so that the static accessors work
 * without an instance at hand. bindSpawnArea fills the copies and unbindSpawnArea clears them,
 * while the two Y markers stay on the instance.
 */
#include "combat/SpawnArea.hpp"

#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"

namespace bw {

namespace {
struct SpawnMarkers {
    std::array<Ref<GameObject>, 6> pointX;
};

GameObject* marker(size_t i) {
    App* app = App::currentOrNull();
    return app ? app->state<SpawnMarkers>().pointX[i].get() : nullptr;
}
}  // namespace

GameObject* SpawnArea::pointX1() { return marker(0); }
GameObject* SpawnArea::pointX2() { return marker(1); }
GameObject* SpawnArea::pointX3() { return marker(2); }
GameObject* SpawnArea::pointX4() { return marker(3); }
GameObject* SpawnArea::pointX5() { return marker(4); }
GameObject* SpawnArea::pointX6() { return marker(5); }

bool SpawnArea::hasMarkers() const {
    for (const auto& m : upointX)
        if (!m) return false;
    return pointY1 && pointY2;
}

void SpawnArea::bindSpawnArea(App& app, const Object& owner) {
    bindInstance(app, owner, this);
    // A later change to upointX does not reach the accessors until this runs again.
    app.state<SpawnMarkers>().pointX = upointX;
}

void SpawnArea::unbindSpawnArea(App& app) {
    if (!unbindInstance(app, this)) return;
    for (auto& m : app.state<SpawnMarkers>().pointX) m.reset();
}

}  // namespace bw
