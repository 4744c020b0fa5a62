#pragma once
#include <cstdint>

namespace bw {

// Kinds of match. The room property "mode" carries one of these as an int.
enum class GameMode : int32_t {
    Tutorial = -1,
    Offline = 0,
    DM = 1,       // players against players
    PVE = 2,      // players together against computer enemies
    Wingman = 3,  // two teams of two
};

enum class NumPlayersMode : int32_t {
    Multyplayer = 0,
    Singleplayer = 1,
    Tutorial = 2,
};

// Bullet kinds. The value also picks the bullet sprite (kind - 1), the "Spark" + kind animation,
// the kind + "Flashing" camera animation and the shell emitter (kind - 1).
enum class TypeBullet : int32_t {
    Basic = 1,
    Blue = 2,       // carries attack kind 3 and slows the victim
    Red = 3,        // passes through targets
    Gauss = 4,      // never a random critical; no muzzle flash, no shell
    GigaGauss = 5,  // as Gauss, with fire and reload sounds pitched down
};

// Reached as Weapon::WeaponCategory as well.
enum class WeaponCategory : int32_t {
    Pistol = 1,
    SMG = 2,
    AR = 3,
    SR = 4,
    HeavySR = 5,
    MG = 6,
    Gauss = 7,
};

inline constexpr bool IsValidTypeBullet(int v) { return v >= 1 && v <= 5; }
inline constexpr bool IsValidWeaponCategory(int v) { return v >= 1 && v <= 7; }

}  // namespace bw
