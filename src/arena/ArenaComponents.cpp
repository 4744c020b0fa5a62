/*
 * Ties the component classes of this folder to the names that scenes and prefabs call them by,
 * handing the registry two batches.
 */
#include "arena/ArenaComponents.hpp"

#include "arena/BossAI.hpp"
#include "arena/EnemyAI.hpp"
#include "arena/EnemyAtack.hpp"
#include "arena/ClimateController.hpp"
#include "arena/Items.hpp"
#include "arena/Object.hpp"
#include "arena/Shop.hpp"
#include "arena/SpawnBosses.hpp"
#include "arena/SpawnMobs.hpp"
#include "arena/SwitchGroupObjects.hpp"
#include "arena/TutorialManager.hpp"
#include "arena/WeaponsPortal.hpp"
#include "platform/engine/ComponentRegistry.hpp"

namespace bw {

void registerArenaComponents(ComponentRegistry& r) {
    // Types and names pair by position, so a class added to the first list needs its name at the
    // same place in the second.
    r.addAll<SpawnMobs, TutorialManager, Shop, WeaponsPortal, Items, arena::Object, SwitchGroupObjects, ClimateController>(
        {"SpawnMobs", "TutorialManager", "Shop", "WeaponsPortal", "Items", "Object", "SwitchGroupObjects",
         "ClimateController"});
    r.addAll<EnemyAI, BossAI, EnemyAtack, SpawnBosses>({"EnemyAI", "BossAI", "EnemyAtack", "SpawnBosses"});
}

}  // namespace bw
