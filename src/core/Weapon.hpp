#pragma once
#include <cstdint>
#include <string>

#include "core/GameEnums.hpp"

namespace bw {

// One row of the weapon table. Authored fields come from assets/data/weapons.json; the rest is derived.
struct Weapon {
    using WeaponCategory = ::bw::WeaponCategory;

    std::string name;
    int16_t damage = 0;
    float FireRPM = 60.0f;
    float fireRate = 1.0f;  // seconds between shots
    float accuracy = 0.0f;  // spread half-range in world units
    uint8_t bulletSpeed = 0;
    ::bw::TypeBullet TypeBullet = ::bw::TypeBullet::Basic;
    uint8_t typeBullet = 1;  // the form sent and compared at run time
    ::bw::WeaponCategory weaponCategory = ::bw::WeaponCategory::Pistol;

    // Informational only; nothing in the game reads these.
    float DPS = 0;
    float TTK_300HP = 0;
    float TTK_300HP_Crit = 0;
    float TTK_200HP = 0;
    float TTK_200HP_Crit = 0;

    // Recomputes the derived fields from the authored ones.
    void OnValidate();
};

}  // namespace bw
