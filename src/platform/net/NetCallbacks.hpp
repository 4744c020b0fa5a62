#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/NetTypes.hpp"
#include "platform/net/PropertyTable.hpp"

namespace bw {

class NetClient;
class NetPlayer;

// Receives the room service's callbacks on the App's main loop, during the frame's network delivery.
// Register with NetClient::AddCallbackTarget; destroying the target unregisters it.
class NetCallbacks {
public:
    NetCallbacks() = default;
    NetCallbacks(const NetCallbacks&) = delete;
    NetCallbacks& operator=(const NetCallbacks&) = delete;
    virtual ~NetCallbacks();

    virtual void OnConnectedToMaster() {}
    virtual void OnDisconnected(DisconnectCause /*cause*/) {}
    virtual void OnJoinedLobby() {}
    virtual void OnLeftLobby() {}
    virtual void OnRoomListUpdate(const std::vector<RoomInfo>& /*changed*/) {}
    virtual void OnCreatedRoom() {}
    virtual void OnCreateRoomFailed(int16_t /*returnCode*/, const std::string& /*message*/) {}
    virtual void OnJoinedRoom() {}
    virtual void OnJoinRoomFailed(int16_t /*returnCode*/, const std::string& /*message*/) {}
    virtual void OnLeftRoom() {}
    virtual void OnPlayerEnteredRoom(NetPlayer& /*newPlayer*/) {}
    virtual void OnPlayerLeftRoom(NetPlayer& /*otherPlayer*/) {}
    virtual void OnMasterClientSwitched(NetPlayer& /*newMasterClient*/) {}
    virtual void OnRoomPropertiesUpdate(const PropertyTable& /*changed*/) {}
    virtual void OnPlayerPropertiesUpdate(NetPlayer& /*target*/, const PropertyTable& /*changed*/) {}

private:
    friend class NetClient;
    NetClient* registeredWith_ = nullptr;
};

}  // namespace bw
