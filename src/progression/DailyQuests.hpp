#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "platform/services/DeviceClock.hpp"

namespace bw {

class Prefs;
struct SaveBase;

// The daily quests: two neighbouring quests of twelve drawn per day of the network clock, the same pair for
// every player on the same date; claimed in the main menu for money.
class DailyQuests {
public:
    static constexpr int kQuests = 12;
    static constexpr std::string_view kUncheckedSetting = "NewQuestsUnchecked";

    // The draw when the quest day has run out or nothing was drawn yet: true when it drew. `now` is the
    // network time.
    static bool Generate(SaveBase& sv, Prefs& prefs, UtcTime now);
    // The pair drawn on a day of the year (1 on the first of January).
    static std::pair<int, int> PairOfDay(int dayOfYear);
    // The end of the quest day that starts at `now`: the next midnight, with the seconds of `now` kept.
    static int64_t DayEnd(UtcTime now);

    // Claims a complete active quest: it leaves the active lists and its award is added to the money.
    // False (and nothing changes) for a quest that is not active and complete.
    static bool Claim(SaveBase& sv, int quest, std::span<const int16_t> awardOfQuest);
    // "7 : 05 : 09": the time from `nowTicks` to `endTicks`, never below zero.
    static std::string TimeLeftText(int64_t nowTicks, int64_t endTicks);

    // The quest steps of the hooks outside the end of the match.
    static constexpr float kEnemyKillStep = 2.8f;  // quests 3 and 11
    static constexpr float kThrownWeaponStep = 14;  // quest 5
    static constexpr float kBoughtWeaponStep = 40;  // quest 7
    // A computer enemy killed by the local player (quest 3, or 11 when 3 is not active); a boss also completes
    // quest 8.
    static void EnemyKilled(bool boss);
    static void WeaponThrownAway();
    static void WeaponBought();
};

}  // namespace bw
