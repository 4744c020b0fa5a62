/*
 * Works out what a finished match pays and writes the result to the device together with a mark
 * naming the match. MatchBank::Bank compares the mark, runs MatchRewardRules::Apply on a copy of
 * the record, stores the copy and then makes it the live one. Within Apply, each helper changes
 * the save record and notes the same change in MatchRewards for the end screen. The steps depend
 * on their order, since the level step reads the new experience and quest 10 reads the outcome of
 * the rating.
 */
#include "progression/MatchRewards.hpp"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "platform/engine/Log.hpp"
#include "platform/prefs/Prefs.hpp"
#include "progression/LevelCurve.hpp"
#include "progression/PlayerPrefsSafe.hpp"
#include "progression/QuestHooks.hpp"
#include "progression/SaveData.hpp"
#include "progression/SaveSerialization.hpp"

namespace bw {

namespace {

constexpr int kDeathmatch = 1;
constexpr int kWingman = 3;
constexpr float kQuestMatchStep = 70;
// Values shorter than the store's marker position cannot be protected; every mark starts with this.
constexpr std::string_view kMarkPrefix = "match ";

void levelAwards(SaveBase& sv, MatchRewards& r) {
    r.awardRows.push_back(MatchRewardRules::kNewLevelRow);
    sv.btc += MatchRewardRules::kBtcPerLevel;
    r.awardRows.push_back(MatchRewardRules::kBtcRow);
    std::vector<int>& shop = sv.availableWeaponsInShop;
    std::sort(shop.begin(), shop.end());
    // Each level up to the new one is looked at, not just the one reached: arriving at level 5
    // with none of these weapons in the shop adds 9, 6, 10 and 14.
    for (const auto& lw : MatchRewardRules::kLevelWeapons) {
        if (sv.level < lw.level || std::find(shop.begin(), shop.end(), lw.weapon) != shop.end()) continue;
        shop.push_back(lw.weapon);
        r.weaponsAdded.push_back(lw.weapon);
        r.awardRows.push_back(lw.row);
    }
}

void matchQuests(SaveBase& sv, const MatchOutcome& o, MatchRewards& r) {
    auto complete = [&](int q) {
        if (QuestHooks::set(sv, q, QuestHooks::kComplete)) r.questsCompleted.push_back(q);
    };
    if (o.mode == kWingman && o.winner && o.bestContribution) complete(4);
    if (o.mode == kDeathmatch && o.winner && o.roomPlayers > 2) complete(0);
    if (o.lastSecondsPlayerKills > 3 || o.lastSecondsMobKills > 6) complete(6);
    // One match advances one of these two quests, and quest 1 goes first when both are open.
    int q = QuestHooks::isOpen(sv, 1) ? 1 : QuestHooks::isOpen(sv, 9) ? 9 : -1;
    if (q >= 0 && QuestHooks::advance(sv, q, kQuestMatchStep)) r.questsCompleted.push_back(q);
}

void winInARow(SaveBase& sv, const MatchOutcome& o, MatchRewards& r) {
    if (o.roomPlayers < 3 || o.listedPlayers < 3) return;
    // A record without a chain has a limit of 0, which would otherwise count as run out and keep a
    // first win from starting one.
    bool noChain = sv.winInARowChallenge_Wins == 0 && sv.winInARowChallenge_TicksLimit == 0;
    if (o.nowTicks < sv.winInARowChallenge_TicksLimit || noChain) {
        if (o.winner) {
            Log::Warning("[WinInARow] good job!");
            // Every win moves the limit on from the present time. An hour is 36,000,000,000 ticks,
            // so the default 5 hours add 180,000,000,000.
            sv.winInARowChallenge_TicksLimit =
                o.nowTicks + static_cast<int64_t>(static_cast<double>(o.chainHours) * 36'000'000'000.0);
            ++sv.winInARowChallenge_Wins;
            // The first win of a chain pays no bonus; with the default settings the third has two
            // steps and pays 400 money and 200 experience.
            int64_t steps = sv.winInARowChallenge_Wins - 1;
            r.moneyBonus = o.chainMoney * steps;
            r.expBonus = static_cast<int32_t>(o.chainExp * steps);
            sv.money += r.moneyBonus;
            sv.rang += r.expBonus;
            r.chain = MatchRewards::Chain::Grew;
        } else {
            Log::Warning("[WinInARow] player lose");
            sv.winInARowChallenge_Wins = 0;
            sv.winInARowChallenge_TicksLimit = 0;
            r.chain = MatchRewards::Chain::Lost;
        }
    } else {
        // A match that ends after the limit clears the chain, won or lost, and is not counted as
        // the first win of a new one.
        Log::Warning("[WinInARow] time is out");
        sv.winInARowChallenge_Wins = 0;
        sv.winInARowChallenge_TicksLimit = 0;
        r.chain = MatchRewards::Chain::TimedOut;
    }
}

// The sum arrives as 64 bits, so a gain near kMaxMMR cannot overflow before it is clamped.
int clampMMR(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, MatchRewardRules::kMaxMMR)); }

void rating(SaveBase& sv, const LevelCurve& curve, const MatchOutcome& o, MatchRewards& r) {
    if (o.roomPlayers < 4 || o.listedPlayers < 4) return;
    // Without opponents the average of -100 lies far below a rank of 0 or more, so a win is not
    // rated but a loss is.
    double avg = o.opponentRanks.empty()
                     ? -100.0
                     : std::accumulate(o.opponentRanks.begin(), o.opponentRanks.end(), 0.0) /
                           static_cast<double>(o.opponentRanks.size());
    int old = sv.rankingMMR;
    // Results against the expected side count: at rank 3 a win needs an average of at least 2.5,
    // and a loss is rated up to an average of 3.5.
    if (o.winner && avg >= sv.rank - 0.5) {
        ++sv.rankingWins;
        ++sv.winsInARow;
        sv.loserInARow = 0;
        sv.rankingMMR = clampMMR(int64_t{old} + MatchRewardRules::RatingChange(o.mode, true, o.place));
        // Taken from the clamped rating, so the end screen shows what was really gained or lost: 5
        // points with a change of -15 give -5.
        r.mmrChange = sv.rankingMMR - old;
        if (r.mmrChange >= 1) {
            r.awardRows.push_back(MatchRewardRules::kRatingUpRow);
            if (curve.RankUp(sv)) {
                r.rankUp = true;
                r.awardRows.push_back(MatchRewardRules::kNewRankRow);
            }
        }
    } else if (!o.winner && avg <= sv.rank + 0.5) {
        ++sv.rankingLoses;
        sv.winsInARow = 0;
        ++sv.loserInARow;
        sv.rankingMMR = clampMMR(int64_t{old} + MatchRewardRules::RatingChange(o.mode, false, o.place));
        r.mmrChange = sv.rankingMMR - old;
        if (r.mmrChange < 0) {
            r.awardRows.push_back(MatchRewardRules::kRatingDownRow);
            r.rankDown = curve.RankDown(sv);
        }
    }
}

std::string markOf(std::string_view matchId) { return std::string(kMarkPrefix).append(matchId); }

}  // namespace

// A loser with a score of 200 earns 20. Towards a threshold of 1000 he keeps it at 940, where 60
// remain, but gets 0 at 960, where the remaining 40 are under the 50 that make 5 %. At the top
// level nothing remains, so a loss pays nothing.
int16_t MatchRewardRules::ExpGain(bool winner, int16_t matchScore, int64_t rang, int64_t nextThreshold) {
    auto gain = static_cast<int16_t>(matchScore / (winner ? 1 : 10));
    if (winner) return gain;
    int64_t remaining = nextThreshold - rang;
    bool keep = 0.05 * static_cast<double>(nextThreshold) <= static_cast<double>(remaining) && remaining > gain;
    return keep ? gain : int16_t{0};
}

// An unlisted player (place -1) falls to the last choice of each branch: 0 in mode 1, and 20 or
// -20 in mode 3.
int MatchRewardRules::RatingChange(int mode, bool winner, int place) {
    if (mode == kDeathmatch) return winner ? (place == 1 ? 25 : 0) : (place == 4 ? -15 : place == 3 ? -10 : 0);
    if (mode == kWingman) return winner ? (place == 1 ? 25 : 20) : (place == 4 ? -25 : -20);
    return 0;
}

MatchRewards MatchRewardRules::Apply(SaveBase& sv, const LevelCurve& curve, const MatchOutcome& o) {
    MatchRewards r;
    r.moneyBefore = sv.money;
    // The threshold belongs to the level held before this match, so this must run before
    // CalculateLevel.
    r.expGain = ExpGain(o.winner, o.matchScore, sv.rang, curve.threshold(curve.nextLevel(sv.level)));
    sv.rang += r.expGain;
    sv.money += o.matchMoney;

    r.oldLevel = sv.level;
    curve.CalculateLevel(sv);
    r.newLevel = sv.level;
    if (r.newLevel != r.oldLevel) levelAwards(sv, r);

    if (!sv.curQuests.empty()) matchQuests(sv, o, r);
    // After the level step: the bonus experience never raises the level in the same match.
    winInARow(sv, o, r);

    int winsBefore = sv.rankingWins;
    // An exception in the rating is logged and goes no further, so the experience, money and
    // quests already applied still reach the caller.
    try {
        rating(sv, curve, o, r);
    } catch (const std::exception& e) {
        Log::Error("Some shit in ranking system! \n{}", e.what());
    }
    Log::Info("Ranking MMR change: {}", r.mmrChange);
    // rankingWins grows only when rating accepts the win, so a win in too small a room or against
    // much lower ranks does not complete quest 10.
    if (!sv.curQuests.empty() && sv.rankingWins > winsBefore && QuestHooks::set(sv, 10, QuestHooks::kComplete))
        r.questsCompleted.push_back(10);
    return r;
}

std::string MatchBank::LastBanked(const Prefs& prefs, std::string_view markKey) {
    std::string mark = PlayerPrefsSafe::GetString(prefs, markKey);
    // Text without the prefix reads as no match at all; "match 42" gives "42".
    return mark.rfind(kMarkPrefix, 0) == 0 ? mark.substr(kMarkPrefix.size()) : std::string();
}

void MatchBank::store(Prefs& prefs, const SaveData& record, std::string_view markKey, std::string_view matchId) {
    // The record and the mark are turned into entries first and joined, because a SetString call
    // for each would make two separate writes.
    PlayerPrefsSafe::Entries entries =
        PlayerPrefsSafe::EntriesOf(SaveSerialization::kPrefsKey, SaveSerialization(record).ToJson());
    PlayerPrefsSafe::Entries mark = PlayerPrefsSafe::EntriesOf(markKey, markOf(matchId));
    entries.insert(entries.end(), mark.begin(), mark.end());
    prefs.SetStrings(entries);
    prefs.Save();
}

std::optional<MatchRewards> MatchBank::Bank(Prefs& prefs, SaveData& sv, const LevelCurve& curve,
                                            const MatchOutcome& o) {
    // LastBanked returns an empty string when there is no mark, so an empty id is kept out of the
    // comparison; otherwise it would look banked already.
    if (!o.matchId.empty() && LastBanked(prefs) == o.matchId) {
        Log::Warning("The match '{}' is banked already; it pays nothing again", o.matchId);
        return std::nullopt;
    }
    // The work is done on a copy: if applying or storing throws, the live record is still the one
    // from before the match.
    SaveData next = sv;
    MatchRewards r = MatchRewardRules::Apply(next, curve, o);
    store(prefs, next, kBankedKey, o.matchId);
    sv = std::move(next);
    return r;
}

bool MatchBank::BankAdvert(Prefs& prefs, SaveData& sv, std::string_view matchId, int64_t money) {
    // The advert has a mark under its own key, so paying it leaves the match's own mark in place.
    if (!matchId.empty() && LastBanked(prefs, kAdvertKey) == matchId) {
        Log::Warning("The advert of match '{}' has paid already", matchId);
        return false;
    }
    SaveData next = sv;
    next.money += money;
    store(prefs, next, kAdvertKey, matchId);
    sv = std::move(next);
    return true;
}

}  // namespace bw
