#pragma once
#include <cstdint>

namespace bw {

// The arena's physics layers as masks, in one place: scenes and prefabs put objects on these layers, and
// every ray and overlap of the game picks what it may hit from them.
namespace Layers {

constexpr uint32_t bit(int layer) { return 1u << layer; }

constexpr uint32_t kSoldiers = bit(9);
constexpr uint32_t kEnemies = bit(10);
constexpr uint32_t kSoldiersAndEnemies = kSoldiers | kEnemies;
constexpr uint32_t kWeaponPickups = bit(12);
constexpr uint32_t kBulletObstacles = bit(14);
constexpr uint32_t kServiceZones = bit(15);
constexpr uint32_t kTriggerZones = bit(18);
constexpr uint32_t kCriticalZones = bit(21);
// Layers 13 and 16: what blocks a soldier's movement.
constexpr uint32_t kMovementBlockers = bit(13) | bit(16);
// Layers 9, 12, 13, 14, 16, 17, 19: a spot with any of these just above it is refused for a spawn.
constexpr uint32_t kSpawnBlockers = bit(9) | bit(12) | bit(13) | bit(14) | bit(16) | bit(17) | bit(19);
// Layers 12, 13, 14, 16, 17: the same for a soldier entering the arena.
constexpr uint32_t kEntryBlockers = bit(12) | bit(13) | bit(14) | bit(16) | bit(17);

static_assert(kMovementBlockers == 0x12000 && kSpawnBlockers == 750080 && kEntryBlockers == 225280);

}  // namespace Layers

}  // namespace bw
