#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/net/NetClock.hpp"
#include "platform/net/NetLog.hpp"
#include "platform/net/NetTypes.hpp"
#include "platform/net/WireMessage.hpp"

namespace bw {

using PeerId = uint32_t;

// What the room core needs from the transport it runs in.
class RoomCoreHost {
public:
    virtual ~RoomCoreHost() = default;
    // The bytes are the host's to copy: they are not kept past the call.
    virtual void sendToPeer(PeerId peer, std::span<const uint8_t> bytes, NetChannel channel) = 0;
    // Ends a connection from the room's side (after a Kicked message).
    virtual void closePeer(PeerId peer) = 0;
};

class NetCatalogue;

struct RoomCoreSettings {
    std::string name = "room";
    std::string region = "local";
    size_t maxPeers = 0;  // 0: no limit; beyond it connections are refused with MaxCcuReached
    bool echoLog = false;
    // The game's calls and who may send each; null relays any call from any member.
    const NetCatalogue* catalogue = nullptr;
    // What a room keeps for late joiners, over the room and per member. A game stores a few calls per object,
    // each replacing the last; these only stop a member from growing the room without end.
    size_t maxStoredCalls = 4096;
    size_t maxStoredBytes = 8u << 20;
    size_t maxStoredCallsPerMember = 1024;
    size_t maxStoredBytesPerMember = 2u << 20;
    size_t maxRooms = 0;              // 0: no limit; beyond it CreateRoom is refused
    uint8_t maxPlayersPerRoom = 0;    // 0: no limit; a room asking for more (or for no limit) gets this many
};

// The server-side truth of the room service: connected peers, the lobby and its room list, rooms with their
// players, properties, networked objects and stored calls. It reads time only from the injected clock and
// takes and gives messages only as bytes in the wire format, so the in-process network, the offline room and
// the dedicated server all run this same code.
//
// Who may do what (a refused write is logged, answered with OpFailed to the sender, and changes nothing):
// - player properties: a player writes its own; the master client may also write another player's "TeamID";
// - room properties: the creator's at creation, then the master client; any member may write "LoadLevel";
// - open, visible, maximum players and the two time-to-live values: any member;
// - handing over the master role, loading a level for the room, creating room objects: the master client;
// - destroying an object: its owner or the master client;
// - streaming an object's state: its owner, or the master client for room and scene objects;
// - remote calls: the senders the catalogue names for each (the object's owner, the master client, or any
//   member; a blow names its attacker), else dropped with a warning; calls not in the catalogue are dropped;
// - removing the stored calls of one object and name: whoever may send that call there; of the whole room:
//   the master client;
// - stored calls: within the settings' bounds per room and per member, else refused.
class RoomCore {
public:
    RoomCore(const NetClock& clock, RoomCoreHost& host, RoomCoreSettings settings = {});
    ~RoomCore();
    RoomCore(const RoomCore&) = delete;
    RoomCore& operator=(const RoomCore&) = delete;

    void peerConnected(PeerId peer);
    void peerMessage(PeerId peer, std::span<const uint8_t> bytes);
    // The connection is gone without a goodbye: its player stays as inactive while the room's time-to-live allows.
    void peerLost(PeerId peer);
    // The room ends a connection: Kicked with the cause, then the peer is closed and handled as lost.
    void kick(PeerId peer, DisconnectCause cause);
    // Expires inactive players and empty rooms, and sends room-list changes to the lobby.
    void tick();

    double serverTime() const { return clock_.now(); }
    NetLog& log() { return log_; }
    const NetLog& log() const { return log_; }

    // Inspection, for the server's status and for tests.
    std::vector<std::string> roomNames() const;
    bool hasRoom(std::string_view name) const { return findRoom(name) != nullptr; }
    int masterActor(std::string_view room) const;
    int activePlayerCount(std::string_view room) const;
    int inactivePlayerCount(std::string_view room) const;
    // The room's stored events in replay order: "view:name" for calls, "view:+prefab" for objects.
    std::vector<std::string> storedEvents(std::string_view room) const;
    size_t peerCount() const { return peers_.size(); }
    // Calls and bytes the room stores for late joiners, in all and of one actor.
    size_t storedCallCount(std::string_view room, int actor = 0) const;
    size_t storedCallBytes(std::string_view room, int actor = 0) const;

    // The game's catalogue, for a room core made before the game chose it.
    void setCatalogue(const NetCatalogue* catalogue) { settings_.catalogue = catalogue; }
    RoomCoreSettings& settings() { return settings_; }

private:
    struct Player {
        int actor = 0;
        std::string nickname;
        std::string userId;
        PropertyTable props;
        bool inactive = false;
        double inactiveSince = 0;
        PeerId peer = 0;
    };
    struct Object {
        int viewId = 0;
        std::string prefab;
        int owner = 0;  // 0: the room
        int creator = 0;
    };
    // A stored event's name and encoded bytes lie in its room's storedBytes, one after the other.
    struct StoredEvent {
        int viewId = 0;
        int sender = 0;
        uint32_t at = 0;
        uint32_t nameSize = 0;  // no name: the object's creation
        uint32_t size = 0;      // of the encoded event, replayed as is
    };
    struct Room {
        std::string name;
        RoomOptions options;
        std::vector<std::string> expectedUsers;
        int master = 0;
        int nextActor = 1;
        std::vector<Player> players;  // by actor number
        std::map<int, Object> objects;
        std::vector<StoredEvent> stored;
        std::vector<uint8_t> storedBytes;
        std::string level;
        double emptySince = 0;
        bool listed = false;  // the lobby last saw it as a listed room
        std::set<std::pair<int, int>> refusedStreams;  // (actor, view) already logged
        std::set<std::pair<int, std::string>> refusedCalls;  // (actor, why) already logged
        Player* player(int actor);
        int activeCount() const;
        std::string_view storedName(const StoredEvent& e) const {
            return {reinterpret_cast<const char*>(storedBytes.data() + e.at), e.nameSize};
        }
        std::span<const uint8_t> storedEvent(const StoredEvent& e) const {
            return {storedBytes.data() + e.at + e.nameSize, e.size};
        }
        // Stored calls (not creations) and their bytes, of one actor or (0) of everyone.
        std::pair<size_t, size_t> storedUsage(int actor) const;
    };
    struct Peer {
        PeerId id = 0;
        bool welcomed = false;
        std::string userId;
        std::string nickname;
        bool inLobby = false;
        Room* room = nullptr;
        int actor = 0;
    };

    void handle(Peer& p, msg::Hello& m);
    void handle(Peer& p, msg::Ping& m);
    void handle(Peer& p, msg::JoinLobby& m);
    void handle(Peer& p, msg::LeaveLobby& m);
    void handle(Peer& p, msg::CreateRoom& m);
    void handle(Peer& p, msg::JoinRoom& m);
    void handle(Peer& p, msg::LeaveRoom& m);
    void handle(Peer& p, msg::SetRoomProps& m);
    void handle(Peer& p, msg::SetPlayerProps& m);
    void handle(Peer& p, msg::SetRoomOptions& m);
    void handle(Peer& p, msg::SetNickname& m);
    void handle(Peer& p, msg::SetMaster& m);
    void handle(Peer& p, msg::Instantiate& m);
    void handle(Peer& p, msg::Destroy& m);
    // `bytes` are the Call as it came, passed on with the sender in place of the target.
    void handle(Peer& p, msg::Call& m, std::span<const uint8_t> bytes);
    void handle(Peer& p, msg::RemoveStoredCalls& m);
    void handle(Peer& p, msg::RemoveAllStoredCalls& m);
    void handle(Peer& p, msg::Stream& m);
    void handle(Peer& p, msg::LoadLevel& m);
    void handle(Peer& p, msg::Bye& m);

    bool send(PeerId peer, const msg::ServerMessage& m, NetChannel channel = NetChannel::Reliable);
    void sendBytes(PeerId peer, const std::vector<uint8_t>& bytes, NetChannel channel = NetChannel::Reliable);
    // To every active player of the room but `exceptActor` (0: everyone).
    void broadcast(Room& room, const msg::ServerMessage& m, int exceptActor = 0,
                   NetChannel channel = NetChannel::Reliable);
    void broadcastBytes(Room& room, const std::vector<uint8_t>& bytes, int exceptActor,
                        NetChannel channel = NetChannel::Reliable);
    void refuse(Peer& p, msg::Op op, int16_t code, std::string message);

    Room* findRoom(std::string_view name) const;
    Room* roomOf(Peer& p, const char* what);
    // A stream every entry of which is the sender's to stream goes on as it came, without a decode and an encode
    // per message. False leaves the message to the full decode (which says what is wrong with it).
    bool relayStreamWhole(Peer& p, std::span<const uint8_t> bytes);
    msg::PlayerInfo playerInfo(const Room& room, const Player& pl, const Player* viewer) const;
    void sendJoined(Peer& p, Room& room, bool created, bool rejoined);
    void leaveRoom(Peer& p, bool becomeInactive, bool tellPeer);
    void removePlayer(Room& room, int actor);
    void electMaster(Room& room);
    void removeObject(Room& room, int viewId);
    // Stored events come and go in steady play (an object's stored call replaced by a newer one): they share
    // one buffer per room, so that storing one allocates nothing once the room's buffer has grown.
    void store(Room& room, int viewId, std::string_view name, int sender, std::span<const uint8_t> bytes);
    template <class Pred>
    void dropStored(Room& room, Pred drop);
    // Refuses (and logs once per actor and name) a call this sender may not send. True when it may.
    bool callAllowed(Peer& p, Room& room, const msg::Call& m);
    bool storeAllowed(Peer& p, Room& room, int viewId, const std::string& name, size_t bytes);
    int viewOwner(const Room& room, int viewId, bool& known) const;
    void markListDirty(Room& room) { dirtyRooms_.insert(room.name); }
    RoomInfo lobbyEntry(const Room& room) const;
    void sendRoomList(const std::vector<PeerId>& to, std::vector<RoomInfo> entries);
    std::string uniqueRoomName();
    uint8_t cappedMaxPlayers(uint8_t asked) const;
    bool catalogueRefuses(Peer& p, msg::Op op, const PropertyTable& props, bool room);

    const NetClock& clock_;
    RoomCoreHost& host_;
    RoomCoreSettings settings_;
    NetLog log_;
    StreamView streamView_;  // relayStreamWhole's, kept between messages
    std::vector<uint8_t> streamOut_;
    // Kept between messages so that steady traffic reuses their storage: the message being handled (a second
    // one arriving while it is handled gets its own), what send and broadcast encode, a relayed call.
    MessageSlots<msg::ClientMessage> incoming_;
    bool handling_ = false;
    std::vector<uint8_t> sendOut_;
    std::vector<uint8_t> callOut_;
    std::unordered_map<PeerId, Peer> peers_;
    std::map<std::string, std::unique_ptr<Room>, std::less<>> rooms_;
    std::set<std::string> dirtyRooms_;
    std::set<std::string> removedRooms_;  // deleted since the last tick, for the lobby
    uint64_t nextUserId_ = 1;
    uint64_t nextRoomId_ = 1;
};

}  // namespace bw
