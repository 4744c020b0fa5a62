#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace bw {

class App;

// What one upgrade (or a character's standing rule) changes on the soldier and its player data.
struct UpgradeEffect {
    int16_t addDamage = 0;             // added to PlayerData::addDamage (percent)
    std::optional<uint8_t> kind;       // sets PlayerData::addDamageWithTypeGuns
    int16_t addHP = 0;                 // added to PlayerData::addHP
    float speedConst = 0;              // added to CharacterControl::speedConst
    float multipleColldownOfSkill = 0; // added to CharacterControl::multipleColldownOfSkill
    std::optional<bool> armor;         // sets CharacterControl::armor
};

struct Upgrade {
    int id = 0;
    UpgradeEffect gives;
    // With upgrade `withOwned` owned too, `alsoGives` comes first.
    int withOwned = 0;
    UpgradeEffect alsoGives;
};

struct CharacterUpgrades {
    int character = 0;
    UpgradeEffect always;  // applied before the upgrades
    std::vector<Upgrade> upgrades;
};

// The character upgrades bought in the store, from assets/data/upgrades.json:
// {"characters": [{"character", "always": {...}, "upgrades": [{"id", "gives": {...}, "withOwned", "alsoGives"}]}]}
// with effects {"addDamage", "kind", "addHP", "speedConst", "multipleColldownOfSkill", "armor"}.
struct UpgradeTable {
    std::vector<CharacterUpgrades> characters;

    // The rules of one character, or nullptr.
    const CharacterUpgrades* of(int character) const;

    // A broken document, row or effect is an error: nothing, and a log line that says where.
    static std::optional<UpgradeTable> Parse(std::string_view json, std::string_view source);
    static std::optional<UpgradeTable> Load(const std::filesystem::path& file);
    // The App's table, read from its data folder the first time; empty (no upgrades) when it cannot be read.
    static const UpgradeTable& Of(App& app);
};

}  // namespace bw
