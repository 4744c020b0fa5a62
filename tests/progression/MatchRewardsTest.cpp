/*
 * Checks what the end of a match does to a saved player. Most tests take the same player and the
 * same won deathmatch, change the fields in question and call MatchRewardRules::Apply, which
 * updates the SaveData in place and returns a MatchRewards that tells what changed. The number of
 * players decides which rules join in: the win chain needs three and the rating four, so tests of
 * other rules often use two to keep their sums simple. The last test goes through MatchBank, which
 * also stores the save with a mark naming the match, so that a match pays once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ProgressionTestSupport.hpp"
#include "platform/prefs/Prefs.hpp"
#include "progression/LevelCurve.hpp"
#include "progression/MatchRewards.hpp"
#include "progression/SaveData.hpp"
#include "progression/SaveSerialization.hpp"

using namespace bw;

namespace {

constexpr int kDM = 1, kCoop = 2, kWingman = 3;
// An hour in ticks of 100 ns: 3600 s x 10,000,000.
constexpr int64_t kHour = 36'000'000'000LL;

LevelCurve curve() {
    LevelCurve c;
    // The index is the level and the value is the total experience at which it begins, so a player
    // of level 1 moves to level 2 on reaching 2000.
    c.expPointsByLevel = {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000};
    return c;
}

SaveData player() {
    SaveData s;
    s.money = 40;
    s.level = 1;
    // Exactly where level 1 begins on the curve above, which leaves 1000 points to the next level.
    s.rang = 1000;
    s.availableWeaponsInShop = {16, 1, 2, 3, 4, 7, 8, 11, 13};
    return s;
}

// Four players of equal rank in a deathmatch, won in first place.
MatchOutcome fourPlayerWin() {
    MatchOutcome o;
    o.matchId = "room#1";
    o.mode = kDM;
    o.winner = true;
    o.place = 1;
    o.matchMoney = 120;
    o.matchScore = 300;
    // Two separate counts that the rules both look at; tests set them together unless they check
    // one alone.
    o.roomPlayers = o.listedPlayers = 4;
    o.opponentRanks = {0, 0, 0};
    // Well above 0, the value the chain's time limit has when no chain is running.
    o.nowTicks = 1000 * kHour;
    return o;
}

class MatchRewardsTest : public testing::Test {
protected:
    std::unique_ptr<App> app = test::makeDevice();
    AppScope scope{*app};
};

}  // namespace

TEST_F(MatchRewardsTest, ExperienceForWinnerAndLoserWithTheLosersCap) {
    struct Case {
        bool winner;
        int16_t score;
        int64_t rang, next;
        int16_t gain;
    };
    // A winner gets the whole score. A loser gets a tenth of it, but nothing if that would reach
    // the next level or if less than 5 % of the next threshold is left: at 9501 of 10000 there are
    // 499 left, under the 500 that make 5 %.
    const std::vector<Case> cases = {
        {true, 850, 0, 1000, 850},
        {true, 850, 990, 1000, 850},     // a winner may finish the level
        {false, 850, 0, 1000, 85},
        {false, 850, 920, 1000, 0},      // 80 left: the gain would complete the level
        {false, 850, 915, 1000, 0},      // 85 left: not more than the gain
        {false, 850, 900, 10000, 85},
        {false, 850, 9500, 10000, 85},   // exactly 5 % left
        {false, 850, 9501, 10000, 0},    // under 5 % left
        {false, 9, 0, 1000, 0},          // a tenth of 9 truncates to 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.winner << " " << c.score << " " << c.rang << "/" << c.next);
        EXPECT_EQ(MatchRewardRules::ExpGain(c.winner, c.score, c.rang, c.next), c.gain);
    }
}

TEST_F(MatchRewardsTest, MatchMoneyAndExperienceAreBankedWonOrLost) {
    for (bool winner : {true, false}) {
        SaveData s = player();
        MatchOutcome o = fourPlayerWin();
        o.winner = winner;
        // With two players neither the chain nor the rating takes part, so the money is just 40 +
        // 120.
        o.roomPlayers = o.listedPlayers = 2;
        MatchRewards r = MatchRewardRules::Apply(s, curve(), o);
        EXPECT_EQ(r.moneyBefore, 40);
        EXPECT_EQ(s.money, 160);
        // The loser's tenth of 300 is 30, far from the 1000 points still missing, so the cap does
        // not apply.
        EXPECT_EQ(r.expGain, winner ? 300 : 30);
        EXPECT_EQ(s.rang, 1000 + r.expGain);
    }
}

TEST_F(MatchRewardsTest, EachLevelThresholdUnlocksItsWeaponOnce) {
    struct Case {
        int fromLevel;
        int64_t rangAfter;
        std::vector<int> shopBefore;
        std::vector<int> added;
        std::vector<int> rows;
    };
    // The weapon goes with the level reached: 9 at level 2, 6 at 3, 10 at 4, 14 at 5 and 17 at 8.
    // In these cases each weapon added has a row of its own after rows 0 and 20.
    const std::vector<Case> cases = {
        {1, 2000, {1, 2}, {9}, {0, 20, 8}},
        {2, 3000, {1, 9}, {6}, {0, 20, 9}},
        {3, 4000, {1, 9, 6}, {10}, {0, 20, 10}},
        {4, 5000, {1, 2}, {9, 6, 10, 14}, {0, 20, 8, 9, 10, 13}},  // the missing earlier ones too
        {7, 8000, {1, 9, 6, 10, 14}, {17}, {0, 20, 15}},
        {5, 6000, {1, 9, 6, 10, 14}, {}, {0, 20}},                  // level 6 unlocks nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from level " << c.fromLevel);
        SaveData s = player();
        s.level = c.fromLevel;
        // The winner's 300 points bring the total exactly to the threshold, which shows that
        // reaching it is enough.
        s.rang = c.rangAfter - 300;
        s.availableWeaponsInShop = c.shopBefore;
        MatchOutcome o = fourPlayerWin();
        o.roomPlayers = o.listedPlayers = 2;
        MatchRewards r = MatchRewardRules::Apply(s, curve(), o);
        EXPECT_EQ(s.level, c.fromLevel + 1);
        EXPECT_EQ(r.weaponsAdded, c.added);
        EXPECT_EQ(r.awardRows, c.rows);
        EXPECT_NEAR(s.btc, 0.1, 1e-9);
        // The entries for the new weapons at the end are left out of the check, so they may simply
        // be appended. The older ones must be in order even if they came in unsorted: {1, 9, 6}
        // with 10 added passes as 1, 6, 9, 10.
        EXPECT_TRUE(std::is_sorted(s.availableWeaponsInShop.begin(), s.availableWeaponsInShop.end() - c.added.size()));
        // A second match at the same level unlocks nothing again.
        o.matchScore = 1;
        // One more point stays well below the next threshold, so the level does not change.
        MatchRewards again = MatchRewardRules::Apply(s, curve(), o);
        EXPECT_TRUE(again.weaponsAdded.empty());
        for (int w : c.added) EXPECT_EQ(std::count(s.availableWeaponsInShop.begin(), s.availableWeaponsInShop.end(), w), 1);
    }
}

TEST_F(MatchRewardsTest, TheWinInARowChain) {
    SaveData s = player();
    MatchOutcome o = fourPlayerWin();
    // Three players are enough for the chain but too few for the rating.
    o.roomPlayers = o.listedPlayers = 3;
    // Four wins inside the window pay one more step each.
    const int64_t moneyBonus[] = {0, 200, 400, 600}, expBonus[] = {0, 100, 200, 300};
    for (int w = 0; w < 4; ++w) {
        MatchRewards r = MatchRewardRules::Apply(s, curve(), o);
        EXPECT_EQ(r.moneyBonus, moneyBonus[w]);
        EXPECT_EQ(r.expBonus, expBonus[w]);
        EXPECT_EQ(s.winInARowChallenge_Wins, w + 1);
        // Each win moves the limit to five hours after itself, so the window does not run from the
        // first win.
        EXPECT_EQ(s.winInARowChallenge_TicksLimit, o.nowTicks + 5 * kHour);
        o.nowTicks += kHour;
    }
    // The bonus money is on top of the match money.
    EXPECT_EQ(s.money, 40 + 4 * 120 + 1200);

    // A loss ends the chain; the next win starts a new one.
    o.winner = false;
    MatchRewards lost = MatchRewardRules::Apply(s, curve(), o);
    EXPECT_EQ(lost.chain, MatchRewards::Chain::Lost);
    EXPECT_EQ(s.winInARowChallenge_Wins, 0);
    EXPECT_EQ(s.winInARowChallenge_TicksLimit, 0);
    o.winner = true;
    MatchRewardRules::Apply(s, curve(), o);
    EXPECT_EQ(s.winInARowChallenge_Wins, 1);

    // A win after the window ran out clears the chain and starts none.
    o.nowTicks += 5 * kHour;
    // The clock now stands exactly on the limit set by the win before, so reaching the limit
    // already counts as too late.
    MatchRewards late = MatchRewardRules::Apply(s, curve(), o);
    EXPECT_EQ(late.chain, MatchRewards::Chain::TimedOut);
    EXPECT_EQ(late.moneyBonus, 0);
    EXPECT_EQ(s.winInARowChallenge_Wins, 0);
    EXPECT_EQ(s.winInARowChallenge_TicksLimit, 0);

    // With fewer than three players nothing of the chain moves.
    s.winInARowChallenge_Wins = 2;
    s.winInARowChallenge_TicksLimit = o.nowTicks + kHour;
    // Each count is tried below three on its own, since either one is enough to leave the chain
    // alone.
    for (auto [room, listed] : {std::pair{2, 3}, std::pair{3, 2}}) {
        o.roomPlayers = room;
        o.listedPlayers = listed;
        MatchRewards r = MatchRewardRules::Apply(s, curve(), o);
        EXPECT_EQ(r.chain, MatchRewards::Chain::None);
        EXPECT_EQ(s.winInARowChallenge_Wins, 2);
    }
}

TEST_F(MatchRewardsTest, RatingByModeAndPlace) {
    struct Case {
        int mode;
        bool winner;
        int place;
        int change;
    };
    // Deathmatch gives 25 for first place and takes 10 for third and 15 for fourth. Wingman gives
    // 25 or 20 to the winners and takes 20 or 25 from the losers. Coop moves no points.
    const std::vector<Case> cases = {
        {kDM, true, 1, 25},      {kDM, true, 2, 0},        {kDM, false, 4, -15},     {kDM, false, 3, -10},
        {kDM, false, 2, 0},      {kWingman, true, 1, 25},  {kWingman, true, 2, 20},  {kWingman, false, 4, -25},
        {kWingman, false, 3, -20}, {kCoop, true, 1, 0},   {kCoop, false, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " winner " << c.winner << " place " << c.place);
        SaveData s = player();
        // High enough that the largest loss, 25, does not meet the lower bound of 0.
        s.rankingMMR = 500;
        MatchOutcome o = fourPlayerWin();
        o.mode = c.mode;
        o.winner = c.winner;
        o.place = c.place;
        MatchRewards r = MatchRewardRules::Apply(s, curve(), o);
        EXPECT_EQ(r.mmrChange, c.change);
        EXPECT_EQ(s.rankingMMR, 500 + c.change);
        // The win or loss is counted even when no points move, as in coop or for second place in a
        // deathmatch.
        EXPECT_EQ(s.rankingWins, c.winner ? 1 : 0);
        EXPECT_EQ(s.rankingLoses, c.winner ? 0 : 1);
        bool up = c.change >= 1, down = c.change < 0;
        // Row 16 goes with a gain and row 17 with a loss; a change of 0 shows neither.
        EXPECT_EQ(std::count(r.awardRows.begin(), r.awardRows.end(), 16), up ? 1 : 0);
        EXPECT_EQ(std::count(r.awardRows.begin(), r.awardRows.end(), 17), down ? 1 : 0);
    }
}

TEST_F(MatchRewardsTest, RatingGuardsClampAndRanks) {
    struct Case {
        const char* what;
        int mode;
        bool winner;
        int place;
        int rank, mmr;
        std::vector<int> opponents;
        int roomPlayers;
        int mmrAfter, wins, loses;
        bool rankUp, rankDown;
    };
    // A match that is not rated changes neither the points nor the counts of wins and losses. A
    // winner of rank 2 is not rated against three opponents of rank 1, but is when only one of the
    // three is lower. A loser of rank 0 is likewise spared against two of rank 1, but not when one
    // of them is also of rank 0.
    const std::vector<Case> cases = {
        {"win over clearly weaker", kDM, true, 1, 2, 2000, {1, 1, 1}, 4, 2000, 0, 0, false, false},
        {"win over slightly weaker", kDM, true, 1, 2, 2000, {2, 1, 2}, 4, 2025, 1, 0, false, false},
        {"loss to clearly stronger", kWingman, false, 4, 0, 500, {1, 1}, 4, 500, 0, 0, false, false},
        {"loss to slightly stronger", kWingman, false, 4, 0, 500, {1, 0}, 4, 475, 0, 1, false, false},
        {"three players rate nothing", kDM, true, 1, 0, 500, {0, 0}, 3, 500, 0, 0, false, false},
        {"clamped at 0", kWingman, false, 4, 0, 10, {0, 0}, 4, 0, 0, 1, false, false},
        {"rank up", kDM, true, 1, 0, 990, {0, 0, 0}, 4, 1015, 1, 0, true, false},
        {"rank down", kWingman, false, 4, 2, 2000, {2, 2}, 4, 1975, 0, 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SaveData s = player();
        s.rank = c.rank;
        s.rankingMMR = c.mmr;
        MatchOutcome o = fourPlayerWin();
        o.mode = c.mode;
        o.winner = c.winner;
        o.place = c.place;
        o.opponentRanks = c.opponents;
        o.roomPlayers = o.listedPlayers = c.roomPlayers;
        MatchRewards r = MatchRewardRules::Apply(s, curve(), o);
        EXPECT_EQ(s.rankingMMR, c.mmrAfter);
        // The change reported is the one that really took place: from 10 points a loss of 25 stops
        // at 0 and is reported as -10.
        EXPECT_EQ(r.mmrChange, c.mmrAfter - c.mmr);
        EXPECT_EQ(s.rankingWins, c.wins);
        EXPECT_EQ(s.rankingLoses, c.loses);
        EXPECT_EQ(r.rankUp, c.rankUp);
        EXPECT_EQ(r.rankDown, c.rankDown);
        if (c.rankUp) {
            // 990 + 25 = 1015 crosses 1000, which lifts rank 0 to 1.
            EXPECT_EQ(s.rank, 1);
        }
        if (c.rankDown) {
            // 2000 - 25 = 1975 falls below 2000, which drops rank 2 to 1.
            EXPECT_EQ(s.rank, 1);
        }
    }
}

TEST_F(MatchRewardsTest, EndOfMatchQuestHooks) {
    struct Case {
        const char* what;
        std::vector<int> quests;
        std::vector<float> amounts;
        int mode;
        bool winner, best;
        int roomPlayers, playerKills, mobKills;
        std::vector<int> completed;
        std::vector<float> after;
    };
    // Quests 1 and 9 gain 70 a match, so 210 becomes 280 at the fourth. Quest 6 needs four
    // soldiers or seven enemies, and negative counters add nothing even when their size would be
    // enough. A quest already at 280 is neither raised to 350 nor reported again.
    const std::vector<Case> cases = {
        {"deathmatch win with 3", {0, 1}, {0, 0}, kDM, true, false, 3, 0, 0, {0}, {280, 70}},
        {"deathmatch win with 2", {0, 1}, {0, 0}, kDM, true, false, 2, 0, 0, {}, {0, 70}},
        {"deathmatch loss", {0, 11}, {0, 0}, kDM, false, false, 4, 0, 0, {}, {0, 0}},
        {"wingman best win", {4, 5}, {0, 0}, kWingman, true, true, 4, 0, 0, {4}, {280, 0}},
        {"wingman win, partner better", {4, 5}, {0, 0}, kWingman, true, false, 4, 0, 0, {}, {0, 0}},
        {"four soldiers in the last 30 s", {6, 7}, {0, 0}, kDM, false, false, 2, 4, 0, {6}, {280, 0}},
        {"three soldiers", {6, 7}, {0, 0}, kDM, false, false, 2, 3, 6, {}, {0, 0}},
        {"seven enemies", {5, 6}, {0, 0}, kCoop, false, false, 2, 0, 7, {6}, {0, 280}},
        {"a died soldier's counters", {6, 7}, {0, 0}, kDM, false, false, 2, -4, -7, {}, {0, 0}},
        {"fourth match", {1, 2}, {210, 0}, kCoop, false, false, 1, 0, 0, {1}, {280, 0}},
        {"quest 9 without quest 1", {9, 10}, {210, 0}, kCoop, false, false, 1, 0, 0, {9}, {280, 0}},
        {"complete quests stay", {0, 1}, {280, 280}, kDM, true, false, 3, 0, 0, {}, {280, 280}},
        {"rated win", {10, 11}, {0, 0}, kDM, true, false, 4, 0, 0, {10}, {280, 0}},
        {"rated loss", {10, 11}, {0, 0}, kDM, false, false, 4, 0, 0, {}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SaveData s = player();
        s.curQuests = c.quests;
        s.curAmountsForQuests = c.amounts;
        MatchOutcome o = fourPlayerWin();
        o.mode = c.mode;
        o.winner = c.winner;
        o.bestContribution = c.best;
        o.roomPlayers = o.listedPlayers = c.roomPlayers;
        o.lastSecondsPlayerKills = c.playerKills;
        o.lastSecondsMobKills = c.mobKills;
        MatchRewards r = MatchRewardRules::Apply(s, curve(), o);
        EXPECT_EQ(r.questsCompleted, c.completed);
        // Exact comparison works here because 70, 210 and 280 are whole numbers that a float holds
        // without rounding.
        EXPECT_EQ(s.curAmountsForQuests, c.after);
    }
}

TEST_F(MatchRewardsTest, AMatchIsBankedIntoTheStoreOnceWithItsAdvertOnce) {
    test::TempDir dir;
    auto prefs = openPrefs(dir.path(), "bank");
    ASSERT_TRUE(prefs);
    SaveData s = player();
    MatchOutcome o = fourPlayerWin();
    o.roomPlayers = o.listedPlayers = 2;
    ASSERT_TRUE(MatchBank::Bank(*prefs, s, curve(), o));
    EXPECT_FALSE(MatchBank::Bank(*prefs, s, curve(), o));  // the same match again
    EXPECT_EQ(s.money, 160);
    // The advert has a mark of its own, so the mark left by banking this match does not block it:
    // 160 + 120 = 280.
    EXPECT_TRUE(MatchBank::BankAdvert(*prefs, s, o.matchId, 120));
    EXPECT_FALSE(MatchBank::BankAdvert(*prefs, s, o.matchId, 120));
    EXPECT_EQ(s.money, 280);
    // A new id makes this another match, which pays again: 280 + 120 = 400.
    o.matchId = "room#2";
    ASSERT_TRUE(MatchBank::Bank(*prefs, s, curve(), o));
    EXPECT_EQ(s.money, 400);

    // What the device holds is what the game holds, and the marks read back after reopening the store.
    prefs.reset();
    // The first store was released before this one opens, so the values below come from the files
    // and not from the old object.
    prefs = openPrefs(dir.path(), "bank");
    auto stored = SaveSerialization::ReadFrom(*prefs);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->money, 400);
    EXPECT_EQ(stored->rang, s.rang);
    EXPECT_EQ(MatchBank::LastBanked(*prefs), "room#2");
    // Still the first match, because no advert was banked for the second.
    EXPECT_EQ(MatchBank::LastBanked(*prefs, MatchBank::kAdvertKey), "room#1");
}
