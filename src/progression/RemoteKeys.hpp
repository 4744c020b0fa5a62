/*
 * Ties each remote setting to its service key and its default through constexpr tables, one per
 * value type. An enumerator's number is its row in the table of that type, which lets KeyInfo and
 * RemoteSettings index directly without searching. The order is therefore a contract: adding,
 * moving or removing an enumerator needs the same change at the same place in its table.
 */
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace bw {

// Every remote setting of the game, by type, with its built-in default. The enumerators mirror the keys
// ('.' becomes '_') so reads are array lookups rather than string lookups.

enum class RemoteInt : uint8_t {
    Network_SendRate,
    Network_SerializationRate,
    Network_KeepAliveInBackground,
    AppVersion,
    PVPMoneyDropBonus,
    // Must stay last: it gives the tables and the resolved arrays their size and is not a setting
    // itself.
    Count
};

enum class RemoteLong : uint8_t {
    WinInARowChallenge_MoneyAward,
    WinInARowChallenge_ExpAward,
    Count
};

enum class RemoteFloat : uint8_t {
    TimeOfMatchToWaitUntilCloseRoom,
    WinInARowChallenge_TimerInHours,
    PVPMoneySnatch,
    GlobalMobsDrop,
    Spawn_ExterminatorChance,
    PVPCountOfMobs,
    OfflineDifficulty,
    PVPSpawnersDefaultTimeMultiplier,
    PVPSpawnersEliteTimeMultiplier,
    OfflineSpawnersDefaultTimeMultiplier,
    Spawners_WaitingTime_UntilFlashing,
    ClimateController_PrecipitationChance,
    NetPosInterpolation_SendRateMultiplier_ChControl,
    NetPosInterpolation_SendRateMultiplier_EnemyAI,
    MatchmakingTimeLimit_1player,
    MatchmakingTimeLimit_2players,
    MatchmakingTimeLimit_3players,
    MatchmakingTimeLimit_4players,
    AdsIntegration_Aircraft_Delay,
    AdsIntegration_Aircraft_Timeout,
    Count
};

enum class RemoteString : uint8_t {
    AdsIntegration_Aircraft_Text,
    AdsIntegration_Aircraft_Url,
    Count
};

// Keys and text defaults are views of string literals, which keeps the tables constexpr;
// RemoteSettings copies text defaults into its own strings.
template <class T>
struct RemoteKeyInfo {
    std::string_view key;
    T defaultValue;
};

namespace remote_keys {

// Rows match enumerators by position only. A surplus row fails to compile, but a forgotten one at
// the end compiles and leaves that setting with an empty key and a default of 0.
inline constexpr std::array<RemoteKeyInfo<int32_t>, static_cast<size_t>(RemoteInt::Count)> kInts{{
    {"Network.SendRate", 30},
    {"Network.SerializationRate", 30},
    {"Network.KeepAliveInBackground", 60},
    {"AppVersion", 0},
    {"PVPMoneyDropBonus", 0},
}};

// Awards are 64 bits wide, like the money and experience totals of the save record.
inline constexpr std::array<RemoteKeyInfo<int64_t>, static_cast<size_t>(RemoteLong::Count)> kLongs{{
    {"WinInARowChallenge_MoneyAward", 200},
    {"WinInARowChallenge_ExpAward", 100},
}};

// For example, PVPMoneySnatch has the number 2, so it takes the third row and defaults to 0.1. A
// row put in above it without its enumerator would shift it and everything after it.
inline constexpr std::array<RemoteKeyInfo<float>, static_cast<size_t>(RemoteFloat::Count)> kFloats{{
    {"TimeOfMatchToWaitUntilCloseRoom", 0.65f},
    {"WinInARowChallenge_TimerInHours", 5.0f},
    {"PVPMoneySnatch", 0.1f},
    {"GlobalMobsDrop", 1.0f},
    {"Spawn_ExterminatorChance", 0.3f},
    {"PVPCountOfMobs", 1.0f},
    {"OfflineDifficulty", 1.0f},
    {"PVPSpawnersDefaultTimeMultiplier", 1.0f},
    {"PVPSpawnersEliteTimeMultiplier", 1.0f},
    {"OfflineSpawnersDefaultTimeMultiplier", 1.0f},
    {"Spawners_WaitingTime_UntilFlashing", 7.0f},
    {"ClimateController_PrecipitationChance", 0.0f},
    {"NetPosInterpolation_SendRateMultiplier_ChControl", 0.666f},
    {"NetPosInterpolation_SendRateMultiplier_EnemyAI", 0.666f},
    {"MatchmakingTimeLimit_1player", 6.0f},
    {"MatchmakingTimeLimit_2players", 4.0f},
    {"MatchmakingTimeLimit_3players", 2.0f},
    {"MatchmakingTimeLimit_4players", 0.2f},
    {"AdsIntegration_Aircraft_Delay", 60.0f},
    {"AdsIntegration_Aircraft_Timeout", 120.0f},
}};

// Both defaults are empty, so readers must be ready for empty text until a value arrives.
inline constexpr std::array<RemoteKeyInfo<std::string_view>, static_cast<size_t>(RemoteString::Count)> kStrings{{
    {"AdsIntegration_Aircraft_Text", ""},
    {"AdsIntegration_Aircraft_Url", ""},
}};

}  // namespace remote_keys

// The enum type picks the overload and with it the table. There is no range check, so Count must
// never be passed: RemoteInt::Count is 5 while the last valid row is 4.
constexpr const RemoteKeyInfo<int32_t>& KeyInfo(RemoteInt k) { return remote_keys::kInts[static_cast<size_t>(k)]; }
constexpr const RemoteKeyInfo<int64_t>& KeyInfo(RemoteLong k) { return remote_keys::kLongs[static_cast<size_t>(k)]; }
constexpr const RemoteKeyInfo<float>& KeyInfo(RemoteFloat k) { return remote_keys::kFloats[static_cast<size_t>(k)]; }
constexpr const RemoteKeyInfo<std::string_view>& KeyInfo(RemoteString k) {
    return remote_keys::kStrings[static_cast<size_t>(k)];
}

}  // namespace bw
