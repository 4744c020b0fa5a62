/*
 * Takes the client from whatever state it is in to an offline room, then loads the arena. begin
 * makes a lasting object, and its coroutine works through the steps in a fixed order: finish
 * disconnecting, switch to offline mode, set the player's team, create the room, load the scene.
 * The object destroys itself at the end, or earlier if the room cannot be made.
 */
#include "lobby/SinglePlay.hpp"

#include "audio/AudioSystem.hpp"
#include "core/GameEnums.hpp"
#include "core/NetMessages.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetPlayer.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {

constexpr std::string_view kRoomName = "Offline room";
constexpr int32_t kKeepTimeMs = 70000;
constexpr int32_t kSurvivalMap = 1;

}  // namespace

SinglePlay* SinglePlay::begin(App& app, std::string scene) {
    AppScope scope(app);
    GameObject* g = GameObject::Create("SinglePlay");
    DontDestroyOnLoad(g);
    auto* s = g->AddComponent<SinglePlay>();
    // Replaces the default after the component exists; run reads it only once the room is there.
    s->scene = std::move(scene);
    return s;
}

RoomOptions SinglePlay::offlineRoomOptions(App& app) {
    RoomOptions o;
    o.MaxPlayers = 1;
    o.IsVisible = false;
    o.IsOpen = false;
    o.PlayerTtl = kKeepTimeMs;
    o.EmptyRoomTtl = kKeepTimeMs;
    o.CleanupCacheOnLeave = false;
    PropertyTable& p = o.CustomRoomProperties;
    p.set(RoomProps::mode, WireValue(static_cast<int32_t>(GameMode::Offline)));
    p.set(RoomProps::map, WireValue(kSurvivalMap));
    p.set(RoomProps::RoomRank, WireValue(static_cast<float>(SaveSystem::sv().rank)));
    p.set(RoomProps::ROOM_RANDOM_SEED, WireValue(static_cast<int32_t>(app.random().Range(0, 2147483647))));
    p.set(RoomProps::BGM, WireValue(static_cast<int32_t>(AudioSystem::AudioClipIndex())));
    return o;
}

void SinglePlay::Start() { StartCoroutine(run()); }

Routine SinglePlay::run() {
    NetClient& client = NetClient::of(app());
    // Leaving the last match disconnects; the offline layer can only start once that is through.
    co_await WaitWhile{[&client] { return client.NetworkClientState() == ClientState::Disconnecting; }};
    // A client still in a room is disconnected here, and the second wait covers that new
    // disconnect just as the first covers one already under way.
    if (client.InRoom()) client.Disconnect();
    co_await WaitWhile{[&client] { return client.NetworkClientState() == ClientState::Disconnecting; }};
    client.setOfflineMode(true);
    co_await WaitUntil{[&client] { return client.IsConnectedAndReady(); }};
    if (NetPlayer* me = client.LocalPlayer()) {
        PropertyTable t;
        t.set(PlayerProps::TeamID, WireValue(int32_t{0}));
        me->SetCustomProperties(t);
    }
    // Nothing would ever end the wait for the room below after a failed creation, so the routine
    // stops here and removes its object.
    if (!client.CreateRoom(kRoomName, offlineRoomOptions(app()))) {
        Log::Error("Single play: the offline room could not be created");
        Destroy(&gameObject());
        co_return;
    }
    co_await WaitUntil{[&client] { return client.InRoom(); }};
    // An empty name means that the arena is already loaded, so only the room was needed.
    if (!scene.empty()) app().scenes().LoadScene(scene);
    Destroy(&gameObject());
}

}  // namespace bw
