/*
 * Turns the client's requests into queued messages and applies the room service's answers to the
 * local picture of the room. A request checks the state, and some check the properties; true from
 * a queued one means it was sent on its way, not that the room granted it. The on() handlers later
 * update room_, its players and state_, then tell the callbacks through emit(). outsideLocal_
 * holds the local player's name and properties between rooms: creating or joining sends them, and
 * clearRoom() copies them back.
 */
#include <algorithm>

#include "platform/engine/App.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetCatalogue.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetView.hpp"

// The lobby, rooms, players, properties and level loading of the network client.

namespace bw {

// Creating, joining and rejoining pass through here. Each then sets Joining, which this test
// refuses, so a second request has to wait until the state changes again.
bool NetClient::canUseRoomOps(const char* what) const {
    if (state_ == ClientState::ConnectedToMasterServer || state_ == ClientState::JoinedLobby) return true;
    Log::Warning("{} ignored: the client is {}", what, toString(state_));
    return false;
}

bool NetClient::JoinLobby() {
    // Already in the lobby or on the way there: refused quietly, while a wrong state is logged
    // below.
    if (inLobby_ || state_ == ClientState::JoiningLobby) return false;
    if (state_ != ClientState::ConnectedToMasterServer) {
        Log::Warning("JoinLobby ignored: the client is {}", toString(state_));
        return false;
    }
    queue(msg::JoinLobby{});
    state_ = ClientState::JoiningLobby;
    return true;
}

bool NetClient::LeaveLobby() {
    if (!inLobby_) return false;
    // Only the request is queued; this method changes neither inLobby_ nor state_.
    queue(msg::LeaveLobby{});
    return true;
}

bool NetClient::CreateRoom(std::string_view name, const RoomOptions& options,
                           const std::vector<std::string>& expectedUsers) {
    if (!canUseRoomOps("CreateRoom")) return false;
    // Both tables are checked before anything is queued, so a refusal leaves state_ untouched. The
    // player's table is checked only when the room's passes, and without a catalogue neither is.
    if (catalogue_) {
        std::string err = catalogue_->checkRoomProperties(options.CustomRoomProperties);
        if (err.empty()) err = catalogue_->checkPlayerProperties(outsideLocal_->props_);
        if (!err.empty()) {
            Log::Error("CreateRoom refused: {}", err);
            return false;
        }
    }
    queue(msg::CreateRoom{std::string(name), options, expectedUsers, outsideLocal_->props_, outsideLocal_->nickname_});
    state_ = ClientState::Joining;
    // Noted at the request already; on(JoinedRoom) replaces it with the name in the answer. The
    // two join methods leave it to that handler.
    lastRoom_ = std::string(name);
    return true;
}

bool NetClient::JoinRoom(std::string_view name) {
    if (!canUseRoomOps("JoinRoom")) return false;
    // The false marks a plain join; RejoinRoom() sends the same message with true.
    queue(msg::JoinRoom{std::string(name), false, outsideLocal_->props_, outsideLocal_->nickname_});
    state_ = ClientState::Joining;
    return true;
}

bool NetClient::RejoinRoom(std::string_view name) {
    if (!canUseRoomOps("RejoinRoom")) return false;
    queue(msg::JoinRoom{std::string(name), true, outsideLocal_->props_, outsideLocal_->nickname_});
    state_ = ClientState::Joining;
    return true;
}

bool NetClient::LeaveRoom(bool becomeInactive) {
    if (!room_ || state_ != ClientState::Joined) {
        Log::Warning("LeaveRoom ignored: the client is {}", toString(state_));
        return false;
    }
    // room_ and its players stay until on(LeftRoom) clears them, so they can still be read while
    // the state is Leaving.
    queue(msg::LeaveRoom{becomeInactive});
    state_ = ClientState::Leaving;
    return true;
}

bool NetClient::SetMasterClient(const NetPlayer& p) {
    if (!InRoom()) return false;
    queue(msg::SetMaster{p.ActorNumber()});
    return true;
}

bool NetClient::setRoomProperties(const PropertyTable& update) {
    if (!InRoom()) {
        Log::Warning("Room properties {} not set: not in a room", update.describe());
        return false;
    }
    if (catalogue_) {
        std::string err = catalogue_->checkRoomProperties(update);
        if (!err.empty()) {
            Log::Error("Room properties not set: {}", err);
            return false;
        }
    }
    // Nothing is merged here: CustomProperties() shows the old values until on(RoomPropsChanged)
    // arrives.
    queue(msg::SetRoomProps{update});
    return true;
}

bool NetClient::setPlayerProperties(NetPlayer& p, const PropertyTable& update) {
    if (catalogue_) {
        std::string err = catalogue_->checkPlayerProperties(update);
        if (!err.empty()) {
            Log::Error("Player properties not set: {}", err);
            return false;
        }
    }
    if (InRoom()) {
        queue(msg::SetPlayerProps{p.ActorNumber(), update});
        return true;
    }
    // Compared by address: outside a room only the client's own outsideLocal_ can change. It is
    // merged on the spot, without a message or a callback.
    if (&p == outsideLocal_.get()) {
        p.props_.merge(update);
        return true;
    }
    Log::Warning("Player properties {} not set: not in a room", update.describe());
    return false;
}

void NetClient::setRoomFlags(const msg::RoomFlags& flags) {
    if (InRoom()) queue(msg::SetRoomOptions{flags});
}

// The master client also tells the room which level to load; any other client loads it only for
// itself. The local load does not wait for the room.
void NetClient::LoadLevel(std::string_view sceneName) {
    if (IsMasterClient()) queue(msg::LoadLevel{std::string(sceneName)});
    app_.scenes().LoadScene(sceneName);
}

void NetClient::LoadLevel(int buildIndex) {
    // The message carries a scene name, so the index is looked up first. An unknown index is never
    // sent to the room.
    auto& scenes = app_.scenes().buildScenes();
    auto it = scenes.find(buildIndex);
    if (it == scenes.end()) {
        app_.scenes().LoadScene(buildIndex);  // logs that it is not in the build
        return;
    }
    LoadLevel(std::string_view(it->second));
}

void NetClient::requestLevel(const std::string& scene) {
    app_.scenes().LoadScene(scene);
    // A request that leaves no load pending does not touch the flag.
    if (app_.scenes().loadPending()) holdForLevel_ = true;
}

void NetClient::clearRoom(bool announce) {
    cleanUpInstantiated();
    // The order matters: the player is found by localActor_ and copied out before room_.reset()
    // destroys it and localActor_ becomes -1. Otherwise changes made in the room would be missing
    // from the next join.
    if (NetPlayer* me = room_ ? room_->GetPlayer(localActor_) : nullptr) {
        outsideLocal_->props_ = me->props_;
        outsideLocal_->nickname_ = me->nickname_;
    }
    room_.reset();
    localActor_ = -1;
    lastStreamSeq_.clear();
    if (announce) emit([](NetCallbacks& t) { t.OnLeftRoom(); });
}

void NetClient::on(msg::JoinedRoom& m) {
    // A room still held is dropped without OnLeftRoom().
    if (room_) clearRoom(false);
    room_ = std::make_unique<NetRoom>(*this, m.name);
    room_->options_ = std::move(m.options);
    room_->expectedUsers_ = std::move(m.expectedUsers);
    room_->master_ = m.master;
    for (auto& info : m.players) {
        auto p = std::make_unique<NetPlayer>(*this, info.actor, info.actor == m.actor);
        p->nickname_ = info.nickname;
        // The local player's id comes from the client itself, as the room may not publish ids.
        p->userId_ = info.actor == m.actor ? userId_ : info.userId;
        p->inactive_ = info.inactive;
        p->props_ = std::move(info.props);
        room_->slot(info.actor) = std::move(p);
    }
    localActor_ = m.actor;
    inLobby_ = false;
    // Set before the callbacks, so that they find the client joined. One of them may also drop the
    // room again, which is why room_ is tested once more before the level is loaded.
    state_ = ClientState::Joined;
    lastRoom_ = m.name;
    lastStreamSeq_.clear();
    nextPlayerView_ = 1;
    Log::Info("Joined room '{}' as actor {}", m.name, m.actor);
    if (m.created) emit([](NetCallbacks& t) { t.OnCreatedRoom(); });
    emit([](NetCallbacks& t) { t.OnJoinedRoom(); });
    if (AutomaticallySyncScene && room_ && !m.level.empty() && m.level != app_.scenes().activeSceneName())
        requestLevel(m.level);
}

void NetClient::on(msg::LeftRoom&) {
    if (!room_) return;
    clearRoom(false);
    // Set before OnLeftRoom(), so a callback can already join another room. The state is then no
    // longer ConnectedToMasterServer, and OnConnectedToMaster() is skipped.
    state_ = ClientState::ConnectedToMasterServer;
    emit([](NetCallbacks& t) { t.OnLeftRoom(); });
    // Out of the room the client is back with the lobby service, as after connecting.
    if (state_ == ClientState::ConnectedToMasterServer) emit([](NetCallbacks& t) { t.OnConnectedToMaster(); });
}

void NetClient::on(msg::PlayerJoined& m) {
    if (!room_) return;
    auto& slot = room_->slot(m.player.actor);
    // A player who was inactive keeps the same NetPlayer object, so pointers to it stay valid when
    // they return.
    if (!slot) slot = std::make_unique<NetPlayer>(*this, m.player.actor, false);
    slot->nickname_ = m.player.nickname;
    slot->userId_ = m.player.userId;
    slot->inactive_ = false;
    slot->props_ = std::move(m.player.props);
    NetPlayer& p = *slot;
    emit([&](NetCallbacks& t) { t.OnPlayerEnteredRoom(p); });
}

void NetClient::on(msg::PlayerLeft& m) {
    if (!room_) return;
    auto& players = room_->players_;
    auto it = std::find_if(players.begin(), players.end(), [&](const auto& e) { return e.first == m.actor; });
    if (it == players.end()) return;
    if (m.inactive) {
        // The player keeps their place in the list and still counts in PlayerCount().
        it->second->inactive_ = true;
        NetPlayer& p = *it->second;
        emit([&](NetCallbacks& t) { t.OnPlayerLeftRoom(p); });
        return;
    }
    // Out of the room's list before the callback, and alive until it returns.
    std::unique_ptr<NetPlayer> gone = std::move(it->second);
    players.erase(it);
    // Cleared so that a callback can tell a final departure from a player who only went inactive.
    gone->inactive_ = false;
    emit([&](NetCallbacks& t) { t.OnPlayerLeftRoom(*gone); });
}

void NetClient::on(msg::MasterChanged& m) {
    if (!room_) return;
    room_->master_ = m.actor;
    // The new number is kept even when no player has it; only the callback is left out.
    if (NetPlayer* p = room_->GetPlayer(m.actor)) emit([&](NetCallbacks& t) { t.OnMasterClientSwitched(*p); });
}

void NetClient::on(msg::RoomPropsChanged& m) {
    if (!room_) return;
    // Merged first, so a callback reading the room sees the new values, while its argument holds
    // just the changes.
    room_->options_.CustomRoomProperties.merge(m.changed);
    emit([&](NetCallbacks& t) { t.OnRoomPropertiesUpdate(m.changed); });
}

void NetClient::on(msg::PlayerPropsChanged& m) {
    if (!room_) return;
    NetPlayer* p = room_->GetPlayer(m.actor);
    if (!p) return;
    p->props_.merge(m.changed);
    emit([&](NetCallbacks& t) { t.OnPlayerPropertiesUpdate(*p, m.changed); });
}

void NetClient::on(msg::RoomOptionsChanged& m) {
    if (!room_) return;
    auto& o = room_->options_;
    // These replace whatever the NetRoom setters wrote locally ahead of the room's answer.
    o.IsOpen = m.flags.isOpen;
    o.IsVisible = m.flags.isVisible;
    o.MaxPlayers = m.flags.maxPlayers;
    o.PlayerTtl = m.flags.playerTtl;
    o.EmptyRoomTtl = m.flags.emptyRoomTtl;
}

void NetClient::on(msg::NicknameChanged& m) {
    if (NetPlayer* p = player(m.actor)) p->nickname_ = m.nickname;
}

void NetClient::on(msg::LevelChanged& m) {
    // Goes through requestLevel() and not LoadLevel(), which on the master client would send the
    // level to the room again.
    if (room_ && AutomaticallySyncScene) requestLevel(m.scene);
}

}  // namespace bw
