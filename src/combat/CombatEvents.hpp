#pragma once
#include <cstdint>
#include <string>

namespace bw {

class CharacterControl;
class PlayerData;

// What a fight tells the folders above it (raised with raiseEvent, heard through events<E>(app)). The
// interface and the match manager subscribe; combat never calls them.

// The magazine or reserve of the soldier's weapon in hand changed (a shot, a reload, a weapon change).
struct AmmoChanged {
    CharacterControl* soldier = nullptr;
};

// The soldier's health or bonus health changed.
struct HealthChanged {
    CharacterControl* soldier = nullptr;
};

// A player's match money changed to `money`.
struct MoneyChanged {
    PlayerData* player = nullptr;
    int16_t money = 0;
};

// Money, score or the set of players changed: the ranking of the players may have moved.
struct RankingChanged {
    bool animate = false;
};

// A "Hit" reached this device's copy of a soldier: `attacker` by nickname, `kind` 0 hand-to-hand, 1 bullet,
// 2 blow or hazard, 3 freezing bullet.
struct SoldierHit {
    CharacterControl* victim = nullptr;
    std::string attacker;
    int16_t damage = 0;
    uint8_t kind = 0;
    bool critical = false;
};

// Enemies near the local soldier started the tutorial's frozen skill step: a pause menu that is open closes.
struct TutorialFreezeStarted {
    CharacterControl* soldier = nullptr;
};

// A soldier died; `local` when it is this device's own.
struct SoldierDied {
    CharacterControl* soldier = nullptr;
    bool local = false;
};

}  // namespace bw
