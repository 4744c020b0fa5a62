#include "OnlineMatch.hpp"

#include <random>

#include <fmt/format.h>

#include "combat/CameraFollow.hpp"
#include "combat/CharacterControl.hpp"
#include "core/NetMessages.hpp"
#include "driver/Arena.hpp"
#include "match/GameManager.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/EnetTransport.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetPlayer.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {

constexpr int32_t kDeathmatch = 1;

RoomOptions deathmatchRoom() {
    RoomOptions o;
    o.MaxPlayers = 4;
    o.PlayerTtl = 60000;
    o.CustomRoomProperties.set(RoomProps::mode, WireValue(kDeathmatch));
    return o;
}

}  // namespace

OnlineMatch::OnlineMatch(App& app, std::string server, std::string room, std::string nickname)
    : app_(app), server_(std::move(server)), room_(std::move(room)), nickname_(std::move(nickname)),
      join_(room_, deathmatchRoom()) {}

bool OnlineMatch::start() {
    AppScope scope(app_);
    std::string host, error;
    uint16_t port = 0;
    if (!parseHostPort(server_, host, port, error)) {
        Log::Error("--connect {}: {}", server_, error);
        return false;
    }
    // The match manager that runs a networked match, in place of the scene's offline one.
    if (!driver::useMatchManager(app_, "MatchManager")) {
        Log::Error("Online match: the match manager prefab \"MatchManager\" could not be made");
        return false;
    }
    NetClient& c = NetClient::of(app_);
    if (nickname_.empty()) nickname_ = SaveSystem::sv().name.empty() ? "Player" : SaveSystem::sv().name;
    useRoomServer(c, server_);
    NetMessages::install(c);
    c.setNickName(nickname_);
    // The same id on every connection of this run, so a rejoin finds the player's place.
    std::random_device rd;
    c.AuthUserId = fmt::format("desktop-{:08x}{:08x}", rd(), rd());
    if (!join_.start(c)) {
        Log::Error("Online match: could not start connecting to {}", server_);
        return false;
    }
    Log::Info("Connecting to {} for room '{}'", server_, room_);
    return true;
}

void OnlineMatch::enter() {
    NetClient& c = NetClient::of(app_);
    // The master gives newcomers their teams; the room's maker takes the first one itself.
    if (c.IsMasterClient())
        if (NetPlayer* me = c.LocalPlayer()) {
            PropertyTable t;
            t.set(PlayerProps::TeamID, WireValue(kDeathmatch));
            me->SetCustomProperties(t);
        }
    Log::Info("In room '{}' on {}", room_, server_);
}

bool OnlineMatch::waiting() const { return !NetClient::of(app_).InRoom(); }

void OnlineMatch::update() {
    AppScope scope(app_);
    NetClient& c = NetClient::of(app_);
    if (join_.step(c, driver::RoomJoin::Way::CreateOrJoin)) enter();
    // The camera stays on the local soldier, which a rejoin brings back as a new object.
    GameManager* gm = GameManager::inst();
    CameraFollow* follow = CameraFollow::inst();
    if (!gm || !follow || !gm->matchStarted || !gm->myCharacterControl) return;
    GameObject& mine = gm->myCharacterControl->gameObject();
    if (follow->player.get() != &mine) {
        follow->player = &mine;
        follow->SetPosition();
    }
}

}  // namespace bw
