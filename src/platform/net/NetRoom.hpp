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
    NetPlayer* GetPlayer(int actor) const {
        for (auto& [a, p] : players_)
            if (a == actor) return p.get();
        return nullptr;
    }
    // By actor number: a handful of players, looked up by actor many times a frame.
    using PlayerSlots = std::vector<std::pair<int, std::unique_ptr<NetPlayer>>>;
    const PlayerSlots& Players() const { return players_; }

private:
    friend class NetClient;
    void sendFlags(uint8_t mask);
    // The player of that actor number, made empty in its place when there is none.
    std::unique_ptr<NetPlayer>& slot(int actor);
    NetClient* client_;
    std::string name_;
    RoomOptions options_;
    std::vector<std::string> expectedUsers_;
    int master_ = 0;
    PlayerSlots players_;
};

}  // namespace bw
