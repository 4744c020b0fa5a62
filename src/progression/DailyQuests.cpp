/*
 * Draws two quest numbers for a UTC day into the save record with zero progress and an expiry
 * tick, and later takes finished quests out against money. Generate replaces the pair once the
 * expiry has passed, the event methods push progress through QuestHooks, and Claim reads that
 * progress back. curQuests and curAmountsForQuests are parallel lists, so an index must mean the
 * same quest in both.
 */
#include "progression/DailyQuests.hpp"

#include <algorithm>
#include <ctime>

#include <fmt/format.h>

#include "platform/engine/Log.hpp"
#include "platform/engine/Random.hpp"
#include "platform/prefs/Prefs.hpp"
#include "progression/QuestHooks.hpp"
#include "progression/SaveBase.hpp"

namespace bw {

namespace {

std::tm utcParts(UtcTime t) {
    std::time_t s = std::chrono::system_clock::to_time_t(t);
    std::tm parts{};
    gmtime_r(&s, &parts);
    return parts;
}

}  // namespace

std::pair<int, int> DailyQuests::PairOfDay(int dayOfYear) {
    // A generator of its own, seeded by the date: every player draws the same pair, and the game's shared
    // stream is not disturbed.
    Random r(static_cast<uint32_t>(dayOfYear + 7));
    // The neighbour wraps round the ends, so the two numbers always differ: 0 going down gives 11,
    // and 11 going up gives 0.
    int a = r.Range(0, kQuests);
    int b = r.value() > 0.5f ? a - 1 : a + 1;
    if (b < 0) b = kQuests - 1;
    if (b >= kQuests) b = 0;
    return {a, b};
}

// At 22:15:40 this adds 1 hour and 45 minutes, which lands on 00:00:40.
int64_t DailyQuests::DayEnd(UtcTime now) {
    std::tm p = utcParts(now);
    return DeviceClock::toTicks(now) + (23 - p.tm_hour) * DeviceClock::kTicksPerHour +
           (60 - p.tm_min) * 60 * DeviceClock::kTicksPerSecond;
}

bool DailyQuests::Generate(SaveBase& sv, Prefs& prefs, UtcTime now) {
    Log::Info("quests generation");
    // The cached list is tested, not curQuests: Claim empties curQuests, and that must not bring a
    // second draw on the same day.
    if (sv.curTimeLimitationForQuests >= DeviceClock::toTicks(now) && !sv.todaysQuestsCached.empty()) return false;
    auto [a, b] = PairOfDay(utcParts(now).tm_yday + 1);
    sv.curQuests = {a, b};
    sv.todaysQuestsCached = {a, b};
    sv.curAmountsForQuests = {0, 0};
    sv.curTimeLimitationForQuests = DayEnd(now);
    prefs.SetInt(kUncheckedSetting, 1);
    return true;
}

bool DailyQuests::Claim(SaveBase& sv, int quest, std::span<const int16_t> awardOfQuest) {
    size_t n = std::min(sv.curQuests.size(), sv.curAmountsForQuests.size());
    for (size_t i = 0; i < n; ++i) {
        if (sv.curQuests[i] != quest) continue;
        if (sv.curAmountsForQuests[i] < QuestHooks::kComplete) return false;
        sv.curQuests.erase(sv.curQuests.begin() + static_cast<std::ptrdiff_t>(i));
        sv.curAmountsForQuests.erase(sv.curAmountsForQuests.begin() + static_cast<std::ptrdiff_t>(i));
        // A quest number outside the award table still leaves the lists but pays nothing.
        if (quest >= 0 && static_cast<size_t>(quest) < awardOfQuest.size()) sv.money += awardOfQuest[static_cast<size_t>(quest)];
        return true;
    }
    return false;
}

std::string DailyQuests::TimeLeftText(int64_t nowTicks, int64_t endTicks) {
    // 25509 seconds give 7, then 425 % 60 = 5, then 9.
    int64_t s = std::max<int64_t>(0, (endTicks - nowTicks) / DeviceClock::kTicksPerSecond);
    return fmt::format("{} : {:02} : {:02}", s / 3600, s / 60 % 60, s % 60);
}

void DailyQuests::EnemyKilled(bool boss) {
    // Quests 3 and 11 are not neighbours, so one draw never holds both.
    if (QuestHooks::isActive(3)) QuestHooks::advance(3, kEnemyKillStep);
    else QuestHooks::advance(11, kEnemyKillStep);
    if (boss) QuestHooks::set(8, QuestHooks::kComplete);
}

void DailyQuests::WeaponThrownAway() { QuestHooks::advance(5, kThrownWeaponStep); }

void DailyQuests::WeaponBought() { QuestHooks::advance(7, kBoughtWeaponStep); }

}  // namespace bw
