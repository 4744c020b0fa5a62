#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace bw {

class Random;
class LevelCurve;
struct SaveBase;
struct SaveData;

// A nickname that receives a fixed player ID in developer mode.
struct DeveloperAccount {
    std::string_view nickname;
    std::string_view uid;
};

// The save record's rules that need no engine: the new player, the upgrades of older records, the player ID.
class SaveRules {
public:
    static constexpr std::string_view kNamePrefix = "Human i-";
    // No developer accounts exist for this game.
    static constexpr std::span<const DeveloperAccount> kDeveloperAccounts{};

    // A new player's record; the ID stays empty until the record is completed (Compatibility).
    // `random` draws the nickname number.
    static SaveData NewPlayer(int64_t nowTicks, Random& random);

    // Older records may own the retired starting weapon 1: drop it once and mark the record upgraded.
    static void UpgradeStartingWeapon(SaveBase& s);

    // Completes a loaded record: the default weapon, the level, a missing ID (drawn from `codeRandom`), and
    // the developer IDs in developer mode.
    static void Compatibility(SaveBase& s, const LevelCurve& curve, Random& codeRandom,
                              std::span<const DeveloperAccount> developers = kDeveloperAccounts);

    // Ten distinct digits in shuffled order with "_" after the fifth, e.g. 38205_71964.
    static std::string GenerateUID(Random& codeRandom);

    static int64_t UtcNowTicks();
};

}  // namespace bw
