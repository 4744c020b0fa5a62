#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

class LevelCurve;
class Prefs;
struct SaveBase;
struct SaveData;

// What a finished match brings to the save record: everything the end of the match reads of the match and the
// room, taken once, so that the rewards can be worked out (and tested) away from the arena.
struct MatchOutcome {
    // Names the match on this device; a match whose id is already banked pays nothing again.
    std::string matchId;
    int mode = 1;  // the room's game mode (GameMode)
    bool winner = false;
    int place = -1;  // 1-based, by match money; -1 when the player is not listed
    int16_t matchMoney = 0;
    int16_t matchScore = 0;
    int roomPlayers = 0;    // players in the room
    int listedPlayers = 0;  // players in the match's list
    std::vector<int> opponentRanks;
    bool bestContribution = false;  // two against two: earned more than the partner
    int lastSecondsPlayerKills = 0;
    int lastSecondsMobKills = 0;
    int64_t nowTicks = 0;  // the network time, in ticks
    // The win-in-a-row settings.
    float chainHours = 5;
    int64_t chainMoney = 200;
    int64_t chainExp = 100;
};

// What the end screen shows of it.
struct MatchRewards {
    int16_t expGain = 0;
    int64_t moneyBonus = 0;
    int32_t expBonus = 0;
    int mmrChange = 0;
    int64_t moneyBefore = 0;  // the saved money before the match
    int oldLevel = 0;
    int newLevel = 0;
    // Award rows to show, in the order they were earned: 0 new level, 20 premium currency, 8/9/10/13/15 the
    // weapons the level unlocked, 16 rating up, 17 rating down, 18 new rank.
    std::vector<int> awardRows;
    std::vector<int> weaponsAdded;
    std::vector<int> questsCompleted;  // in the order they completed
    bool rankUp = false;
    bool rankDown = false;
    enum class Chain { None, Grew, Lost, TimedOut } chain = Chain::None;
};

class MatchRewardRules {
public:
    static constexpr int kNewLevelRow = 0, kBtcRow = 20, kRatingUpRow = 16, kRatingDownRow = 17, kNewRankRow = 18;
    static constexpr double kBtcPerLevel = 0.1;
    static constexpr int kMaxMMR = 2147483547;
    struct LevelWeapon {
        int level, weapon, row;
    };
    static constexpr LevelWeapon kLevelWeapons[] = {{2, 9, 8}, {3, 6, 9}, {4, 10, 10}, {5, 14, 13}, {8, 17, 15}};

    // Experience of a match: the score for a winner, a tenth of it for a loser, who gets nothing that would
    // complete his level or once he is within 5 % of its threshold.
    static int16_t ExpGain(bool winner, int16_t matchScore, int64_t rang, int64_t nextThreshold);
    // The rating change by mode and place.
    static int RatingChange(int mode, bool winner, int place);

    // Applies the match to `sv` in the end-of-match order: experience and money, the level step with its
    // awards, the quests, the win-in-a-row chain and the rating.
    static MatchRewards Apply(SaveBase& sv, const LevelCurve& curve, const MatchOutcome& o);
};

// Banks matches into the record on the device. The new record and the mark of the match it banked go to the
// store in one atomic write: a crash leaves either the record before the match or the banked one, and a match
// already marked is never paid again.
class MatchBank {
public:
    static constexpr std::string_view kBankedKey = "BankedMatch";
    // The end screen's advert pays the match money a second time, once per match.
    static constexpr std::string_view kAdvertKey = "BankedMatchAdvert";

    static std::string LastBanked(const Prefs& prefs, std::string_view markKey = kBankedKey);

    // Applies the match to a copy of `sv`, stores that with the mark, then makes it the live record.
    // Nothing when the match is already banked.
    static std::optional<MatchRewards> Bank(Prefs& prefs, SaveData& sv, const LevelCurve& curve,
                                            const MatchOutcome& o);
    // Adds `money` to the saved money once for the match `matchId`; false when it was already paid.
    static bool BankAdvert(Prefs& prefs, SaveData& sv, std::string_view matchId, int64_t money);

private:
    static void store(Prefs& prefs, const SaveData& record, std::string_view markKey, std::string_view matchId);
};

}  // namespace bw
