#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bw {

// The player's permanent progress, in stored order. A default-constructed record is the empty one
// (numbers 0, strings and lists empty), which is also what any key missing from a stored record reads as.
struct SaveBase {
    int64_t accountCreatedAt = 0;  // ticks, UTC
    std::string name;
    std::vector<int> availableCharacters;
    std::vector<int> availableWeapons;
    std::vector<int> availableSkills;
    std::vector<int> availableWeaponsInShop;
    int lastBuyOpportunity = 0;
    std::vector<std::string> friendsList;
    int16_t folderAmmo = 0;  // 1 once the starting-weapon upgrade has run
    std::vector<int> curQuests;
    std::vector<float> curAmountsForQuests;
    std::vector<int> todaysQuestsCached;
    int64_t curTimeLimitationForQuests = 0;
    bool advancedControl = false;
    bool DisableBanner = false;
    bool hasReward = false;
    bool DevMode = false;
    bool hasConsent = false;
    bool megaPurchaser = false;
    int64_t rang = 0;  // experience points
    int64_t money = 0;
    double btc = 0;
    int rank = 0;
    int level = 0;
    int winsInARow = 0;
    int loserInARow = 0;
    int character = 0;
    int weapon = 0;
    int rankingWins = 0;
    int rankingLoses = 0;
    int rankingMMR = 0;
    int64_t winInARowChallenge_TicksLimit = 0;
    int winInARowChallenge_Wins = 0;
    std::string UID;
    bool gift_NY2022 = false;
    bool gift_NY2023 = false;

    bool operator==(const SaveBase&) const = default;
};

}  // namespace bw
