#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/NetTypes.hpp"
#include "platform/net/PropertyTable.hpp"
#include "platform/net/WireValue.hpp"

namespace bw {

// One remote call the game sends: its wire name, argument types in order, delivery, whether its handlers also
// receive the message info, and the classes that handle it.
struct NetCallSpec {
    std::string name;
    std::vector<WireType> args;
    RpcTarget delivery = RpcTarget::All;
    bool messageInfo = false;
    std::vector<std::string> handlers;
};

struct NetPropertySpec {
    std::string key;
    WireType type = WireType::Null;
};

// The list of every remote call and every room and player property a game uses. The game fills it; the network
// client checks handler registrations, sends and property writes against it, so a misspelt name or a wrong type
// is an error at once instead of a silent mismatch between peers.
class NetCatalogue {
public:
    NetCatalogue& call(NetCallSpec spec);
    NetCatalogue& roomProperty(std::string key, WireType type);
    NetCatalogue& playerProperty(std::string key, WireType type);

    const std::vector<NetCallSpec>& calls() const { return calls_; }
    const std::vector<NetPropertySpec>& roomProperties() const { return roomProps_; }
    const std::vector<NetPropertySpec>& playerProperties() const { return playerProps_; }
    const NetPropertySpec* roomPropertySpec(std::string_view key) const;
    const NetPropertySpec* playerPropertySpec(std::string_view key) const;

    // Each returns an empty text when the use matches the catalogue, else what is wrong.
    std::string checkHandler(std::string_view name, const std::vector<WireType>& args, bool messageInfo) const;
    std::string checkSend(std::string_view name, const std::vector<WireType>& args, RpcTarget target) const;
    std::string checkRoomProperties(const PropertyTable& update) const;
    std::string checkPlayerProperties(const PropertyTable& update) const;

private:
    std::string unknownCall(std::string_view name) const;
    std::vector<NetCallSpec> calls_;
    std::vector<NetPropertySpec> roomProps_;
    std::vector<NetPropertySpec> playerProps_;
};

}  // namespace bw
