#pragma once
#include <cmath>
#include <string_view>
#include <vector>

namespace bw {

class NetCatalogue;
class NetClient;

// Room property keys.
namespace RoomProps {
inline constexpr std::string_view mode = "mode";
inline constexpr std::string_view map = "map";
inline constexpr std::string_view RoomRank = "RoomRank";
inline constexpr std::string_view ROOM_RANDOM_SEED = "ROOM_RANDOM_SEED";
inline constexpr std::string_view BGM = "BGM";
inline constexpr std::string_view LoadLevel = "LoadLevel";
}  // namespace RoomProps

// Player property keys.
namespace PlayerProps {
inline constexpr std::string_view TeamID = "TeamID";
inline constexpr std::string_view PlayerRank = "PlayerRank";
inline constexpr std::string_view PLAYER_CHARACTER_ID = "PLAYER_CHARACTER_ID";
inline constexpr std::string_view PLAYER_WEAPON_ID = "PLAYER_WEAPON_ID";
inline constexpr std::string_view INVITED_BY = "INVITED_BY";
inline constexpr std::string_view PLAYER_WANNA_PLAY_NEXT = "PLAYER_WANNA_PLAY_NEXT";
}  // namespace PlayerProps

// Remote-call names, matched exactly (case included) by every peer.
namespace Calls {
inline constexpr std::string_view Flip_RPC = "Flip_RPC";
inline constexpr std::string_view Spawn = "Spawn";
inline constexpr std::string_view Fire = "Fire";
inline constexpr std::string_view Hit = "Hit";
inline constexpr std::string_view HitObj = "HitObj";
inline constexpr std::string_view DieMotherfucker = "DieMotherfucker";
inline constexpr std::string_view Dead = "Dead";
inline constexpr std::string_view AtackOfPlayers_1 = "AtackOfPlayers_1";
inline constexpr std::string_view AtackOfPlayers_HandHit = "AtackOfPlayers_HandHit";
inline constexpr std::string_view ReloadWeaponRPC = "ReloadWeaponRPC";
inline constexpr std::string_view reloadWeaponRPC = "reloadWeaponRPC";
inline constexpr std::string_view updateSpriteOfSecondWeaponRPC = "updateSpriteOfSecondWeaponRPC";
inline constexpr std::string_view TeleportingRPC = "TeleportingRPC";
inline constexpr std::string_view InvizRPC = "InvizRPC";
inline constexpr std::string_view FreezingTimeRPC = "FreezingTimeRPC";
inline constexpr std::string_view GoldAppleRPC = "GoldAppleRPC";
inline constexpr std::string_view AddHP = "AddHP";
inline constexpr std::string_view UpdatePlayerData = "UpdatePlayerData";
inline constexpr std::string_view UpdateMoney = "UpdateMoney";
inline constexpr std::string_view UpdateWeapon = "UpdateWeapon";
inline constexpr std::string_view SwitchGun = "SwitchGun";
inline constexpr std::string_view WaitBeforeAttack_rpc = "WaitBeforeAttack_rpc";
inline constexpr std::string_view EnemyEndAttackRPC = "EnemyEndAttackRPC";
inline constexpr std::string_view EnemyAtackRPC = "EnemyAtackRPC";
inline constexpr std::string_view UpdateTime = "UpdateTime";
inline constexpr std::string_view UpdatePlayersData = "UpdatePlayersData";
inline constexpr std::string_view SpawnWeapon = "SpawnWeapon";
inline constexpr std::string_view FlashingCaseRPC = "FlashingCaseRPC";
inline constexpr std::string_view ClosingCaseRPC = "ClosingCaseRPC";
inline constexpr std::string_view SpawnOfSpawner = "SpawnOfSpawner";
inline constexpr std::string_view TakingItem_RPC = "TakingItem_RPC";
inline constexpr std::string_view ThrowOutRPC = "ThrowOutRPC";
inline constexpr std::string_view OpenCloseObstacleRPC = "OpenCloseObstacleRPC";
inline constexpr std::string_view NewMessage = "NewMessage";
}  // namespace Calls

// Arenas span a few tens of units; a position from the network beyond this reach is refused by its handler,
// so a hostile or broken peer cannot move anything out where a float's step outgrows a soldier.
inline constexpr float kNetPositionReach = 1000;
inline bool netPositionOk(float x, float y) {
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= kNetPositionReach &&
           std::fabs(y) <= kNetPositionReach;
}

// Every remote call the game sends, with its argument types, delivery and handlers, and every room and player
// property with its type: the one list peers agree on. Installed into each App's network client, it turns a
// misspelt name or a wrong argument type into an error where it is written.
class NetMessages {
public:
    static const NetCatalogue& catalogue();
    static void install(NetClient& client);
    // The room properties the lobby's room list shows.
    static const std::vector<std::string_view>& lobbyKeys();
};

}  // namespace bw
