#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/Math.hpp"
#include "platform/net/NetTypes.hpp"
#include "platform/net/PropertyTable.hpp"
#include "platform/net/WireValue.hpp"

namespace bw {

// Every message between a client and a room. Client operations and room events have separate type numbers,
// so a side never accepts a message meant for the other.
namespace msg {

// ---- client to room ----
struct Hello {
    uint16_t protocol = kNetProtocolVersion;
    std::string appVersion;
    std::string userId;  // empty: the room service picks one
    std::string nickname;
};
struct Ping {
    double clientTime = 0;
};
struct JoinLobby {};
struct LeaveLobby {};
struct CreateRoom {
    std::string name;  // empty: the room service picks a unique one
    RoomOptions options;
    std::vector<std::string> expectedUsers;
    PropertyTable playerProps;
    std::string nickname;
};
struct JoinRoom {
    std::string name;
    bool rejoin = false;
    PropertyTable playerProps;
    std::string nickname;
};
struct LeaveRoom {
    bool becomeInactive = false;
};
struct SetRoomProps {
    PropertyTable props;
};
struct SetPlayerProps {
    int32_t actor = 0;
    PropertyTable props;
};
// Which fields of RoomFlags an update carries.
namespace RoomFlag {
inline constexpr uint8_t Open = 1, Visible = 2, MaxPlayers = 4, PlayerTtl = 8, EmptyRoomTtl = 16, All = 31;
}
struct RoomFlags {
    uint8_t mask = 0;
    bool isOpen = true;
    bool isVisible = true;
    uint8_t maxPlayers = 0;
    int32_t playerTtl = 0;
    int32_t emptyRoomTtl = 0;
};
struct SetRoomOptions {
    RoomFlags flags;
};
struct SetNickname {
    std::string nickname;
};
struct SetMaster {
    int32_t actor = 0;
};
struct Instantiate {
    int32_t viewId = 0;
    std::string prefab;
    Vector3 position;
    float rotation = 0;
    bool roomObject = false;
    double sentTime = 0;
};
struct Destroy {
    int32_t viewId = 0;
};
struct Call {
    int32_t viewId = 0;
    std::string name;
    RpcTarget target = RpcTarget::All;
    double sentTime = 0;
    std::vector<WireValue> args;
};
struct RemoveStoredCalls {
    int32_t viewId = 0;
    std::string name;
};
struct RemoveAllStoredCalls {};
struct StreamChunk {
    int32_t viewId = 0;
    std::vector<uint8_t> data;  // the owner's tagged values, in the order written
};
struct Stream {
    uint32_t seq = 0;
    double sentTime = 0;
    std::vector<StreamChunk> chunks;
};
struct LoadLevel {
    std::string scene;
};
struct Bye {};

using ClientMessage = std::variant<Hello, Ping, JoinLobby, LeaveLobby, CreateRoom, JoinRoom, LeaveRoom, SetRoomProps,
                                   SetPlayerProps, SetRoomOptions, SetNickname, SetMaster, Instantiate, Destroy, Call,
                                   RemoveStoredCalls, RemoveAllStoredCalls, Stream, LoadLevel, Bye>;

// ---- room to client ----
enum class Op : uint8_t {
    Connect = 1, CreateRoom, JoinRoom, SetRoomProps, SetPlayerProps, SetMaster, Instantiate, Destroy, Stream,
    LoadLevel, Other
};
struct Welcome {
    std::string userId;
    double serverTime = 0;
    std::string region;
};
struct Pong {
    double clientTime = 0;
    double serverTime = 0;
};
struct Kicked {
    DisconnectCause cause = DisconnectCause::DisconnectByServerLogic;
};
struct JoinedLobby {};
struct LeftLobby {};
struct RoomList {
    std::vector<RoomInfo> rooms;
};
struct OpFailed {
    Op op = Op::Other;
    int16_t code = 0;
    std::string message;
};
struct PlayerInfo {
    int32_t actor = 0;
    std::string nickname;
    std::string userId;
    bool inactive = false;
    PropertyTable props;
};
struct JoinedRoom {
    bool created = false;
    bool rejoined = false;
    std::string name;
    int32_t actor = 0;
    int32_t master = 0;
    RoomOptions options;  // current flags, all properties and the lobby keys
    std::vector<std::string> expectedUsers;
    std::string level;
    std::vector<PlayerInfo> players;
    double serverTime = 0;
};
struct LeftRoom {};
struct PlayerJoined {
    PlayerInfo player;
    bool rejoined = false;
};
struct PlayerLeft {
    int32_t actor = 0;
    bool inactive = false;
};
struct MasterChanged {
    int32_t actor = 0;
};
struct RoomPropsChanged {
    int32_t byActor = 0;
    PropertyTable changed;
};
struct PlayerPropsChanged {
    int32_t actor = 0;
    int32_t byActor = 0;
    PropertyTable changed;
};
struct RoomOptionsChanged {
    RoomFlags flags;
};
struct NicknameChanged {
    int32_t actor = 0;
    std::string nickname;
};
struct Instantiated {
    int32_t viewId = 0;
    std::string prefab;
    Vector3 position;
    float rotation = 0;
    int32_t owner = 0;  // 0: a room object
    int32_t creator = 0;
    double sentTime = 0;
};
struct Destroyed {
    int32_t viewId = 0;
};
struct CallEvent {
    int32_t viewId = 0;
    std::string name;
    int32_t sender = 0;
    double sentTime = 0;
    std::vector<WireValue> args;
};
struct StreamEvent {
    int32_t sender = 0;
    uint32_t seq = 0;
    double sentTime = 0;
    std::vector<StreamChunk> chunks;
};
struct LevelChanged {
    std::string scene;
};

using ServerMessage = std::variant<Welcome, Pong, Kicked, JoinedLobby, LeftLobby, RoomList, OpFailed, JoinedRoom,
                                   LeftRoom, PlayerJoined, PlayerLeft, MasterChanged, RoomPropsChanged,
                                   PlayerPropsChanged, RoomOptionsChanged, NicknameChanged, Instantiated, Destroyed,
                                   CallEvent, StreamEvent, LevelChanged>;

inline constexpr uint8_t kFirstClientType = 1;
inline constexpr uint8_t kFirstServerType = 64;

}  // namespace msg

// Encoding fails (false, with the reason) for values the format cannot carry or a message over kMaxMessageBytes.
bool encodeMessage(const msg::ClientMessage& m, std::vector<uint8_t>& out, std::string& error);
bool encodeMessage(const msg::ServerMessage& m, std::vector<uint8_t>& out, std::string& error);
// Decoding fails for an empty, oversized, truncated or malformed message, or one of the other side's types.
// Decoding into a message of the same type reuses its storage.
bool decodeMessage(std::span<const uint8_t> bytes, msg::ClientMessage& out, std::string& error);
bool decodeMessage(std::span<const uint8_t> bytes, msg::ServerMessage& out, std::string& error);

// One kept message of every type to decode into: steady traffic of mixed types reuses each type's strings and
// lists instead of building the message anew whenever the type changes.
template <class Variant>
class MessageSlots {
public:
    MessageSlots() { fill(std::make_index_sequence<std::variant_size_v<Variant>>{}); }
    // The message `bytes` hold, valid until the next message of its type; null, with the reason, when they do
    // not decode.
    Variant* decode(std::span<const uint8_t> bytes, std::string& error) {
        size_t first = std::is_same_v<Variant, msg::ClientMessage> ? msg::kFirstClientType : msg::kFirstServerType;
        size_t index = !bytes.empty() && bytes[0] >= first ? bytes[0] - first : 0;
        Variant& slot = slots_[index < slots_.size() ? index : 0];
        return decodeMessage(bytes, slot, error) ? &slot : nullptr;
    }

private:
    template <size_t... I>
    void fill(std::index_sequence<I...>) {
        (slots_[I].template emplace<I>(), ...);
    }
    std::array<Variant, std::variant_size_v<Variant>> slots_;
};

// A Stream's or a StreamEvent's fields read in place: the entries' bytes are views into the message's bytes.
struct StreamChunkView {
    int32_t viewId = 0;
    std::span<const uint8_t> data;
};
struct StreamView {
    int32_t sender = 0;  // a StreamEvent's
    uint32_t seq = 0;
    double sentTime = 0;
    std::vector<StreamChunkView> chunks;
};
// False, with the reason decodeMessage would give, when the bytes are not a well-formed message of that type.
// With streamEventBytes the room passes a stream on whole without decoding and encoding it per message: the
// result is what encodeMessage makes of the StreamEvent from `sender` with the same contents.
bool peekStream(std::span<const uint8_t> stream, StreamView& out, std::string& error);
bool peekStreamEvent(std::span<const uint8_t> event, StreamView& out, std::string& error);
bool isStreamEvent(std::span<const uint8_t> bytes);
void streamEventBytes(std::span<const uint8_t> stream, int32_t sender, std::vector<uint8_t>& out);
// The same for a call: from the bytes of a Call that decodes, what encodeMessage makes of the CallEvent from
// `sender` with the same view, name, sent time and arguments. False for bytes that do not start as a Call.
bool callEventBytes(std::span<const uint8_t> call, int32_t sender, std::vector<uint8_t>& out);

const char* messageName(const msg::ClientMessage& m);
const char* messageName(const msg::ServerMessage& m);

}  // namespace bw
