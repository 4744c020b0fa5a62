/*
 * Applies each client's room request to the server's own copy of that room and passes the result
 * to the other members. Most handlers take the same path: roomOf finds the sender's room, a
 * permission test may end in refuse, the Room is changed, and broadcast announces the change.
 * Player entries outlive connections: a Peer points to its Room and holds an actor number, while
 * the Room holds the players, objects and stored events. Stored events are replayed by sendJoined,
 * so whatever removes an object, a player or a level must also clear what was stored for it.
 */
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/net/NetCatalogue.hpp"
#include "platform/net/RoomCore.hpp"
#include "platform/net/WireWriter.hpp"

// Room operations of the room core: creating, joining and leaving rooms, properties, the master role,
// networked objects, remote calls, stored calls and the state stream.

namespace bw {

namespace {
constexpr const char* kTeamKey = "TeamID";
constexpr const char* kLoadLevelKey = "LoadLevel";

// An empty table gives false, so a caller that grants an exception for one key never grants it for
// a write of nothing. A table with the allowed key plus another also fails, which refuses the
// whole write rather than part of it.
bool onlyKey(const PropertyTable& t, std::string_view key) {
    for (auto& [k, _] : t)
        if (k != key) return false;
    return !t.empty();
}
}  // namespace

std::string RoomCore::uniqueRoomName() {
    std::string name;
    // The counter moves on with each try, so a name that a client already chose is skipped: if
    // "room-7" is taken, the next try is "room-8". The number is not reused after a room is gone.
    do name = "room-" + std::to_string(nextRoomId_++);
    while (findRoom(name));
    return name;
}

uint8_t RoomCore::cappedMaxPlayers(uint8_t asked) const {
    // A cap of 0 leaves the request alone, and a request of 0 means no limit of its own. With a
    // cap of 16, asking for 0 or 20 gives 16 and asking for 8 gives 8; with no cap, 0 stays 0 and
    // JoinRoom then skips its test for a full room.
    uint8_t cap = settings_.maxPlayersPerRoom;
    return cap && (asked == 0 || asked > cap) ? cap : asked;
}

// True means the refusal has already been sent, so the caller must just return. Without a
// catalogue nothing is checked. The room flag picks which of the two rule sets applies.
bool RoomCore::catalogueRefuses(Peer& p, msg::Op op, const PropertyTable& props, bool room) {
    if (!settings_.catalogue) return false;
    std::string err = room ? settings_.catalogue->checkRoomProperties(props)
                           : settings_.catalogue->checkPlayerProperties(props);
    if (err.empty()) return false;
    refuse(p, op, NetErrorCode::InvalidOperation, err);
    return true;
}

// A null result has been logged but not answered to the client, so callers return without a refuse
// of their own. This covers requests that were still on their way when the peer lost its room.
RoomCore::Room* RoomCore::roomOf(Peer& p, const char* what) {
    if (!p.room) {
        log_.warning("{} from connection {} outside a room dropped", what, p.id);
        return nullptr;
    }
    return p.room;
}

msg::PlayerInfo RoomCore::playerInfo(const Room& room, const Player& pl, const Player* viewer) const {
    msg::PlayerInfo info;
    info.actor = pl.actor;
    info.nickname = pl.nickname;
    // The user id goes out if the room publishes ids, or if the viewer is that same player. A null
    // viewer, as used for the PlayerJoined broadcast, therefore reveals it only in rooms that
    // publish ids.
    if (room.options.PublishUserId || (viewer && viewer->actor == pl.actor)) info.userId = pl.userId;
    info.inactive = pl.inactive;
    info.props = pl.props;
    return info;
}

// Needs p.actor to be set and the player to be in the room already, because the snapshot is built
// from room.players and the viewer is looked up by actor. If the snapshot cannot be sent the
// stored events are held back too, as they would mean nothing without it.
void RoomCore::sendJoined(Peer& p, Room& room, bool created, bool rejoined) {
    Player* me = room.player(p.actor);
    msg::JoinedRoom j;
    j.created = created;
    j.rejoined = rejoined;
    j.name = room.name;
    j.actor = p.actor;
    j.master = room.master;
    j.options = room.options;
    j.expectedUsers = room.expectedUsers;
    j.level = room.level;
    for (auto& pl : room.players) j.players.push_back(playerInfo(room, pl, me));
    j.serverTime = serverTime();
    if (!send(p.id, j)) return;
    // Then everything stored, in the order it was sent; live traffic follows on the same ordered channel.
    for (auto& e : room.stored) host_.sendToPeer(p.id, room.storedEvent(e), NetChannel::Reliable);
}

void RoomCore::handle(Peer& p, msg::CreateRoom& m) {
    if (p.room) {
        refuse(p, msg::Op::CreateRoom, NetErrorCode::OperationNotAllowedInCurrentState, "CreateRoom while in a room");
        return;
    }
    if (settings_.maxRooms && rooms_.size() >= settings_.maxRooms) {
        refuse(p, msg::Op::CreateRoom, NetErrorCode::MaxCcuReached,
               fmt::format("room not created: the server holds its limit of {} rooms", settings_.maxRooms));
        return;
    }
    // The two checks are joined by ||, so a request that breaks both rule sets gets one refusal,
    // not two. All refusals come before the Room is built, which leaves nothing to undo.
    if (catalogueRefuses(p, msg::Op::CreateRoom, m.options.CustomRoomProperties, true) ||
        catalogueRefuses(p, msg::Op::CreateRoom, m.playerProps, false))
        return;
    std::string name = m.name.empty() ? uniqueRoomName() : m.name;
    if (findRoom(name)) {
        refuse(p, msg::Op::CreateRoom, NetErrorCode::GameIdAlreadyExists,
               "A game with the specified id already exist.");
        return;
    }
    auto room = std::make_unique<Room>();
    Room& r = *room;
    r.name = name;
    r.options = std::move(m.options);
    r.options.MaxPlayers = cappedMaxPlayers(r.options.MaxPlayers);
    // Null values only mean something in updates.
    PropertyTable props;
    // Merging into an empty table, instead of taking the client's table as it is, applies the
    // update rules to the initial values as well. The player's properties below go through the
    // same step.
    props.merge(r.options.CustomRoomProperties);
    r.options.CustomRoomProperties = std::move(props);
    r.expectedUsers = std::move(m.expectedUsers);
    Player pl;
    pl.actor = r.nextActor++;
    pl.nickname = m.nickname.empty() ? p.nickname : m.nickname;
    pl.userId = p.userId;
    pl.props.merge(m.playerProps);
    pl.peer = p.id;
    r.players.push_back(std::move(pl));
    r.master = r.players.front().actor;
    // The map owns the Room through a unique_ptr, so r and the p.room pointer set below stay valid
    // after this move and when other rooms are added. They last until the room is erased from
    // rooms_.
    rooms_.emplace(name, std::move(room));

    p.room = &r;
    p.actor = r.master;
    p.nickname = r.players.front().nickname;
    p.inLobby = false;
    log_.info("Room '{}' created by connection {}", name, p.id);
    markListDirty(r);
    sendJoined(p, r, true, false);
}

void RoomCore::handle(Peer& p, msg::JoinRoom& m) {
    Room* r = findRoom(m.name);
    if (p.room) {
        // Joining the room one is already in and joining a second room get different error codes.
        // If the named room does not exist, r is null and cannot equal p.room, so the second
        // answer is given.
        if (p.room == r) refuse(p, msg::Op::JoinRoom, NetErrorCode::JoinFailedPeerAlreadyJoined, "Peer already joined the specified game.");
        else refuse(p, msg::Op::JoinRoom, NetErrorCode::OperationNotAllowedInCurrentState, "JoinRoom while in a room");
        return;
    }
    if (!r) {
        refuse(p, msg::Op::JoinRoom, NetErrorCode::GameDoesNotExist, "Game does not exist");
        return;
    }
    if (catalogueRefuses(p, msg::Op::JoinRoom, m.playerProps, false)) return;
    // Players are matched by user id, not by connection, and inactive ones count too. The result
    // decides both branches below: a rejoin needs a match, while a plain join is refused if there
    // is one.
    Player* existing = nullptr;
    for (auto& pl : r->players)
        if (pl.userId == p.userId) existing = &pl;

    bool rejoined = false;
    if (m.rejoin) {
        if (!existing) {
            refuse(p, msg::Op::JoinRoom, NetErrorCode::JoinFailedWithRejoinerNotFound,
                   "Rejoin failed: no player of that user id in the game");
            return;
        }
        if (!existing->inactive) {
            // The room has not noticed the old connection is gone; the newer one wins.
            PeerId stale = existing->peer;
            log_.info("Actor {} of room '{}' rejoins while still connected as {}: the old connection is closed",
                      existing->actor, r->name, stale);
            auto it = peers_.find(stale);
            if (it != peers_.end()) {
                // The actor passes to the new connection, so the old peer is detached here instead
                // of going through leaveRoom, which would mark the player inactive or remove it.
                // Kicked has to be sent before closePeer, because RoomRelay drops messages to a
                // peer that is already closing.
                it->second.room = nullptr;
                send(stale, msg::Kicked{DisconnectCause::DisconnectByServerLogic});
                host_.closePeer(stale);
                peers_.erase(it);
            }
        }
        // A returning player keeps the actor number, nickname and properties the room held for it,
        // so view ids in its range still match. The open flag and the player limit are not tested
        // here, since its entry has been counted in players all along.
        existing->inactive = false;
        existing->peer = p.id;
        rejoined = true;
    } else {
        if (existing) {
            if (existing->inactive)
                refuse(p, msg::Op::JoinRoom, NetErrorCode::JoinFailedFoundInactiveJoiner,
                       "Found inactive UserId in the game: rejoin instead");
            else
                refuse(p, msg::Op::JoinRoom, NetErrorCode::JoinFailedFoundActiveJoiner,
                       "Found an active player with the same UserId in the game");
            return;
        }
        if (!r->options.IsOpen) {
            refuse(p, msg::Op::JoinRoom, NetErrorCode::GameClosed, "Game closed");
            return;
        }
        // Inactive players also take up places, because they remain in players. With MaxPlayers 4,
        // two players present and two expected users absent, a stranger sees 2 + 2 >= 4 and is
        // refused. One of the expected users does not count its own reservation, sees 2 + 1 and
        // gets in.
        if (r->options.MaxPlayers > 0) {
            // Places are held for expected users who are not in the room yet.
            size_t reserved = 0;
            for (auto& u : r->expectedUsers) {
                bool present = std::any_of(r->players.begin(), r->players.end(),
                                           [&](const Player& pl) { return pl.userId == u; });
                if (!present && u != p.userId) ++reserved;
            }
            if (r->players.size() + reserved >= r->options.MaxPlayers) {
                refuse(p, msg::Op::JoinRoom, NetErrorCode::GameFull, "Game full");
                return;
            }
        }
        Player pl;
        pl.actor = r->nextActor++;
        pl.nickname = m.nickname.empty() ? p.nickname : m.nickname;
        pl.userId = p.userId;
        pl.props.merge(m.playerProps);
        pl.peer = p.id;
        r->players.push_back(std::move(pl));
        // The pointer is taken from the element inside the room, since the local pl has been moved
        // from. From here on both branches share the same code through existing.
        existing = &r->players.back();
    }

    p.room = r;
    p.actor = existing->actor;
    p.nickname = existing->nickname;
    p.inLobby = false;
    bool masterChanged = false;
    // The room may have no working master, for instance after its last active player left and
    // electMaster set 0. Whoever arrives then takes the role. This must be settled before
    // sendJoined, which copies room.master into the snapshot.
    if (!r->player(r->master) || r->player(r->master)->inactive) {
        r->master = existing->actor;
        masterChanged = true;
    }
    log_.info("Connection {} {} room '{}' as actor {}", p.id, rejoined ? "rejoined" : "joined", r->name, p.actor);
    msg::PlayerJoined joined{playerInfo(*r, *existing, nullptr), rejoined};
    // The arriving player is left out of both broadcasts because sendJoined gives it the player
    // list and the master. The others hear of the player first and of its master role second, so
    // the role never names an actor they do not know.
    broadcast(*r, joined, p.actor);
    if (masterChanged) broadcast(*r, msg::MasterChanged{r->master}, p.actor);
    markListDirty(*r);
    sendJoined(p, *r, false, rejoined);
}

void RoomCore::handle(Peer& p, msg::LeaveRoom& m) {
    if (!roomOf(p, "LeaveRoom")) return;
    leaveRoom(p, m.becomeInactive, true);
}

// Needs p.room to be set. Room and actor are copied first because the peer's link is cleared
// before the room is updated. With becomeInactive the player keeps its entry, but only where
// PlayerTtl is not 0; otherwise it is removed for good.
void RoomCore::leaveRoom(Peer& p, bool becomeInactive, bool tellPeer) {
    Room& r = *p.room;
    int actor = p.actor;
    Player* pl = r.player(actor);
    p.room = nullptr;
    p.actor = 0;
    if (tellPeer) send(p.id, msg::LeftRoom{});
    if (!pl) return;
    bool inactive = becomeInactive && r.options.PlayerTtl != 0;
    if (inactive) {
        pl->inactive = true;
        pl->inactiveSince = serverTime();
        pl->peer = 0;
        log_.info("Actor {} of room '{}' is inactive", actor, r.name);
        broadcast(r, msg::PlayerLeft{actor, true});
    } else {
        log_.info("Actor {} left room '{}'", actor, r.name);
        // The pl pointer is invalid after this call, so the rest of the method works from the
        // copied actor number.
        removePlayer(r, actor);
    }
    // The election has to follow the change above, or the leaver would still count as active and
    // could be elected again. Members thus get PlayerLeft before MasterChanged.
    if (r.master == actor) electMaster(r);
    if (r.activeCount() == 0) r.emptySince = serverTime();
    markListDirty(r);
}

// Takes the first active entry. Players are appended with rising actor numbers and removal keeps
// their order, so this is the lowest active number: with 1 gone, 2 inactive and 3 and 4 active, 3
// is chosen. If nobody is active the master becomes 0, with no broadcast, until a player joins.
void RoomCore::electMaster(Room& r) {
    int next = 0;
    for (auto& pl : r.players)
        if (!pl.inactive) {
            next = pl.actor;
            break;
        }
    if (next == r.master) return;
    r.master = next;
    if (next) {
        log_.info("Room '{}': actor {} is the master client now", r.name, next);
        broadcast(r, msg::MasterChanged{next});
    }
}

void RoomCore::removePlayer(Room& r, int actor) {
    std::erase_if(r.players, [&](const Player& pl) { return pl.actor == actor; });
    // Told before its objects go, so that the others still see what the player left behind.
    broadcast(r, msg::PlayerLeft{actor, false});
    if (!r.options.CleanupCacheOnLeave) return;
    // The ids are collected first because removeObject erases from r.objects, which would break
    // the loop that walks it.
    std::vector<int> owned;
    for (auto& [id, obj] : r.objects)
        if (obj.owner == actor) owned.push_back(id);
    for (int id : owned) {
        removeObject(r, id);
        broadcast(r, msg::Destroyed{id});
    }
    // A nonzero nameSize limits this to calls. Room objects that this actor created as master have
    // no owner, yet their stored creation event names it as sender; dropping that too would hide
    // live objects from later joiners.
    dropStored(r, [&](const StoredEvent& e) { return e.sender == actor && e.nameSize; });
}

// Removes the object together with its stored creation event and the calls stored on its view. If
// those stayed, a later joiner would be told to create an object that is gone. The broadcast is
// left to the caller.
void RoomCore::removeObject(Room& r, int viewId) {
    r.objects.erase(viewId);
    dropStored(r, [&](const StoredEvent& e) { return e.viewId == viewId; });
}

// Appends the name and then the event bytes to one shared buffer and records where they start.
// With 100 bytes held, a 3-letter name and a 20-byte event give at = 100, and the next entry
// starts at 123. An empty name marks an object's creation, other names a call. The bytes must not
// point into r.storedBytes, which may move as it grows.
void RoomCore::store(Room& r, int viewId, std::string_view name, int sender, std::span<const uint8_t> bytes) {
    if (r.stored.capacity() == 0) {  // room for a level's worth of objects with a few calls each
        r.stored.reserve(256);
        r.storedBytes.reserve(8192);
    }
    auto at = static_cast<uint32_t>(r.storedBytes.size());
    r.storedBytes.insert(r.storedBytes.end(), name.begin(), name.end());
    r.storedBytes.insert(r.storedBytes.end(), bytes.begin(), bytes.end());
    r.stored.push_back({viewId, sender, at, static_cast<uint32_t>(name.size()), static_cast<uint32_t>(bytes.size())});
}

// Works in one pass without allocating. With entries of 10, 20 and 30 bytes and the second
// dropped, the third moves from offset 30 to 10 and 40 bytes remain. That move overlaps itself,
// hence memmove. The predicate runs before its entry is moved, so it can still read the name at
// e.at; nothing written so far reaches beyond that offset. Entries must lie in the buffer in list
// order.
template <class Pred>
void RoomCore::dropStored(Room& r, Pred drop) {
    // What is kept moves down over what is dropped, in order: events and their bytes alike.
    size_t keptEvents = 0;
    uint32_t keptBytes = 0;
    for (size_t i = 0; i < r.stored.size(); ++i) {
        StoredEvent e = r.stored[i];
        if (drop(std::as_const(e))) continue;
        uint32_t length = e.nameSize + e.size;
        if (e.at != keptBytes)
            std::memmove(r.storedBytes.data() + keptBytes, r.storedBytes.data() + e.at, length);
        e.at = keptBytes;
        keptBytes += length;
        r.stored[keptEvents++] = e;
    }
    r.stored.resize(keptEvents);
    r.storedBytes.resize(keptBytes);
}

// ---- properties and the room's flags ----

void RoomCore::handle(Peer& p, msg::SetRoomProps& m) {
    Room* r = roomOf(p, "SetRoomProps");
    if (!r || m.props.empty() || catalogueRefuses(p, msg::Op::SetRoomProps, m.props, true)) return;
    // Members other than the master may write the LoadLevel property, provided it is the sole key
    // in the request. Adding a second key gets the whole write refused.
    if (p.actor != r->master && !onlyKey(m.props, kLoadLevelKey)) {
        refuse(p, msg::Op::SetRoomProps, NetErrorCode::InvalidOperation,
               fmt::format("room properties {} of room '{}' not written: only the master client writes them",
                           m.props.describe(), r->name));
        return;
    }
    // The merge must come before the broadcast, which moves m.props away. Members receive the
    // change as it was sent, not the merged table, and the writer is among them because no actor
    // is excluded.
    r->options.CustomRoomProperties.merge(m.props);
    // The lobby list is marked for an update only if a changed key is among those the room shows
    // there, so other property writes do not disturb it.
    for (auto& [k, _] : m.props)
        if (std::find(r->options.CustomRoomPropertiesForLobby.begin(), r->options.CustomRoomPropertiesForLobby.end(),
                      k) != r->options.CustomRoomPropertiesForLobby.end())
            markListDirty(*r);
    broadcast(*r, msg::RoomPropsChanged{p.actor, std::move(m.props)});
}

void RoomCore::handle(Peer& p, msg::SetPlayerProps& m) {
    Room* r = roomOf(p, "SetPlayerProps");
    if (!r || m.props.empty() || catalogueRefuses(p, msg::Op::SetPlayerProps, m.props, false)) return;
    Player* target = r->player(m.actor);
    if (!target) {
        refuse(p, msg::Op::SetPlayerProps, NetErrorCode::InvalidOperation,
               fmt::format("player properties for actor {}, who is not in room '{}'", m.actor, r->name));
        return;
    }
    // If actor 1 is master, it may set TeamID on actor 4, but TeamID together with another key is
    // refused in full. Any player may write whatever the catalogue lets through on itself.
    if (m.actor != p.actor && !(p.actor == r->master && onlyKey(m.props, kTeamKey))) {
        refuse(p, msg::Op::SetPlayerProps, NetErrorCode::InvalidOperation,
               fmt::format("player properties {} of actor {} not written: a player writes only its own{}",
                           m.props.describe(), m.actor,
                           p.actor == r->master ? " (and the master client only \"TeamID\" of others)" : ""));
        return;
    }
    target->props.merge(m.props);
    broadcast(*r, msg::PlayerPropsChanged{m.actor, p.actor, std::move(m.props)});
}

void RoomCore::handle(Peer& p, msg::SetRoomOptions& m) {
    Room* r = roomOf(p, "SetRoomOptions");
    if (!r) return;
    auto& f = m.flags;
    auto& o = r->options;
    if (f.mask & msg::RoomFlag::Open) o.IsOpen = f.isOpen;
    if (f.mask & msg::RoomFlag::Visible) o.IsVisible = f.isVisible;
    if (f.mask & msg::RoomFlag::MaxPlayers) o.MaxPlayers = cappedMaxPlayers(f.maxPlayers);
    if (f.mask & msg::RoomFlag::PlayerTtl) o.PlayerTtl = f.playerTtl;
    if (f.mask & msg::RoomFlag::EmptyRoomTtl) o.EmptyRoomTtl = f.emptyRoomTtl;
    // Members get the full set of flags as they now stand, not just those in the mask. With a
    // server cap of 16, a request for 40 players is thus reported back as 16.
    msg::RoomFlags now{msg::RoomFlag::All, o.IsOpen, o.IsVisible, o.MaxPlayers, o.PlayerTtl, o.EmptyRoomTtl};
    markListDirty(*r);
    broadcast(*r, msg::RoomOptionsChanged{now});
}

void RoomCore::handle(Peer& p, msg::SetMaster& m) {
    Room* r = roomOf(p, "SetMaster");
    if (!r) return;
    Player* target = r->player(m.actor);
    // An inactive player cannot take the role, since no connection is there to act on it. Handing
    // it to oneself passes this test and ends quietly just below, with no broadcast.
    if (p.actor != r->master || !target || target->inactive) {
        refuse(p, msg::Op::SetMaster, NetErrorCode::InvalidOperation,
               fmt::format("master role not handed to actor {}: {}", m.actor,
                           p.actor != r->master ? "only the master client hands it over" : "no such active player"));
        return;
    }
    if (r->master == m.actor) return;
    r->master = m.actor;
    broadcast(*r, msg::MasterChanged{m.actor});
}

// ---- networked objects, calls and the stream ----

int RoomCore::viewOwner(const Room& r, int viewId, bool& known) const {
    // An owner of 0 means that no actor owns the view and the master controls it. The known flag
    // is needed because 0 is also returned for ids that do not exist. Room objects count as known
    // only while they are in r.objects.
    auto it = r.objects.find(viewId);
    if (it != r.objects.end()) {
        known = true;
        return it->second.owner;
    }
    // Scene objects are authored into every copy of the level; the room only knows their id range.
    known = viewId > 0 && viewId < kFirstRoomObjectViewId;
    return 0;
}

void RoomCore::handle(Peer& p, msg::Instantiate& m) {
    Room* r = roomOf(p, "Instantiate");
    if (!r) return;
    // Each actor creates views in its own block, from actor * kViewIdsPerActor + 1 up to the next
    // multiple, so clients can choose ids without asking and never collide. Room objects use the
    // block below actor 1, above the part kept for scene objects.
    bool allowed;
    if (m.roomObject)
        allowed = p.actor == r->master && m.viewId >= kFirstRoomObjectViewId && m.viewId < kViewIdsPerActor;
    else
        allowed = m.viewId / kViewIdsPerActor == p.actor && m.viewId % kViewIdsPerActor != 0;
    if (!allowed || r->objects.count(m.viewId)) {
        refuse(p, msg::Op::Instantiate, NetErrorCode::InvalidOperation,
               fmt::format("object '{}' with view {} not created: {}", m.prefab, m.viewId,
                           r->objects.count(m.viewId) ? "the view id is in use"
                           : m.roomObject             ? "room objects are created by the master client in their range"
                                                      : "the view id is not in the sender's range"));
        return;
    }
    Object obj{m.viewId, m.prefab, m.roomObject ? 0 : p.actor, p.actor};
    r->objects[m.viewId] = obj;
    msg::Instantiated ev{m.viewId, m.prefab, m.position, m.rotation, obj.owner, p.actor, m.sentTime};
    // The event is encoded once and the same bytes are broadcast and stored, so later joiners
    // receive exactly what present members did. If encoding fails the object is taken out again,
    // leaving no view the members never heard of.
    std::string error;
    if (!encodeMessage(msg::ServerMessage(ev), sendOut_, error)) {
        log_.error("Object {} not relayed: {}", m.viewId, error);
        r->objects.erase(m.viewId);
        return;
    }
    broadcastBytes(*r, sendOut_, p.actor);
    store(*r, m.viewId, {}, p.actor, sendOut_);
}

void RoomCore::handle(Peer& p, msg::Destroy& m) {
    Room* r = roomOf(p, "Destroy");
    if (!r) return;
    auto it = r->objects.find(m.viewId);
    // Room objects have owner 0, which matches no actor, so only the master can destroy them.
    // Scene objects are not in r.objects and get the "no such object" answer.
    if (it == r->objects.end() || (it->second.owner != p.actor && p.actor != r->master)) {
        refuse(p, msg::Op::Destroy, NetErrorCode::InvalidOperation,
               fmt::format("view {} not destroyed: {}", m.viewId,
                           it == r->objects.end() ? "no such object" : "only its owner or the master client may"));
        return;
    }
    removeObject(*r, m.viewId);
    broadcast(*r, msg::Destroyed{m.viewId}, p.actor);
}

// Without a catalogue any call passes. With one, the name and argument types must match a known
// call, and then checkSender judges the sender against the view's owner and the master. An empty
// reason means allowed.
bool RoomCore::callAllowed(Peer& p, Room& r, const msg::Call& m) {
    const NetCatalogue* cat = settings_.catalogue;
    if (!cat) return true;
    std::string why;
    if (const NetCallSpec* spec = cat->findCall(m.name, m.args)) {
        bool known = false;
        const Player* pl = r.player(p.actor);
        NetCallSender from{p.actor, pl ? std::string_view(pl->nickname) : std::string_view(),
                           viewOwner(r, m.viewId, known), r.master};
        why = NetCatalogue::checkSender(*spec, m.args, from);
    } else {
        why = fmt::format("\"{}\" with ({}) is not a call of the game", m.name, wireTypeList(wireTypesOf(m.args)));
    }
    if (why.empty()) return true;
    // A hostile member may repeat the call every frame: each kind of refusal is logged and answered once.
    if (r.refusedCalls.insert({p.actor, why}).second)
        refuse(p, msg::Op::Other, NetErrorCode::InvalidOperation,
               fmt::format("call on view {} dropped: {} (the same again is dropped quietly)",
                           m.viewId, why));
    return false;
}

bool RoomCore::storeAllowed(Peer& p, Room& r, int viewId, const std::string& name, size_t bytes) {
    // The room's totals are tested first, then the sender's share. Limits are inclusive: with a
    // maximum of 100 calls, the 100th is stored and the 101st is refused.
    auto [calls, total] = r.storedUsage(0);
    auto [mine, mineBytes] = r.storedUsage(p.actor);
    const RoomCoreSettings& s = settings_;
    std::string why;
    if (calls + 1 > s.maxStoredCalls || total + bytes > s.maxStoredBytes)
        why = fmt::format("room '{}' stores {} calls of {} bytes, the most it keeps is {} calls of {} bytes", r.name,
                          calls, total, s.maxStoredCalls, s.maxStoredBytes);
    else if (mine + 1 > s.maxStoredCallsPerMember || mineBytes + bytes > s.maxStoredBytesPerMember)
        why = fmt::format("actor {} has {} stored calls of {} bytes, the most a member keeps is {} calls of {} bytes",
                          p.actor, mine, mineBytes, s.maxStoredCallsPerMember, s.maxStoredBytesPerMember);
    if (why.empty()) return true;
    refuse(p, msg::Op::Other, NetErrorCode::InvalidOperation,
           fmt::format("stored call \"{}\" ({} bytes) on view {} refused: {}", name, bytes, viewId, why));
    return false;
}

void RoomCore::handle(Peer& p, msg::Call& m, std::span<const uint8_t> callBytes) {
    Room* r = roomOf(p, "Call");
    if (!r) return;
    bool known = false;
    viewOwner(*r, m.viewId, known);
    if (!known) {
        log_.warning("Call \"{}\" from actor {} for unknown view {} dropped", m.name, p.actor, m.viewId);
        return;
    }
    if (!callAllowed(p, *r, m)) return;
    std::vector<uint8_t>& bytes = callOut_;
    // The outgoing event is built from the received bytes and the sender's actor number as the
    // server knows it, so the arguments need no second encoding. callOut_ is a reused buffer and
    // holds the event only until the next call.
    if (!callEventBytes(callBytes, p.actor, bytes)) {
        log_.error("Call not relayed: its bytes are not a Call");
        return;
    }
    bool kept = m.target == RpcTarget::AllStored;
    // Tested before the broadcast, so a call that cannot be stored is not relayed either.
    // Otherwise present members would have run a call that later joiners never see.
    if (kept && !storeAllowed(p, *r, m.viewId, m.name, bytes.size())) return;
    // The sender of a call to all has run it already.
    broadcastBytes(*r, bytes, p.actor);
    if (kept) store(*r, m.viewId, m.name, p.actor, bytes);
}

void RoomCore::handle(Peer& p, msg::RemoveStoredCalls& m) {
    Room* r = roomOf(p, "RemoveStoredCalls");
    if (!r) return;
    if (const NetCatalogue* cat = settings_.catalogue) {
        // Whoever may send the call on that object may clear what it stored there, and nobody else.
        bool known = false;
        NetCallSender from{p.actor, {}, viewOwner(*r, m.viewId, known), r->master};
        bool allowed = false;
        // One name may have several specs with different arguments, and a single one that admits
        // the sender is enough. No arguments are at hand here, so checkSender gets an empty list,
        // and specs open to any sender skip it.
        for (auto& spec : cat->calls())
            if (spec.name == m.name &&
                (spec.sender == NetSender::Any || NetCatalogue::checkSender(spec, {}, from).empty()))
                allowed = true;
        if (!allowed) {
            refuse(p, msg::Op::Other, NetErrorCode::InvalidOperation,
                   fmt::format("stored calls \"{}\" of view {} not removed: actor {} may not send them", m.name,
                               m.viewId, p.actor));
            return;
        }
    }
    // Matches by view and name, not by sender, so calls that other actors stored under that name
    // go as well.
    dropStored(*r, [&](const StoredEvent& e) { return e.viewId == m.viewId && r->storedName(e) == m.name; });
}

void RoomCore::handle(Peer& p, msg::RemoveAllStoredCalls&) {
    Room* r = roomOf(p, "RemoveAllStoredCalls");
    if (!r) return;
    if (settings_.catalogue && p.actor != r->master) {
        refuse(p, msg::Op::Other, NetErrorCode::InvalidOperation,
               fmt::format("stored calls of room '{}' not removed: only the master client removes them all", r->name));
        return;
    }
    // Creation events have an empty name and stay, so that later joiners still receive the
    // objects.
    dropStored(*r, [](const StoredEvent& e) { return e.nameSize != 0; });
}

// Short path for a stream message in which the sender controls each view: the bytes are passed on
// without unpacking the states. A false result means nothing was sent or changed, so the message
// can still go through the Stream handler, which sorts out single chunks.
bool RoomCore::relayStreamWhole(Peer& p, std::span<const uint8_t> bytes) {
    if (!p.welcomed || !p.room) return false;
    std::string error;
    if (!peekStream(bytes, streamView_, error)) return false;
    Room& r = *p.room;
    for (auto& chunk : streamView_.chunks) {
        bool known = false;
        int owner = viewOwner(r, chunk.viewId, known);
        // The controller is the owner, or the master where the owner is 0. With master 2, actor 2
        // may stream room and scene objects along with its own. A single chunk of another actor's
        // rules out the short path.
        if (!known || (owner ? owner : r.master) != p.actor) return false;
    }
    if (streamView_.chunks.empty()) return true;
    streamEventBytes(bytes, p.actor, streamOut_);
    if (streamOut_.size() > kMaxMessageBytes) return false;
    broadcastBytes(r, streamOut_, p.actor, NetChannel::Stream);
    return true;
}

void RoomCore::handle(Peer& p, msg::Stream& m) {
    Room* r = roomOf(p, "Stream");
    if (!r) return;
    msg::StreamEvent ev{p.actor, m.seq, m.sentTime, {}};
    for (auto& chunk : m.chunks) {
        bool known = false;
        int owner = viewOwner(*r, chunk.viewId, known);
        int controller = owner ? owner : r->master;
        if (!known || controller != p.actor) {
            // The set remembers each pair of actor and view, so a client that keeps streaming a
            // view it does not control is logged once. Its other chunks still go out.
            if (r->refusedStreams.insert({p.actor, chunk.viewId}).second)
                log_.warning("State of view {} from actor {} refused: {}", chunk.viewId, p.actor,
                             known ? "only its owner streams it" : "no such object");
            continue;
        }
        ev.chunks.push_back(std::move(chunk));
    }
    if (!ev.chunks.empty()) broadcast(*r, ev, p.actor, NetChannel::Stream);
}

void RoomCore::handle(Peer& p, msg::LoadLevel& m) {
    Room* r = roomOf(p, "LoadLevel");
    if (!r) return;
    if (p.actor != r->master) {
        refuse(p, msg::Op::LoadLevel, NetErrorCode::InvalidOperation,
               fmt::format("level '{}' not loaded for room '{}': only the master client loads levels", m.scene, r->name));
        return;
    }
    // A level load replaces every object on every peer: what the old level stored means nothing in the new one.
    if (!r->objects.empty() || !r->stored.empty())
        log_.info("Room '{}' loads '{}': {} objects and {} stored events of the old level dropped", r->name, m.scene,
                  r->objects.size(), r->stored.size());
    r->objects.clear();
    dropStored(*r, [](const StoredEvent&) { return true; });
    // The level is kept in the room because sendJoined hands it to later joiners. The master is
    // left out of the broadcast, having asked for the load itself.
    r->level = m.scene;
    broadcast(*r, msg::LevelChanged{m.scene}, p.actor);
}

}  // namespace bw
