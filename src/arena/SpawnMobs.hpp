#pragma once
#include <array>

#include "platform/engine/Component.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Object.hpp"

namespace bw {

// The arena's enemy spawner. For now it holds the markers that every spawn reads: six horizontal markers
// (enemies and soldiers spawn between the first and the last; a soldier entering the arena between the third
// and the fourth) and the lower and upper bound of the walkable band, with the masks that refuse a spot when
// something lies just above it. One per arena.
class SpawnMobs : public Component {
public:
    // Layers 9, 12, 13, 14, 16, 17, 19.
    static constexpr int layerMaskForSpawn = 750080;
    // Layers 12, 13, 14, 16, 17: the soldier's spawn on entering the arena.
    static constexpr int layerMaskForSpawnLightVersion = 225280;

    static SpawnMobs* inst();  // the current App's, or nullptr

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

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace bw
