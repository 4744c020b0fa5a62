#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/NetTypes.hpp"
#include "platform/net/PropertyTable.hpp"
#include "platform/net/WireValue.hpp"

namespace bw {

// Who may send a call. The room drops a call from anyone else, and the receiver checks again.
enum class NetSender : uint8_t {
    Controller,  // the view's owner; the master client for room and scene objects
    Master,      // the master client alone
    Any,         // any member of the room
};
const char* toString(NetSender s);

// One remote call the game sends: its wire name, argument types in order, delivery, whether its handlers also
// receive the message info, the classes that handle it, and who may send it.
struct NetCallSpec {
    std::string name;
    std::vector<WireType> args;
    RpcTarget delivery = RpcTarget::All;
    bool messageInfo = false;
    std::vector<std::string> handlers;
    NetSender sender = NetSender::Controller;
    // A deed any member decides on its own device (a punch): a sender other than the master client must name
    // itself in the string argument `doerArg`, and may not send the kinds in `masterKinds` of the byte argument
    // `kindArg`, which the master client alone decides (bullet hits).
    int doerArg = -1;
    int kindArg = -1;
    std::vector<uint8_t> masterKinds{};
};

// What the room (or a receiver) knows about one arriving call.
struct NetCallSender {
    int actor = 0;
    std::string_view nickname;
    int viewOwner = 0;  // 0: a room or scene object
    int master = 0;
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
    NetCallSpec& call(NetCallSpec spec);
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
    // The form of `name` that `args` match, or null.
    const NetCallSpec* findCall(std::string_view name, std::span<const WireValue> args) const;
    // Empty when `from` may send this call with these arguments, else why not.
    static std::string checkSender(const NetCallSpec& spec, std::span<const WireValue> args,
                                   const NetCallSender& from);

private:
    std::string unknownCall(std::string_view name) const;
    // What findCall compares first, per call in calls_' order: together in a few cache lines, where the specs
    // lie a few lines apart each. (A call's name and arguments stay as they were added.)
    struct CallKey {
        uint64_t head;  // the name's first eight bytes
        uint32_t nameSize;
        uint32_t argCount;
    };
    static CallKey keyOf(std::string_view name, size_t argCount);
    std::vector<NetCallSpec> calls_;
    std::vector<CallKey> callKeys_;
    std::vector<NetPropertySpec> roomProps_;
    std::vector<NetPropertySpec> playerProps_;
};

}  // namespace bw
