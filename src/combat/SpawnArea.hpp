#pragma once
#include <array>

#include "core/LayerMasks.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/SceneSingleton.hpp"

namespace bw {

class App;
class GameObject;

// The markers every spawn reads: six horizontal markers (enemies and soldiers spawn between the first and the
// last; a soldier entering the arena between the third and the fourth) and the lower and upper bound of the
// walkable band, with the masks that refuse a spot when something lies just above it. The arena's enemy
// spawner (arena/SpawnMobs) provides them; soldiers reach them through SpawnArea::inst().
class SpawnArea : public SceneSingleton<SpawnArea> {
public:
    static constexpr int layerMaskForSpawn = static_cast<int>(Layers::kSpawnBlockers);
    static constexpr int layerMaskForSpawnLightVersion = static_cast<int>(Layers::kEntryBlockers);

    // The markers copied when the spawner is created; nullptr outside an arena or when the scene lacks one.
    static GameObject* pointX1();
    static GameObject* pointX2();
    static GameObject* pointX3();
    static GameObject* pointX4();
    static GameObject* pointX5();
    static GameObject* pointX6();

    std::array<Ref<GameObject>, 6> upointX;  // upointX1 .. upointX6
    Ref<GameObject> pointY1;
    Ref<GameObject> pointY2;

    // All eight markers are there.
    bool hasMarkers() const;

protected:
    SpawnArea() = default;
    ~SpawnArea() = default;
    // Binds this as the App's spawn area and copies its markers.
    void bindSpawnArea(App& app, const Object& owner);
    void unbindSpawnArea(App& app);
};

}  // namespace bw
