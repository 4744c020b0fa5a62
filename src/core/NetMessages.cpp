/*
 * Builds one table of the remote calls and of the room and player properties, and gives network
 * clients a pointer to it. A call entry fixes the name, argument types, delivery, handler classes
 * and permitted sender. A name may have several entries when its handlers take different
 * arguments, as Spawn, Fire and Hit do. The table is built on first use and is const afterwards,
 * so clients of several Apps can share it.
 */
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
    // Who sends: the object's owner (the master client for room objects) unless marked; the master client alone
    // decides bullet hits and deaths; punches and blows are decided on the attacker's device.
    constexpr auto master = NetSender::Master;
    constexpr auto anyone = NetSender::Any;
    // Leaving out the last argument means the object's controller is the sender, so entries open
    // to the master client or to anyone have to say so. The spec comes back by reference for the
    // few rules that don't fit the parameters, as with Hit below.
    auto call = [&c](std::string_view name, std::vector<WireType> args, RpcTarget delivery, bool withInfo,
                     std::vector<std::string> handlers, NetSender sender = NetSender::Controller) -> NetCallSpec& {
        return c.call({std::string(name), std::move(args), delivery, withInfo, std::move(handlers), sender});
    };
    // Soldiers and mobs
    call(Calls::Flip_RPC, {T::Bool}, stored, false, {"CharacterControl", "EnemyAI"});
    // Two shapes of one name: the mob's version has an extra leading byte and comes without the
    // sender info. Sender code has to pass the arguments of the class it addresses.
    call(Calls::Spawn, {T::Float, T::Float, T::Byte}, stored, info, {"CharacterControl"});
    call(Calls::Spawn, {T::Byte, T::Float, T::Float, T::Byte}, stored, false, {"EnemyAI"});
    call(Calls::Fire, {T::Vector3, T::Float, T::Float, T::Short, T::Bool, T::Bool}, all, info, {"CharacterControl"});
    // Lacks the Short that the soldier's Fire carries before its two flags, so the two argument
    // lists are not interchangeable.
    call(Calls::Fire, {T::Vector3, T::Float, T::Float, T::Bool, T::Bool}, all, info, {"EnemyAI"});
    // Kinds 1 and 3 are bullets (the master client's); 0 and 2 are blows, sent by the attacker under its own name.
    NetCallSpec& hit = call(Calls::Hit, {T::Short, T::String, T::Byte, T::Bool}, all, false,
                            {"CharacterControl", "EnemyAI"}, anyone);
    // Argument positions count from 0: 1 is the String naming the attacker, 2 is the Byte holding
    // the kind. The entry is open to anyone because blows come from the attacker's device, and
    // masterKinds narrows that: a Hit of kind 3 has to come from the master client, one of kind 2
    // may come from another peer. Reordering the argument list means changing these indices too.
    hit.doerArg = 1;
    hit.kindArg = 2;
    hit.masterKinds = {1, 3};
    // An Object's Hit carries neither attacker nor kind, so there is nothing to tell blows from
    // bullets by, and the whole call is left to the master client.
    call(Calls::Hit, {T::Short}, all, false, {"Object"}, master);
    call(Calls::HitObj, {}, all, false, {"Object"}, anyone);
    call(Calls::DieMotherfucker, {T::Short, T::String, T::Bool}, all, false, {"CharacterControl"}, master);
    call(Calls::Dead, {}, stored, false, {"EnemyAI"});
    call(Calls::AtackOfPlayers_1, {T::Int, T::Bool, T::Bool}, all, false, {"CharacterControl"});
    call(Calls::AtackOfPlayers_HandHit, {T::Bool}, all, false, {"CharacterControl"});
    call(Calls::ReloadWeaponRPC, {}, all, false, {"CharacterControl"});
    // Differs from the soldier's ReloadWeaponRPC only in the case of its first letter; they are
    // separate calls with separate handlers.
    call(Calls::reloadWeaponRPC, {}, all, false, {"EnemyAI"});
    call(Calls::updateSpriteOfSecondWeaponRPC, {T::Byte, T::Bool}, all, false, {"CharacterControl"});
    call(Calls::TeleportingRPC, {T::Int, T::Bool}, all, false, {"CharacterControl"});
    call(Calls::InvizRPC, {T::Bool}, stored, false, {"CharacterControl"});
    call(Calls::FreezingTimeRPC, {}, all, false, {"CharacterControl"});
    call(Calls::GoldAppleRPC, {}, stored, false, {"CharacterControl"});
    call(Calls::AddHP, {T::Short}, all, false, {"CharacterControl"});
    call(Calls::UpdatePlayerData, {T::String, T::Byte, T::Short, T::Float, T::Bool, T::Int, T::Short, T::Short},
         stored, false, {"PlayerData"});
    call(Calls::UpdateMoney, {T::Short}, stored, false, {"PlayerData"});
    call(Calls::UpdateWeapon, {T::Short, T::Short, T::Short, T::Short}, stored, false, {"PlayerData"});
    call(Calls::SwitchGun, {T::Byte}, stored, false, {"EnemyAI"});
    call(Calls::WaitBeforeAttack_rpc, {}, all, false, {"EnemyAI"});
    call(Calls::EnemyEndAttackRPC, {}, all, false, {"EnemyAI"});
    call(Calls::EnemyAtackRPC, {T::Bool, T::Bool}, all, false, {"EnemyAtack"});
    // The match manager
    call(Calls::UpdateTime, {T::Float}, others, info, {"GameManager"}, master);
    // Sent to the others only: the master client is the source of these values and doesn't need
    // them back.
    call(Calls::UpdatePlayersData, {T::StringArray, T::ShortArray, T::ShortArray}, others, false, {"GameManager"},
         master);
    // Weapon portals, items, arena objects, the chat. Pickups are taken, erasers filled, doors opened and
    // weapons bought by whichever peer's soldier does it.
    call(Calls::SpawnWeapon, {T::Byte, T::Byte}, stored, false, {"WeaponsPortal"});
    call(Calls::FlashingCaseRPC, {T::Bool}, all, false, {"WeaponsPortal"});
    call(Calls::ClosingCaseRPC, {T::Bool}, stored, false, {"WeaponsPortal"});
    call(Calls::SpawnOfSpawner, {T::Bool}, all, false, {"WeaponsPortal"}, anyone);
    call(Calls::TakingItem_RPC, {}, stored, false, {"Items"}, anyone);
    call(Calls::ThrowOutRPC, {T::Byte}, stored, false, {"Object"}, anyone);
    call(Calls::OpenCloseObstacleRPC, {T::Bool}, all, false, {"Object"}, anyone);
    call(Calls::NewMessage, {T::String, T::String}, all, false, {"Chat"}, anyone);

    // The type given here has to match the variable a reader uses: mode is an Int, and roomMode
    // reads it into an int32_t before casting to the enum.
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

// The local static is built once, even if several threads ask first, and lives until the program
// ends. That keeps the pointer handed out by install() valid for as long as a client holds it.
const NetCatalogue& NetMessages::catalogue() {
    static const NetCatalogue kCatalogue = build();
    return kCatalogue;
}

void NetMessages::install(NetClient& client) { client.setCatalogue(&catalogue()); }

// These keys are also declared with their types in build(); a key added here needs a declaration
// there as well.
const std::vector<std::string_view>& NetMessages::lobbyKeys() {
    static const std::vector<std::string_view> kKeys = {RoomProps::mode, RoomProps::map, RoomProps::RoomRank};
    return kKeys;
}

}  // namespace bw
