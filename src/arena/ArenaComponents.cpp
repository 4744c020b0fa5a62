#include "arena/ArenaComponents.hpp"

#include "arena/Shop.hpp"
#include "arena/SpawnMobs.hpp"
#include "arena/TutorialManager.hpp"
#include "platform/engine/ComponentRegistry.hpp"

namespace bw {

void registerArenaComponents(ComponentRegistry& r) {
    r.add<SpawnMobs>("SpawnMobs");
    r.add<TutorialManager>("TutorialManager");
    r.add<Shop>("Shop");
}

}  // namespace bw
