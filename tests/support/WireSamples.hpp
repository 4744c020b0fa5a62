/*
 * Builds the same values and messages on each call, with no input and no shared state. The list
 * from everyValueType also serves as the arguments of the Call among the client samples and of the
 * CallEvent among the server samples, so calls in both directions carry the full range of values.
 * The messages are filled by position, so a field added to or moved within a message type must be
 * followed here.
 */
#pragma once
#include <vector>

#include "platform/net/WireMessage.hpp"

// One filled-in sample of every message either side sends, with a value of every type: the wire tests check
// them, and the wire fuzz target starts from their encodings.
namespace bw::test {

inline std::vector<WireValue> everyValueType() {
    // The spelled-out types choose which kind of value is stored; a bare 250 would be an int.
    // Several numbers would be damaged by a narrower type: -2000000000 does not fit 16 bits,
    // -9000000000000 does not fit 32, and -2.25e300 is beyond a float. The float samples, such as
    // 1.5 and 0.25, are exact in binary, so they can be compared for equality.
    return {WireValue{},
            WireValue(true),
            WireValue(uint8_t{250}),
            WireValue(int16_t{-12345}),
            WireValue(int32_t{-2000000000}),
            WireValue(int64_t{-9000000000000LL}),
            WireValue(1.5f),
            WireValue(-2.25e300),
            WireValue("Игрок_7 ✓"),
            WireValue(Vector2{1.5f, -2}),
            WireValue(Vector3{0.25f, -6, 3}),
            WireValue(std::vector<uint8_t>{0, 1, 255}),
            WireValue(std::vector<int16_t>{-1, 2, 300}),
            WireValue(std::vector<int32_t>{7, -8}),
            WireValue(std::vector<float>{0.5f}),
            WireValue(std::vector<std::string>{"a", "", "Neo-2"})};
}

inline std::vector<msg::ClientMessage> clientSamples() {
    RoomOptions o;
    o.MaxPlayers = 4;
    o.IsVisible = false;
    o.PlayerTtl = 60000;
    o.EmptyRoomTtl = -1;
    o.CleanupCacheOnLeave = false;
    o.PublishUserId = true;
    o.CustomRoomProperties = {{"mode", 1}, {"RoomRank", 2.5f}};
    // "map" is offered to the lobby although the room properties above have no such key.
    o.CustomRoomPropertiesForLobby = {"mode", "map", "RoomRank"};
    // The second chunk has no bytes, which covers a zero-length payload next to a filled one.
    msg::Stream stream{77, 12.5, {{1001, {1, 2, 3}}, {7, {}}}};
    return {msg::Hello{1, "1.0", "user", "Neo"},
            msg::Ping{3.25},
            msg::JoinLobby{},
            msg::LeaveLobby{},
            msg::CreateRoom{"123456", o, {"friend"}, {{"TeamID", 0}}, "Neo"},
            msg::JoinRoom{"r", true, {{"PlayerRank", 1.0f}}, "Trin"},
            msg::LeaveRoom{true},
            msg::SetRoomProps{{{"LoadLevel", true}, {"gone", WireValue{}}}},
            msg::SetPlayerProps{2, {{"TeamID", 3}}},
            msg::SetRoomOptions{{msg::RoomFlag::Open | msg::RoomFlag::PlayerTtl, false, true, 4, 15000, 0}},
            msg::SetNickname{"Neo"},
            msg::SetMaster{3},
            msg::Instantiate{2001, "Player", {0, -7, 0}, 90, true, 4.5},
            msg::Destroy{2001},
            msg::Call{1001, "Spawn", RpcTarget::AllStored, 9.75, everyValueType()},
            msg::RemoveStoredCalls{1001, "Flip_RPC"},
            msg::RemoveAllStoredCalls{},
            stream,
            msg::LoadLevel{"Game map_3"},
            msg::Bye{}};
}

inline std::vector<msg::ServerMessage> serverSamples() {
    msg::JoinedRoom j;
    j.created = true;
    j.name = "room-1";
    j.actor = 2;
    j.master = 1;
    j.options.CustomRoomProperties = {{"map", 5}};
    j.expectedUsers = {"x"};
    j.level = "Game map_5";
    // The second player has an empty string, an empty table and the opposite flag, so both shapes
    // of a player entry occur in one list.
    j.players = {{1, "Neo", "u1", false, {{"TeamID", 0}}}, {2, "Trin", "", true, {}}};
    j.serverTime = 100.5;
    RoomInfo info{"room-1", 3, 4, true, true, false, {{"mode", 2}}};
    // Apart from its name and the removed flag this entry keeps its defaults, unlike the filled
    // one beside it in the RoomList.
    RoomInfo gone;
    gone.Name = "old";
    gone.RemovedFromList = true;
    return {msg::Welcome{"user-1", 1.5, "inproc"},
            msg::Pong{1.0, 2.0},
            msg::Kicked{DisconnectCause::MaxCcuReached},
            msg::JoinedLobby{},
            msg::LeftLobby{},
            msg::RoomList{{info, gone}},
            msg::OpFailed{msg::Op::CreateRoom, 32766, "exists"},
            j,
            msg::LeftRoom{},
            msg::PlayerJoined{{3, "Morph", "u3", false, {{"PlayerRank", 2.0f}}}, true},
            msg::PlayerLeft{3, true},
            msg::MasterChanged{2},
            msg::RoomPropsChanged{1, {{"map", 2}}},
            msg::PlayerPropsChanged{2, 1, {{"TeamID", 1}}},
            msg::RoomOptionsChanged{{msg::RoomFlag::All, false, false, 2, 0, 0}},
            msg::NicknameChanged{2, "Trinity"},
            msg::Instantiated{501, "Mob", {0, -6, 0}, 0, 0, 1, 3.0},
            msg::Destroyed{501},
            msg::CallEvent{501, "Hit", 1, 8.0, everyValueType()},
            msg::StreamEvent{1, 5, 6.0, {{501, {9, 9}}}},
            msg::LevelChanged{"Game map_1"}};
}

}  // namespace bw::test
