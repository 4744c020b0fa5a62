#include "core/NetMessages.hpp"

#include "platform/net/NetCatalogue.hpp"
#include "platform/net/NetClient.hpp"

namespace bw {

namespace {

NetCatalogue build() {
    using T = WireType;
    constexpr auto all = RpcTarget::All;
    constexpr auto others = RpcTarget::Others;
    constexpr auto stored = RpcTarget::AllStored;
    constexpr bool info = true;
    NetCatalogue c;
    // Soldiers and mobs
    c.call({"Flip_RPC", {T::Bool}, stored, false, {"CharacterControl", "EnemyAI"}});
    c.call({"Spawn", {T::Float, T::Float, T::Byte}, stored, info, {"CharacterControl"}});
    c.call({"Spawn", {T::Byte, T::Float, T::Float, T::Byte}, stored, false, {"EnemyAI"}});
    c.call({"Fire", {T::Vector3, T::Float, T::Float, T::Short, T::Bool, T::Bool}, all, info, {"CharacterControl"}});
    c.call({"Fire", {T::Vector3, T::Float, T::Float, T::Bool, T::Bool}, all, info, {"EnemyAI"}});
    c.call({"Hit", {T::Short, T::String, T::Byte, T::Bool}, all, false, {"CharacterControl", "EnemyAI"}});
    c.call({"Hit", {T::Short}, all, false, {"Object"}});
    c.call({"HitObj", {}, all, false, {"Object"}});
    c.call({"DieMotherfucker", {T::Short, T::String, T::Bool}, all, false, {"CharacterControl"}});
    c.call({"Dead", {}, stored, false, {"EnemyAI"}});
    c.call({"AtackOfPlayers_1", {T::Int, T::Bool, T::Bool}, all, false, {"CharacterControl"}});
    c.call({"AtackOfPlayers_HandHit", {T::Bool}, all, false, {"CharacterControl"}});
    c.call({"ReloadWeaponRPC", {}, all, false, {"CharacterControl"}});
    c.call({"reloadWeaponRPC", {}, all, false, {"EnemyAI"}});
    c.call({"updateSpriteOfSecondWeaponRPC", {T::Byte, T::Bool}, all, false, {"CharacterControl"}});
    c.call({"TeleportingRPC", {T::Int, T::Bool}, all, false, {"CharacterControl"}});
    c.call({"InvizRPC", {}, all, false, {"CharacterControl"}});
    c.call({"FreezingTimeRPC", {}, all, false, {"CharacterControl"}});
    c.call({"GoldAppleRPC", {}, stored, false, {"CharacterControl"}});
    c.call({"AddHP", {T::Short}, all, false, {"CharacterControl"}});
    c.call({"UpdatePlayerData", {T::String, T::Byte, T::Short, T::Float, T::Bool, T::Int, T::Short, T::Short}, stored,
            false, {"PlayerData"}});
    c.call({"UpdateMoney", {T::Short}, all, false, {"PlayerData"}});
    c.call({"UpdateWeapon", {T::Short, T::Short, T::Short, T::Short}, stored, false, {"PlayerData"}});
    c.call({"SwitchGun", {T::Byte}, stored, false, {"EnemyAI"}});
    c.call({"WaitBeforeAttack_rpc", {}, all, false, {"EnemyAI"}});
    c.call({"EnemyEndAttackRPC", {}, all, false, {"EnemyAI"}});
    c.call({"EnemyAtackRPC", {T::Bool, T::Bool}, all, false, {"EnemyAtack"}});
    // The match manager
    c.call({"UpdateTime", {T::Float}, others, info, {"GameManager"}});
    c.call({"UpdatePlayersData", {T::StringArray, T::ShortArray, T::ShortArray}, others, false, {"GameManager"}});
    // Weapon portals, items, arena objects, the chat
    c.call({"SpawnWeapon", {T::Byte, T::Byte}, stored, false, {"WeaponsPortal"}});
    c.call({"FlashingCaseRPC", {T::Bool}, all, false, {"WeaponsPortal"}});
    c.call({"ClosingCaseRPC", {T::Bool}, stored, false, {"WeaponsPortal"}});
    c.call({"SpawnOfSpawner", {T::Bool}, all, false, {"WeaponsPortal"}});
    c.call({"TakingItem_RPC", {}, stored, false, {"Items"}});
    c.call({"ThrowOutRPC", {T::Byte}, stored, false, {"Object"}});
    c.call({"OpenCloseObstacleRPC", {T::Bool}, all, false, {"Object"}});
    c.call({"NewMessage", {T::String, T::String}, all, false, {"Chat"}});

    c.roomProperty(std::string(RoomProps::mode), T::Int);
    c.roomProperty(std::string(RoomProps::map), T::Int);
    c.roomProperty(std::string(RoomProps::RoomRank), T::Float);
    c.roomProperty(std::string(RoomProps::ROOM_RANDOM_SEED), T::Int);
    c.roomProperty(std::string(RoomProps::BGM), T::Int);
    c.roomProperty(std::string(RoomProps::LoadLevel), T::Bool);

    c.playerProperty(std::string(PlayerProps::TeamID), T::Int);
    c.playerProperty(std::string(PlayerProps::PlayerRank), T::Float);
    c.playerProperty(std::string(PlayerProps::PLAYER_CHARACTER_ID), T::Int);
    c.playerProperty(std::string(PlayerProps::PLAYER_WEAPON_ID), T::Int);
    c.playerProperty(std::string(PlayerProps::INVITED_BY), T::String);
    c.playerProperty(std::string(PlayerProps::PLAYER_WANNA_PLAY_NEXT), T::Bool);
    return c;
}

}  // namespace

const NetCatalogue& NetMessages::catalogue() {
    static const NetCatalogue kCatalogue = build();
    return kCatalogue;
}

void NetMessages::install(NetClient& client) { client.setCatalogue(&catalogue()); }

const std::vector<std::string_view>& NetMessages::lobbyKeys() {
    static const std::vector<std::string_view> kKeys = {RoomProps::mode, RoomProps::map, RoomProps::RoomRank};
    return kKeys;
}

}  // namespace bw
