#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/PropertyTable.hpp"

namespace bw {

inline constexpr uint16_t kNetProtocolVersion = 1;

// View ids: actor n owns n*1000+1 .. n*1000+999; actor 0 (the room) has the scene's authored views below
// kFirstRoomObjectViewId and the room objects the master client creates from there on.
inline constexpr int kViewIdsPerActor = 1000;
inline constexpr int kFirstRoomObjectViewId = 500;

// The service's return codes, as the game checks them.
namespace NetErrorCode {
inline constexpr int16_t Ok = 0;
inline constexpr int16_t InternalServerError = -1;
inline constexpr int16_t InvalidOperation = -2;
inline constexpr int16_t OperationNotAllowedInCurrentState = -3;
inline constexpr int16_t GameIdAlreadyExists = 32766;
inline constexpr int16_t GameFull = 32765;
inline constexpr int16_t GameClosed = 32764;
inline constexpr int16_t GameDoesNotExist = 32758;
inline constexpr int16_t MaxCcuReached = 32757;
inline constexpr int16_t JoinFailedPeerAlreadyJoined = 32750;
inline constexpr int16_t JoinFailedFoundInactiveJoiner = 32749;
inline constexpr int16_t JoinFailedWithRejoinerNotFound = 32748;
inline constexpr int16_t JoinFailedFoundActiveJoiner = 32746;
}  // namespace NetErrorCode

enum class ClientState : uint8_t {
    PeerCreated,
    ConnectingToMasterServer,
    ConnectedToMasterServer,
    JoiningLobby,
    JoinedLobby,
    Joining,
    Joined,
    Leaving,
    Disconnecting,
    Disconnected,
};
const char* toString(ClientState s);

enum class DisconnectCause : uint8_t {
    None,
    ExceptionOnConnect,
    Exception,
    ServerTimeout,
    ClientTimeout,
    DisconnectByServerLogic,
    DisconnectByServerReasonUnknown,
    MaxCcuReached,
    DisconnectByClientLogic,
    ApplicationQuit,
};
inline constexpr uint8_t kDisconnectCauseCount = static_cast<uint8_t>(DisconnectCause::ApplicationQuit) + 1;
const char* toString(DisconnectCause c);

enum class RpcTarget : uint8_t { All, Others, AllStored };
const char* toString(RpcTarget t);

// Reliable ordered traffic (operations, calls, properties) and the state stream (newest wins).
enum class NetChannel : uint8_t { Reliable, Stream };

struct RoomOptions {
    uint8_t MaxPlayers = 0;  // 0: no limit
    bool IsVisible = true;
    bool IsOpen = true;
    int32_t PlayerTtl = 0;     // ms a dropped player's place is kept; -1 forever
    int32_t EmptyRoomTtl = 0;  // ms an empty room survives
    bool CleanupCacheOnLeave = true;
    bool PublishUserId = false;
    PropertyTable CustomRoomProperties;
    std::vector<std::string> CustomRoomPropertiesForLobby;
};

// One room as the lobby lists it.
struct RoomInfo {
    std::string Name;
    int32_t PlayerCount = 0;
    int32_t MaxPlayers = 0;
    bool IsOpen = true;
    bool IsVisible = true;
    bool RemovedFromList = false;
    PropertyTable CustomProperties;  // only the keys published to the lobby
};

}  // namespace bw
