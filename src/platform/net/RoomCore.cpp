/*
 * Runs the rooms for connected peers: bytes come in through peerMessage, are decoded and go to the
 * handler for their type, and answers leave through the host as encoded bytes. A peer has to be
 * announced with peerConnected and then say Hello before its other requests count. Handlers change
 * peers and rooms at once, while expiry of players and rooms and the lobby's news of changed rooms
 * wait for tick, which has to be called regularly. Handlers may end the peer they serve, so a Peer
 * reference must not be used after kick or peerLost.
 */
#include "platform/net/RoomCore.hpp"

#include <algorithm>

namespace bw {

// The pointer goes into the players vector, so it holds only until a player is added or removed.
RoomCore::Player* RoomCore::Room::player(int actor) {
    for (auto& p : players)
        if (p.actor == actor) return &p;
    return nullptr;
}

std::pair<size_t, size_t> RoomCore::Room::storedUsage(int actor) const {
    size_t calls = 0, bytes = 0;
    for (auto& e : stored)
        if (e.nameSize && (actor == 0 || e.sender == actor)) {
            ++calls;
            bytes += e.size;
        }
    return {calls, bytes};
}

int RoomCore::Room::activeCount() const {
    int n = 0;
    for (auto& p : players) n += p.inactive ? 0 : 1;
    return n;
}

// log_ reads settings_, not the moved-from parameter, which works because settings_ is declared
// before log_.
RoomCore::RoomCore(const NetClock& clock, RoomCoreHost& host, RoomCoreSettings settings)
    : clock_(clock), host_(host), settings_(std::move(settings)), log_(settings_.name, settings_.echoLog) {}

RoomCore::~RoomCore() = default;

void RoomCore::peerConnected(PeerId peer) {
    // A refused peer never enters peers_, so a later message from it is dropped as unknown. With
    // maxPeers 2 and two peers connected, the third is refused.
    if (settings_.maxPeers && peers_.size() >= settings_.maxPeers) {
        log_.warning("Connection {} refused: {} peers connected already", peer, peers_.size());
        send(peer, msg::Kicked{DisconnectCause::MaxCcuReached});
        host_.closePeer(peer);
        return;
    }
    peers_[peer].id = peer;
}

void RoomCore::peerMessage(PeerId peer, std::span<const uint8_t> bytes) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) {
        log_.warning("Message from unknown connection {} dropped", peer);
        return;
    }
    // Tried before the full decode to spare relayed streams that cost; false means the message
    // still has to be handled below.
    if (relayStreamWhole(it->second, bytes)) return;
    msg::ClientMessage nested;
    std::string error;
    // A message can arrive while another is being handled, for instance when a send leads straight
    // to a reply. Decoding it into incoming_ would overwrite the message the outer handler is
    // still reading, so it gets its own storage.
    msg::ClientMessage* decoded = handling_ ? (decodeMessage(bytes, nested, error) ? &nested : nullptr)
                                            : incoming_.decode(bytes, error);
    if (!decoded) {
        log_.warning("Malformed message from connection {} dropped: {}", peer, error);
        return;
    }
    msg::ClientMessage& m = *decoded;
    Peer& p = it->second;
    if (!p.welcomed && !std::holds_alternative<msg::Hello>(m) && !std::holds_alternative<msg::Bye>(m)) {
        log_.warning("{} from connection {} before its Hello dropped", messageName(m), peer);
        return;
    }
    bool outer = !handling_;
    handling_ = true;
    std::visit(
        [&](auto& x) {
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, msg::Call>) handle(p, x, bytes);
            else handle(p, x);
        },
        m);
    // Only the outermost call clears the flag, or a nested one would free incoming_ too early. The
    // handler may have erased the peer, so p and it are not touched here.
    if (outer) handling_ = false;
}

void RoomCore::peerLost(PeerId peer) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    // The room is left while the Peer still exists, since leaveRoom works from it. The flags ask
    // to keep the player as inactive and not to tell the peer, whose connection is gone.
    if (it->second.room) leaveRoom(it->second, true, false);
    peers_.erase(it);
}

void RoomCore::kick(PeerId peer, DisconnectCause cause) {
    // The order matters: Kicked must go out before the connection closes. If the host reports the
    // loss from within closePeer, the peerLost below finds no entry and does nothing.
    if (!peers_.count(peer)) return;
    send(peer, msg::Kicked{cause});
    host_.closePeer(peer);
    peerLost(peer);
}

// False means the message could not be encoded; true says only that it was handed to the host, not
// that it arrived.
bool RoomCore::send(PeerId peer, const msg::ServerMessage& m, NetChannel channel) {
    std::string error;
    if (!encodeMessage(m, sendOut_, error)) {
        log_.error("Could not send to connection {}: {}", peer, error);
        return false;
    }
    host_.sendToPeer(peer, sendOut_, channel);
    return true;
}

void RoomCore::sendBytes(PeerId peer, const std::vector<uint8_t>& bytes, NetChannel channel) {
    host_.sendToPeer(peer, bytes, channel);
}

void RoomCore::broadcast(Room& room, const msg::ServerMessage& m, int exceptActor, NetChannel channel) {
    std::string error;
    if (!encodeMessage(m, sendOut_, error)) {
        log_.error("Could not send to room '{}': {}", room.name, error);
        return;
    }
    // Encoded once, then the same bytes go to each recipient.
    broadcastBytes(room, sendOut_, exceptActor, channel);
}

void RoomCore::broadcastBytes(Room& room, const std::vector<uint8_t>& bytes, int exceptActor, NetChannel channel) {
    // Inactive players have no connection to send to. Actor numbers start at 1, so an exceptActor
    // of 0 leaves nobody out.
    for (auto& pl : room.players)
        if (!pl.inactive && pl.actor != exceptActor) host_.sendToPeer(pl.peer, bytes, channel);
}

void RoomCore::refuse(Peer& p, msg::Op op, int16_t code, std::string message) {
    log_.warning("Refused for connection {} (actor {}): {}", p.id, p.actor, message);
    send(p.id, msg::OpFailed{op, code, std::move(message)});
}

// ---- connection and lobby ----

void RoomCore::handle(Peer& p, msg::Hello& m) {
    if (p.welcomed) {
        log_.warning("Second Hello from connection {} ignored", p.id);
        return;
    }
    if (m.protocol != kNetProtocolVersion) {
        log_.warning("Connection {} speaks protocol {}, not {}: closed", p.id, m.protocol, kNetProtocolVersion);
        // This erases p from peers_, so nothing may follow but the return.
        kick(p.id, DisconnectCause::DisconnectByServerLogic);
        return;
    }
    p.welcomed = true;
    p.userId = m.userId;
    if (p.userId.empty()) {
        // Unique among everyone connected now and every player a room still remembers.
        auto taken = [&](const std::string& id) {
            for (auto& [_, other] : peers_)
                if (other.id != p.id && other.userId == id) return true;
            for (auto& [_, r] : rooms_)
                for (auto& pl : r->players)
                    if (pl.userId == id) return true;
            return false;
        };
        std::string id;
        // The counter moves on with each try: if "user-1" is taken, the next candidate is
        // "user-2".
        do id = "user-" + std::to_string(nextUserId_++);
        while (taken(id));
        p.userId = std::move(id);
    }
    p.nickname = m.nickname;
    send(p.id, msg::Welcome{p.userId, serverTime(), settings_.region});
}

void RoomCore::handle(Peer& p, msg::Ping& m) { send(p.id, msg::Pong{m.clientTime, serverTime()}); }

void RoomCore::handle(Peer& p, msg::JoinLobby&) {
    if (p.room) {
        refuse(p, msg::Op::Other, NetErrorCode::OperationNotAllowedInCurrentState, "JoinLobby while in a room");
        return;
    }
    p.inLobby = true;
    send(p.id, msg::JoinedLobby{});
    std::vector<RoomInfo> entries;
    // A newcomer gets the visible rooms at once; later changes reach it through tick.
    for (auto& [_, r] : rooms_)
        if (r->options.IsVisible) entries.push_back(lobbyEntry(*r));
    sendRoomList({p.id}, std::move(entries));
}

void RoomCore::handle(Peer& p, msg::LeaveLobby&) {
    if (!p.inLobby) return;
    p.inLobby = false;
    send(p.id, msg::LeftLobby{});
}

void RoomCore::handle(Peer& p, msg::Bye&) {
    // Copied because peerLost erases the Peer that p refers to.
    PeerId id = p.id;
    log_.info("Connection {} said goodbye", id);
    host_.closePeer(id);
    peerLost(id);
}

void RoomCore::handle(Peer& p, msg::SetNickname& m) {
    p.nickname = m.nickname;
    if (!p.room) return;
    // The room's player record has its own copy of the nickname, so both are updated. The
    // broadcast reaches the sender as well.
    if (Player* pl = p.room->player(p.actor)) pl->nickname = m.nickname;
    broadcast(*p.room, msg::NicknameChanged{p.actor, m.nickname});
}

RoomInfo RoomCore::lobbyEntry(const Room& r) const {
    RoomInfo e;
    e.Name = r.name;
    // Counts inactive players too, as they still hold their place in the room.
    e.PlayerCount = static_cast<int32_t>(r.players.size());
    e.MaxPlayers = r.options.MaxPlayers;
    e.IsOpen = r.options.IsOpen;
    e.IsVisible = r.options.IsVisible;
    // Only the properties the room names for the lobby are shown; a named key that is not set is
    // left out.
    for (auto& key : r.options.CustomRoomPropertiesForLobby)
        if (const WireValue* v = r.options.CustomRoomProperties.find(key)) e.CustomProperties.set(key, *v);
    return e;
}

void RoomCore::sendRoomList(const std::vector<PeerId>& to, std::vector<RoomInfo> entries) {
    // Kept well under the message limit; a long list goes out in several parts.
    constexpr size_t kPerMessage = 100;
    size_t at = 0;
    // The body runs at least once, so an empty list still sends one empty message. 250 entries go
    // out as 100, 100 and 50.
    do {
        msg::RoomList part;
        size_t n = std::min(kPerMessage, entries.size() - at);
        part.rooms.assign(std::make_move_iterator(entries.begin() + at),
                          std::make_move_iterator(entries.begin() + at + n));
        // Advanced before encoding, so a part that fails is skipped by the continue instead of
        // being tried forever.
        at += n;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!encodeMessage(msg::ServerMessage(std::move(part)), bytes, error)) {
            log_.error("Room list not sent: {}", error);
            continue;
        }
        for (PeerId id : to) sendBytes(id, bytes);
    } while (at < entries.size());
}

// Works in order: expire players, close empty rooms, then tell the lobby, so that one pass reports
// the results of the first two steps.
void RoomCore::tick() {
    double now = serverTime();
    std::vector<std::string> toDelete;
    for (auto& [name, room] : rooms_) {
        Room& r = *room;
        std::vector<int> expired;
        // PlayerTtl is in milliseconds and the clock in seconds: 60000 expires a player 60 seconds
        // after it went inactive. A negative value keeps inactive players without limit.
        for (auto& pl : r.players)
            if (pl.inactive && r.options.PlayerTtl >= 0 && now >= pl.inactiveSince + r.options.PlayerTtl / 1000.0)
                expired.push_back(pl.actor);
        // Collected first because removePlayer changes the vector the loop above walks.
        for (int actor : expired) {
            log_.info("Inactive actor {} of room '{}' expired", actor, r.name);
            removePlayer(r, actor);
            markListDirty(r);
        }
        // An inactive player still counts here, so the room's own time-to-live matters only once
        // the last one is removed. Names are gathered because erasing now would break the walk
        // over rooms_.
        if (r.players.empty() && now >= r.emptySince + r.options.EmptyRoomTtl / 1000.0) toDelete.push_back(name);
    }
    for (auto& name : toDelete) {
        auto it = rooms_.find(name);
        log_.info("Room '{}' closed: empty", name);
        // The lobby is told of a removal only if it was sent the room before.
        if (it->second->listed) removedRooms_.insert(name);
        dirtyRooms_.erase(name);
        rooms_.erase(it);
    }

    if (dirtyRooms_.empty() && removedRooms_.empty()) return;
    std::vector<RoomInfo> entries;
    for (auto& name : dirtyRooms_) {
        Room* r = findRoom(name);
        if (!r) continue;
        // A visible room is sent in full, a room hidden since it was listed is sent as removed,
        // and one that was never listed is passed over.
        if (r->options.IsVisible) {
            entries.push_back(lobbyEntry(*r));
            r->listed = true;
        } else if (r->listed) {
            RoomInfo gone;
            gone.Name = r->name;
            gone.RemovedFromList = true;
            entries.push_back(std::move(gone));
            r->listed = false;
        }
    }
    for (auto& name : removedRooms_) {
        RoomInfo gone;
        gone.Name = name;
        gone.RemovedFromList = true;
        entries.push_back(std::move(gone));
    }
    // Cleared even when nobody is in the lobby, since whoever joins later gets the whole list.
    dirtyRooms_.clear();
    removedRooms_.clear();
    if (entries.empty()) return;
    std::vector<PeerId> lobby;
    for (auto& [id, peer] : peers_)
        if (peer.inLobby) lobby.push_back(id);
    // peers_ is unordered; sorting makes the sending order the same from run to run.
    std::sort(lobby.begin(), lobby.end());
    if (!lobby.empty()) sendRoomList(lobby, std::move(entries));
}

// ---- inspection ----

RoomCore::Room* RoomCore::findRoom(std::string_view name) const {
    // The map's transparent comparison finds a string_view without building a string.
    auto it = rooms_.find(name);
    return it == rooms_.end() ? nullptr : it->second.get();
}

std::vector<std::string> RoomCore::roomNames() const {
    std::vector<std::string> out;
    for (auto& [name, _] : rooms_) out.push_back(name);
    return out;
}

int RoomCore::masterActor(std::string_view room) const {
    Room* r = findRoom(room);
    // 0 stands for an unknown room, as no actor has that number.
    return r ? r->master : 0;
}

int RoomCore::activePlayerCount(std::string_view room) const {
    Room* r = findRoom(room);
    return r ? r->activeCount() : 0;
}

int RoomCore::inactivePlayerCount(std::string_view room) const {
    Room* r = findRoom(room);
    return r ? static_cast<int>(r->players.size()) - r->activeCount() : 0;
}

std::vector<std::string> RoomCore::storedEvents(std::string_view room) const {
    std::vector<std::string> out;
    Room* r = findRoom(room);
    if (!r) return out;
    for (auto& e : r->stored) {
        if (!e.nameSize) {
            // A creation event holds no prefab name, so it is looked up among the live objects:
            // view 7 made from "Crate" gives "7:+Crate", and a call "Open" on it gives "7:Open".
            auto it = r->objects.find(e.viewId);
            out.push_back(std::to_string(e.viewId) + ":+" + (it != r->objects.end() ? it->second.prefab : ""));
        } else {
            out.push_back(std::to_string(e.viewId) + ":" + std::string(r->storedName(e)));
        }
    }
    return out;
}

size_t RoomCore::storedCallCount(std::string_view room, int actor) const {
    Room* r = findRoom(room);
    return r ? r->storedUsage(actor).first : 0;
}

size_t RoomCore::storedCallBytes(std::string_view room, int actor) const {
    Room* r = findRoom(room);
    return r ? r->storedUsage(actor).second : 0;
}

}  // namespace bw
