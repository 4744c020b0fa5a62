#include "arena/SpawnMobs.hpp"

#include <string>

#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"

namespace bw {

void SpawnMobs::Deserialize(const FieldReader& f) {
    for (size_t i = 0; i < upointX.size(); ++i) f.read("upointX" + std::to_string(i + 1), upointX[i]);
    BW_READ_FIELDS(f, pointY1, pointY2);
}

void SpawnMobs::Awake() {
    SceneSingleton<SpawnMobs>::bindInstance(app(), *this, this);
    bindSpawnArea(app(), *this);
    if (!hasMarkers()) Log::Error("SpawnMobs '{}': six horizontal and two height markers are needed", gameObject().name);
}

void SpawnMobs::OnDestroy() {
    SceneSingleton<SpawnMobs>::unbindInstance(app(), this);
    unbindSpawnArea(app());
}

}  // namespace bw
