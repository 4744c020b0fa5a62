#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Weapon.hpp"

namespace bw {

// The authored weapon table: one row per weapon id, starting at 0 (bare hands).
struct WeaponTable {
    std::vector<Weapon> guns;                   // indexed by weapon id, derived fields filled in
    std::vector<std::string> spritesOfWeapons;  // indexed by weapon id - 1

    // Parses {"weapons": [ {id, name, damage, FireRPM, accuracy, bulletSpeed, TypeBullet, weaponCategory,
    // sprite}, ... ]}. A broken document gives nullopt; a broken row is logged and skipped, and a missing id
    // in between is filled with an unarmed row, so ids never shift.
    static std::optional<WeaponTable> Parse(std::string_view json, std::string_view source);
    static std::optional<WeaponTable> Load(const std::filesystem::path& file);
};

}  // namespace bw
