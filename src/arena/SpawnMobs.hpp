#pragma once
#include "combat/SpawnArea.hpp"
#include "platform/engine/Component.hpp"
#include "platform/engine/SceneSingleton.hpp"

namespace bw {

// The arena's enemy spawner. For now it holds the markers every spawn reads (the SpawnArea soldiers use); the
// waves of enemies come with the enemies. One per arena.
class SpawnMobs : public Component, public SpawnArea, public SceneSingleton<SpawnMobs> {
public:
    using SceneSingleton<SpawnMobs>::inst;  // the current App's, or nullptr

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace bw
