#include "arena/ArenaComponents.hpp"

#include "arena/Shop.hpp"
#include "arena/SpawnMobs.hpp"
#include "arena/TutorialManager.hpp"
#include "platform/engine/ComponentRegistry.hpp"

namespace bw {

void registerArenaComponents(ComponentRegistry& r) {
    r.addAll<SpawnMobs, TutorialManager, Shop>({"SpawnMobs", "TutorialManager", "Shop"});
}

}  // namespace bw
