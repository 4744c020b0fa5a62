/*
 * Follows a daily quest from draw to claim: the day of the year picks a pair, the pair is stored
 * with its end time, game hooks raise its amounts, and a claim pays it out. An amount of 280 means
 * complete. Drawing and claiming get the save record as an argument, while the hooks take none and
 * work on the current App's record, so the fixture keeps its App current for the whole test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "ProgressionTestSupport.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/services/DeviceClock.hpp"
#include "progression/DailyQuests.hpp"
#include "progression/QuestHooks.hpp"
#include "progression/SaveData.hpp"

using namespace bw;
using namespace std::chrono;

namespace {

UtcTime at(int y, unsigned m, unsigned d, int h, int min, int s) {
    return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s};
}

class Quests : public testing::Test {
protected:
    // The order of these members matters: the App must exist and be current before
    // SaveSystem::sv() is asked for its record.
    std::unique_ptr<App> app = test::makeDevice();
    AppScope scope{*app};
    SaveData& sv = SaveSystem::sv();
};

}  // namespace

TEST_F(Quests, ADayDrawsTwoNeighboursTheSameForEveryPlayer) {
    for (int day = 1; day <= 366; ++day) {
        auto [a, b] = DailyQuests::PairOfDay(day);
        ASSERT_GE(a, 0);
        ASSERT_LT(a, 12);
        // The 12 quests form a ring, so 0 has the neighbours 1 and 11: (0 + 11) % 12 = 11.
        EXPECT_TRUE(b == (a + 1) % 12 || b == (a + 11) % 12) << day << ": " << a << " " << b;
        EXPECT_EQ(DailyQuests::PairOfDay(day), std::make_pair(a, b));
    }
    // Neighbours: quests 1 and 9, and 3 and 11, are never drawn together.
    for (int day = 1; day <= 366; ++day) {
        auto [a, b] = DailyQuests::PairOfDay(day);
        // Both quests of each pair are fed by the same event: 1 and 9 by finished matches, 3 and
        // 11 by enemy kills.
        EXPECT_FALSE((a == 1 && b == 9) || (a == 9 && b == 1) || (a == 3 && b == 11) || (a == 11 && b == 3));
    }
}

TEST_F(Quests, TheDrawRunsOncePerQuestDayAndDropsWhatWasNotClaimed) {
    UtcTime morning = at(2026, 12, 23, 10, 15, 30);
    ASSERT_TRUE(DailyQuests::Generate(sv, app->prefs(), morning));
    EXPECT_EQ(app->prefs().GetInt("NewQuestsUnchecked"), 1);
    EXPECT_EQ(sv.curQuests, sv.todaysQuestsCached);
    EXPECT_EQ(sv.curAmountsForQuests, (std::vector<float>{0, 0}));
    // The next midnight, with the seconds kept.
    EXPECT_EQ(sv.curTimeLimitationForQuests, DeviceClock::toTicks(at(2026, 12, 24, 0, 0, 30)));
    // 23 December is day 357 of a year with 365 days.
    auto pair = DailyQuests::PairOfDay(357);
    EXPECT_EQ(sv.curQuests, (std::vector<int>{pair.first, pair.second}));

    // Cleared by hand so that the refused draw below can be seen not to raise it again.
    app->prefs().SetInt("NewQuestsUnchecked", 0);
    sv.curAmountsForQuests[0] = 280;
    EXPECT_FALSE(DailyQuests::Generate(sv, app->prefs(), at(2026, 12, 23, 23, 59, 0)));
    EXPECT_EQ(sv.curAmountsForQuests[0], 280);
    EXPECT_EQ(app->prefs().GetInt("NewQuestsUnchecked"), 0);

    // After midnight the complete but unclaimed quest is gone.
    ASSERT_TRUE(DailyQuests::Generate(sv, app->prefs(), at(2026, 12, 24, 0, 1, 0)));
    EXPECT_EQ(sv.curAmountsForQuests, (std::vector<float>{0, 0}));
    auto next = DailyQuests::PairOfDay(358);
    EXPECT_EQ(sv.todaysQuestsCached, (std::vector<int>{next.first, next.second}));
}

TEST_F(Quests, ClaimingPaysACompleteActiveQuestOnce) {
    const std::vector<int16_t> awards = {100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210};
    sv.money = 40;
    sv.curQuests = {3, 4};
    sv.todaysQuestsCached = {3, 4};
    // Just under 280, so quest 4 is still open.
    sv.curAmountsForQuests = {280, 279.9f};
    EXPECT_FALSE(DailyQuests::Claim(sv, 4, awards));  // not complete
    EXPECT_FALSE(DailyQuests::Claim(sv, 7, awards));  // not active
    EXPECT_TRUE(DailyQuests::Claim(sv, 3, awards));
    EXPECT_FALSE(DailyQuests::Claim(sv, 3, awards));
    // The award is looked up by quest number: 40 + awards[3] = 40 + 130 = 170.
    EXPECT_EQ(sv.money, 170);
    EXPECT_EQ(sv.curQuests, (std::vector<int>{4}));
    // A claim removes the quest from the active list only; the day's draw stays as it was.
    EXPECT_EQ(sv.todaysQuestsCached, (std::vector<int>{3, 4}));
}

TEST_F(Quests, TheCountdownToTheEndOfTheDay) {
    int64_t now = DeviceClock::toTicks(at(2026, 12, 23, 16, 54, 51));
    int64_t end = DeviceClock::toTicks(at(2026, 12, 24, 0, 0, 0));
    EXPECT_EQ(DailyQuests::TimeLeftText(now, end), "7 : 05 : 09");
    // Once the end has passed, the text stays at zero instead of going negative.
    EXPECT_EQ(DailyQuests::TimeLeftText(end, now), "0 : 00 : 00");
}

TEST_F(Quests, TheHooksOutsideTheEndOfTheMatch) {
    struct Case {
        const char* what;
        std::vector<int> quests;
        void (*hook)();
        int times;
        std::vector<float> after;
    };
    // The steps follow from the totals: 2.8 for a kill, 280 for a boss, 14 for a weapon thrown
    // away (20 x 14 = 280) and 40 for one bought (6 x 40 = 240).
    const std::vector<Case> cases = {
        {"enemy kills: quest 3", {3, 4}, [] { DailyQuests::EnemyKilled(false); }, 100, {280, 0}},
        {"enemy kills: quest 11 without 3", {11, 0}, [] { DailyQuests::EnemyKilled(false); }, 99, {277.2f, 0}},
        {"a boss", {8, 9}, [] { DailyQuests::EnemyKilled(true); }, 1, {280, 0}},
        {"weapons thrown away", {5, 6}, [] { DailyQuests::WeaponThrownAway(); }, 20, {280, 0}},
        {"weapons bought", {7, 8}, [] { DailyQuests::WeaponBought(); }, 6, {240, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sv.curQuests = c.quests;
        sv.curAmountsForQuests = {0, 0};
        for (int i = 0; i < c.times; ++i) c.hook();
        ASSERT_EQ(sv.curAmountsForQuests.size(), 2u);
        EXPECT_NEAR(sv.curAmountsForQuests[0], c.after[0], 1e-3);
        // Compared exactly, because the second quest must not be touched at all.
        EXPECT_EQ(sv.curAmountsForQuests[1], c.after[1]);
    }
    // 100 kills of 2.8 reach 280 in single precision (the test is 280 or more).
    sv.curQuests = {3, 4};
    sv.curAmountsForQuests = {0, 0};
    for (int i = 0; i < 99; ++i) DailyQuests::EnemyKilled(false);
    EXPECT_LT(sv.curAmountsForQuests[0], QuestHooks::kComplete);
    DailyQuests::EnemyKilled(false);
    EXPECT_GE(sv.curAmountsForQuests[0], QuestHooks::kComplete);
}
