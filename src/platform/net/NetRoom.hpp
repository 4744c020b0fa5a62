#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/NetPlayer.hpp"
#include "platform/net/NetTypes.hpp"
#include "platform/net/PropertyTable.hpp"

namespace bw {

class NetClient;

// The room this client is in.
class NetRoom {
public:
    NetRoom(NetClient& client, std::string name) : client_(&client), name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    // Every player the room holds, inactive ones included.
    int PlayerCount() const { return static_cast<int>(players_.size()); }
    int MaxPlayers() const { return options_.MaxPlayers; }
    bool IsOpen() const { return options_.IsOpen; }
    bool IsVisible() const { return options_.IsVisible; }
    int PlayerTtl() const { return options_.PlayerTtl; }
    int EmptyRoomTtl() const { return options_.EmptyRoomTtl; }
    bool CleanupCacheOnLeave() const { return options_.CleanupCacheOnLeave; }
    bool PublishUserId() const { return options_.PublishUserId; }
    // Any member may change these; the change shows here at once and reaches the others through the room.
    void setMaxPlayers(int n);
    void setIsOpen(bool open);
    void setIsVisible(bool visible);
    void setPlayerTtl(int ms);
    void setEmptyRoomTtl(int ms);

    const PropertyTable& CustomProperties() const { return options_.CustomRoomProperties; }
    // This client's copy: changing it changes nothing elsewhere.
    PropertyTable& CustomProperties() { return options_.CustomRoomProperties; }
    // The room applies the update (if the sender may write it) and tells every member, this client included.
    bool SetCustomProperties(const PropertyTable& update);
    const std::vector<std::string>& PropertiesListedInLobby() const { return options_.CustomRoomPropertiesForLobby; }
    const std::vector<std::string>& ExpectedUsers() const { return expectedUsers_; }

    int MasterClientId() const { return master_; }
    NetPlayer* GetPlayer(int actor) const;
    const std::map<int, std::unique_ptr<NetPlayer>>& Players() const { return players_; }

private:
    friend class NetClient;
    void sendFlags(uint8_t mask);
    NetClient* client_;
    std::string name_;
    RoomOptions options_;
    std::vector<std::string> expectedUsers_;
    int master_ = 0;
    std::map<int, std::unique_ptr<NetPlayer>> players_;
};

}  // namespace bw
