#pragma once
#include <cstdint>
#include <string>

namespace bw {

class EnemyAI;

// What the arena's enemies and spawners tell the folders above (raised with raiseEvent, heard through
// events<E>(app)).

// The single-play difficulty stage changed to `stage` (0 to 6): the interface shows it.
struct DifficultyChanged {
    int stage = 0;
};

// This device's copy of an enemy died: `killer` by the name the last hit carried (a player's nickname, an
// enemy's object name, "DeadZone"), `money` the kill's money value.
struct EnemyDied {
    EnemyAI* enemy = nullptr;
    std::string killer;
    int kind = 0;
    int16_t money = 0;
};

}  // namespace bw
