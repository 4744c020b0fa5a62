#include "arena/BossAI.hpp"

#include "arena/SpawnBosses.hpp"

namespace bw {

void BossAI::Awake() {
    isBoss = true;  // before the pool registration: the boss is not one of the mobs
    SpawnBosses::setBoss(this);
    EnemyAI::Awake();
}

void BossAI::Update() {
    EnemyAI::Update();
    setStop(isTarget && curDist < 5);
}

}  // namespace bw
