#pragma once
#include "arena/EnemyAI.hpp"

namespace bw {

// The boss: an enemy with boss behaviour that halts within 5 units of its target and otherwise walks.
class BossAI : public EnemyAI {
protected:
    void Awake() override;
    void Update() override;
};

}  // namespace bw
