#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bw {

class App;

// The game-services facade: sign-in state, achievements and leaderboards. No provider is wired in yet, so
// grants are kept per App (what a provider would have been told) and reach nobody else.
class GPGManager {
public:
    static constexpr std::string_view achivNoEnd = "achivNoEnd";
    static constexpr std::string_view achivDontDoThis = "achivDontDoThis";
    static constexpr std::string_view achivOnStick = "achivOnStick";
    static constexpr std::string_view achivNowAmaCool = "achivNowAmaCool";
    static constexpr std::string_view achivNiceGun = "achivNiceGun";
    static constexpr std::string_view achivBetterCharacter = "achivBetterCharacter";
    static constexpr std::string_view achivMaxLevel = "achivMaxLevel";
    static constexpr std::string_view achivOneShot = "achivOneShot";
    static constexpr std::string_view achivNeedMoreMoney = "achivNeedMoreMoney";
    static constexpr std::string_view achivSurvLvl1 = "achivSurvLvl1";
    static constexpr std::string_view achivSurvLvl2 = "achivSurvLvl2";
    static constexpr std::string_view achivSurvLvl3 = "achivSurvLvl3";
    static constexpr std::string_view achivImmortal = "achivImmortal";
    static constexpr std::string_view achivBuyEverything = "achivBuyEverything";
    static constexpr std::string_view achivNiceSet = "achivNiceSet";
    static constexpr std::string_view achivAdvantage = "achivAdvantage";
    static constexpr std::string_view achivOutplay = "achivOutplay";

    static constexpr std::string_view leaderboardSurvTime = "leaderboardSurvTime";
    static constexpr std::string_view leaderboardSingleplayerBountyHunters = "leaderboardSingleplayerBountyHunters";
    static constexpr std::string_view leaderboardMultiplayerBountyHunters = "leaderboardMultiplayerBountyHunters";
    static constexpr std::string_view leaderboardForbes = "leaderboardForbes";
    static constexpr std::string_view leaderboardIntelligentsia = "leaderboardIntelligentsia";

    // Reports a score to a leaderboard.
    static void UpdateScoreLeaderboard(std::string_view ID, int64_t score);
    // The last score this App reported to a leaderboard, if any.
    static std::optional<int64_t> lastScore(App& app, std::string_view ID);

    // Unlocks an achievement (full progress).
    static void GetTheAchiv(std::string_view ID);
    // Every achievement this App was asked to unlock, in order, each once.
    static const std::vector<std::string>& grants(App& app);
    static bool granted(App& app, std::string_view ID);
};

}  // namespace bw
