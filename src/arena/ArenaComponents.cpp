#include "arena/ArenaComponents.hpp"

#include "arena/BossAI.hpp"
#include "arena/EnemyAI.hpp"
#include "arena/EnemyAtack.hpp"
#include "arena/Shop.hpp"
#include "arena/SpawnBosses.hpp"
#include "arena/SpawnMobs.hpp"
#include "arena/TutorialManager.hpp"
#include "platform/engine/ComponentRegistry.hpp"

namespace bw {

void registerArenaComponents(ComponentRegistry& r) {
    r.addAll<SpawnMobs, TutorialManager, Shop>({"SpawnMobs", "TutorialManager", "Shop"});
    r.addAll<EnemyAI, BossAI, EnemyAtack, SpawnBosses>({"EnemyAI", "BossAI", "EnemyAtack", "SpawnBosses"});
}

}  // namespace bw
