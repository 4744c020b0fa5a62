#pragma once
#include <string>

#include "platform/net/PropertyTable.hpp"

namespace bw {

class NetClient;

// A player of the current room as this client knows it (or the local player outside any room).
class NetPlayer {
public:
    NetPlayer(NetClient& client, int actor, bool local) : client_(&client), actor_(actor), local_(local) {}

    int ActorNumber() const { return actor_; }
    const std::string& NickName() const { return nickname_; }
    // Empty unless the room publishes user ids (always known for the local player).
    const std::string& UserId() const { return userId_; }
    bool IsInactive() const { return inactive_; }
    bool IsLocal() const { return local_; }
    bool IsMasterClient() const;

    const PropertyTable& CustomProperties() const { return props_; }
    // This client's copy: changing it changes nothing elsewhere.
    PropertyTable& CustomProperties() { return props_; }
    // In a room the room applies the update and tells every member, this client included; outside a room the
    // local player's properties change at once and travel with the next join.
    bool SetCustomProperties(const PropertyTable& update);

private:
    friend class NetClient;
    NetClient* client_;
    int actor_;
    bool local_;
    bool inactive_ = false;
    std::string nickname_;
    std::string userId_;
    PropertyTable props_;
};

}  // namespace bw
