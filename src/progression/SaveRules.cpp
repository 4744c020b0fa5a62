/*
 * Creates the record of a new player and brings existing records into line with the present rules.
 * UpgradeStartingWeapon takes weapon 1 away once per record, and Compatibility then guarantees
 * that weapon 4 is owned and a UID exists. Random sources come from the caller.
 */
#include "progression/SaveRules.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/engine/Random.hpp"
#include "progression/LevelCurve.hpp"
#include "progression/SaveData.hpp"

namespace bw {

namespace {
constexpr int kStartingWeapon = 4;
constexpr int kRetiredWeapon = 1;
// Ticks from 0001-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
}  // namespace

SaveData SaveRules::NewPlayer(int64_t nowTicks, Random& random) {
    SaveData s;
    s.accountCreatedAt = nowTicks;
    // Draws 0 to 99999 without padding, so names vary in length and may repeat.
    s.name = std::string(kNamePrefix) + std::to_string(random.Range(0, 100000));
    s.availableCharacters = {1};
    s.availableWeapons = {kStartingWeapon};
    s.availableSkills = {1, 5, 9, 13, 17};
    s.availableWeaponsInShop = {1, 2, 3, 4, 7, 8, 11, 13, 16};
    s.money = 40;
    s.character = 1;
    s.weapon = kStartingWeapon;
    return s;
}

void SaveRules::UpgradeStartingWeapon(SaveBase& s) {
    // The mark makes this run once, so weapon 1 gained later is not removed.
    if (s.folderAmmo > 0) return;
    std::erase(s.availableWeapons, kRetiredWeapon);
    if (s.weapon == kRetiredWeapon) s.weapon = kStartingWeapon;
    s.folderAmmo = 1;
}

void SaveRules::Compatibility(SaveBase& s, const LevelCurve& curve, Random& codeRandom,
                              std::span<const DeveloperAccount> developers) {
    // Adding the weapon also equips it: {2} with 2 equipped becomes {2, 4} with 4 equipped.
    if (std::find(s.availableWeapons.begin(), s.availableWeapons.end(), kStartingWeapon) == s.availableWeapons.end()) {
        s.availableWeapons.push_back(kStartingWeapon);
        s.weapon = kStartingWeapon;
    }
    curve.RepairLevel(s);
    if (s.UID.empty()) s.UID = GenerateUID(codeRandom);
    // A matching developer name replaces even an existing UID.
    if (s.DevMode)
        for (const DeveloperAccount& d : developers)
            if (!d.nickname.empty() && s.name == d.nickname) s.UID = std::string(d.uid);
}

std::string SaveRules::GenerateUID(Random& codeRandom) {
    // The same draws as the shared shuffle: Fisher-Yates from the end, k uniform in [0, n).
    std::string digits = "0123456789";
    // Each digit appears exactly once. If the first draw is 3, digits 3 and 9 trade places, giving
    // 0129456783, and position 9 is then settled.
    for (int n = static_cast<int>(digits.size()); n > 1;) {
        int k = codeRandom.Range(0, n);
        --n;
        std::swap(digits[static_cast<size_t>(k)], digits[static_cast<size_t>(n)]);
    }
    return digits.substr(0, 5) + "_" + digits.substr(5);
}

int64_t SaveRules::UtcNowTicks() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    // A tick is 100 nanoseconds, so one second adds 10,000,000.
    return kUnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

}  // namespace bw
