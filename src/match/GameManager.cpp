/*
 * Runs one match on this device: the clock, joining and leaving the room, and recovery from a lost
 * connection. Start launches two coroutines side by side: UpdatingTime moves curretTime, and
 * NetworkStart makes the networked soldier and later waits on that same clock to close the room.
 * The master client gives the others their time and scores by remote calls. Leaving always goes
 * through Leave and OnLeave, where playerLeft, set by OnLeftRoom, tells the coroutine that the
 * menu may be loaded. Other parts hear of all this through events, such as the chat lines and the
 * loading screen.
 */
#include "match/GameManager.hpp"
#include "match/MatchInterface.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "arena/ClimateController.hpp"
#include "arena/SpawnMobs.hpp"
#include "arena/TutorialManager.hpp"
#include "audio/AudioSystem.hpp"
#include "combat/CameraAnimations.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/CinematicManager.hpp"
#include "combat/CombatEvents.hpp"
#include "combat/PlayerData.hpp"
#include "core/LangSystem.hpp"
#include "core/NetMessages.hpp"
#include "core/RoomMode.hpp"
#include "match/MatchEvents.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/engine/Time.hpp"
#include "platform/engine/Tweens.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/net/NetRoom.hpp"
#include "platform/net/NetView.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/services/DeviceClock.hpp"
#include "platform/ui/Joystick.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/WidgetAnimation.hpp"
#include "progression/RemoteSettings.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {

// Where soldiers out of play are put: the placeholder made before the room is joined, and the
// soldiers of players who left.
constexpr Vector3 kParking{0, -7, 0};
constexpr int kKeepTimeMs = 15000;
constexpr const char* kTimerOuting = "TimerOuting";
constexpr int kTutorialMap = -1;
constexpr int64_t kTutorialExperienceCap = 100;
constexpr int64_t kTutorialExperienceGift = 30;

// Gives 0 for a soldier without a NetView.
int ownerOf(const PlayerData& pd) {
    const NetView* v = pd.gameObject().GetComponent<NetView>();
    return v ? v->OwnerActorNr() : 0;
}

void chatLine(App& app, std::string sender, std::string text) {
    events<MatchChatLine>(app).raise(MatchChatLine{std::move(sender), std::move(text)});
}

}  // namespace

// Both parts are rounded down, so 125.9 shows as 02:05. Minutes do not roll over into hours: 3725
// shows as 62:05.
std::string GameManager::clockText(float seconds) {
    // Past the end the clock stands at zero instead of counting into negative parts.
    float t = std::max(seconds, 0.0f);
    int minutes = static_cast<int>(std::floor(t / 60.0f));
    int secs = static_cast<int>(std::floor(std::fmod(t, 60.0f)));
    return fmt::format("{:02}:{:02}", minutes, secs);
}

// Length of an animation in seconds: 45 frames at 30 frames per second give 1.5. The first
// argument is the rate.
float GameManager::countFramesInSeconds(int fpsAnimation, int countFrames) {
    return static_cast<float>(countFrames) / static_cast<float>(fpsAnimation);
}

void GameManager::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, singleplay, mapId, playerPrefabName, stopAll, damageCount, moneyCount, bulletPref,
                   gaussBulletPref, takeWeaponBtn, reloadWeaponBtn, veryFuncBtn, Aim, audioSource, audioMoneyUp,
                   audioMoneyInvestitation, audioMoneyMiss, audioBulletHitTarget, audioHealthUp, audioClick, timer,
                   timerAnimation);
    BW_READ_FIELDS(f, leaveBtn, topPlayers, masterSlider, masterCaption, musicSlider, musicCaption, langBtn, backBtn,
                   langSwitch, chatObj, gameName, gameOverLeaveBtn, playNextBtn, playNextCountdown, awardsPanel,
                   watchAdBtn, moneyTxt, expTxt, gameOverCaption, leftJoystickObj, rightJoystickObj);
    BW_READ_FIELDS(f, botsNicknames, bossNickname, bossNicknameOutline);
}

void GameManager::Awake() {
    SceneSingleton<GameManager>::bindInstance(app(), *this, this);
    // The same object is also found under two other roles, so each binding here needs its
    // counterpart in OnDestroy.
    MatchState::bindInstance(app(), *this, this);
    MatchHud::bindInstance(app(), *this, this);
    SkipAwards = false;
    tempGroup = GameObject::Find("Temp");
    app().tweens().KillAll();
    // The sticks may already be hidden by the interface's entrance, so they are looked up shown or not.
    for (const char* canvas : {"Canvas", "CanvasPeriodicallyUpdate"}) {
        GameObject* c = GameObject::Find(canvas);
        // Both canvases are searched, and a stick found in the second replaces one found in the
        // first.
        if (GameObject* g = c ? c->FindChild("Left Joystick") : nullptr) joystickLeft = g->GetComponent<Joystick>();
        if (GameObject* g = c ? c->FindChild("Right Joystick") : nullptr) joystickRight = g->GetComponent<Joystick>();
    }
    // An authored reference wins; the component on the object itself is only the fallback.
    if (!audioSource) audioSource = gameObject().GetComponent<AudioSource>();
    AudioSystem::registerMatch(this);
    if (timer && !timerAnimation) timerAnimation = timer->gameObject().GetComponent<WidgetAnimation>();
    subscribeInterface();
    onDeath_ = events<SoldierDied>(app()).subscribe([this](const SoldierDied& e) {
        // The local player's death ends single play at once. In co-op it opens the death panel,
        // unless the match is already over, and in the other modes nothing happens here.
        if (e.local && singleplay) EndGame();
        if (e.local && !singleplay && !GameOver && roomMode(app()) == GameMode::PVE) showDeathPanel();
    });
    subscribeEndOfMatch();
    pView_ = gameObject().GetComponent<NetView>();
    if (pView_) {
        pView_->registerCall(Calls::UpdateTime, this, &GameManager::UpdateTime);
        pView_->registerCall(Calls::UpdatePlayersData, this, &GameManager::UpdatePlayersData);
    }
}

void GameManager::Start() {
    // A manager that comes after the interface canvas started takes the canvas itself.
    if (MatchInterface* ui = MatchInterface::inst(); ui && !ui_) BindInterface(*ui);
    // An arena without a soldier template (a bare manager some tests add) runs no match of its own.
    if (playerPrefabName.empty()) return;
    // The client keeps a pointer to this object from here on, so OnDestroy has to take it back.
    NetClient::of(app()).AddCallbackTarget(this);
    // The room plays on together: every member follows the master client to the next arena.
    NetClient::of(app()).AutomaticallySyncScene = true;
    // A soldier made on this device only, so that myCharacterControl and myPlayerData can be
    // filled before the room is joined. NetworkStart replaces it with the networked one.
    placeholder_ = app().scenes().Instantiate(playerPrefabName, kParking);
    if (placeholder_) {
        myCharacterControl = placeholder_->GetComponent<CharacterControl>();
        myPlayerData = placeholder_->GetComponent<PlayerData>();
    } else {
        Log::Error("GameManager: the soldier template \"{}\" could not be made", playerPrefabName);
    }
    if (reloadWeaponBtn) reloadWeaponBtn->SetActive(SaveSystem::advancedControl());
    // Provisional: UpdatingTime sets it again if the room comes later than the arena.
    startTime = Time::time();
    matchStartTicks_ = DeviceClock::toTicks(DeviceClock::now(app()));
    Time::setTimeScale(1);
    StartCoroutine(UpdatingTime());
    StartCoroutine(NetworkStart());
    // Only a tutorial that stands at step 5 moves on; any other step is left alone.
    if (app().prefs().GetInt("GameplayTutorial", 0) == 5) app().prefs().SetInt("GameplayTutorial", 6);
}

void GameManager::OnDestroy() {
    AudioSystem::unregisterMatch(this);
    NetClient::of(app()).RemoveCallbackTarget(this);
    // These subscriptions run code that uses this object, so they are dropped before it goes.
    onAmmo_.reset();
    onHealth_.reset();
    onMoney_.reset();
    onRanking_.reset();
    onDeath_.reset();
    onAdvert_.reset();
    SceneSingleton<GameManager>::unbindInstance(app(), this);
    MatchState::unbindInstance(app(), this);
    MatchHud::unbindInstance(app(), this);
}

// ---- the clock ----

Routine GameManager::UpdatingTime() {
    co_await WaitForEndOfFrame{};
    NetClient& client = NetClient::of(app());
    // A headless arena may open before its room: the match starts with the room.
    if (!client.InRoom()) {
        co_await WaitUntil{[&client] { return client.InRoom(); }};
        startTime = Time::time();
    }
    // Online the room's music track is the match; asking here makes the order of the two starts not matter.
    if (!singleplay && mapId != kTutorialMap)
        if (AudioSystem* audio = AudioSystem::inst()) timeOfMatch = audio->MatchLength();
    // Only the master works out the starting value, and the others receive it through UpdateTime.
    if (client.IsMasterClient()) {
        float elapsed = Time::time() - startTime;
        // Single play counts up and a match online counts down: 2 s in, with a match of 180 s, the
        // clocks read 3 and 178. The extra second keeps the rising count clear of the end test in
        // the loop, which looks for a value close to zero.
        curretTime = singleplay ? elapsed + 1 : timeOfMatch - elapsed;
        if (CinematicManager* staged = CinematicManager::inst(); staged && staged->setCurrentTime > 0)
            curretTime = staged->setCurrentTime;
        if (pView_) pView_->RPC(Calls::UpdateTime, RpcTarget::Others, curretTime);
    }
    // The tutorial has no running clock, so time never ends it.
    if (mapId == kTutorialMap) co_return;
    bool lastHalfMinuteSeen = false;
    while (!GameOver) {
        co_await WaitForEndOfFrame{};
        // The match may have ended during the wait; without this test the clock would move once
        // more and EndGame could run a second time.
        if (GameOver) break;
        // A frozen clock still waits for the next frame at the top of the loop, so this does not
        // spin.
        if (freezeTime) continue;
        float dt = Time::deltaTime();
        curretTime += singleplay ? dt : -dt;
        if (Text* t = timer.get()) t->text = clockText(curretTime);
        // Ends the match when less than one frame is left: 0.01 s remaining with frames of 0.016 s
        // is the end.
        if (curretTime < dt) {
            EndGame();
            break;
        }
        if (!lastHalfMinuteSeen && curretTime <= 30) {
            lastHalfMinuteSeen = true;
            adRequestInLoad = true;
            // Plays only when the clock has just passed 30. A device that joins with 12 s left
            // still sets the ad flag but skips the animation.
            if (curretTime >= 29 && !singleplay) playTimerOuting();
        }
        // From ten minutes on, the animation starts again each time it has finished, for as long
        // as single play lasts.
        if (singleplay && curretTime >= 600) {
            WidgetAnimation* a = timerAnimation.get();
            if (!a || !a->IsPlaying(kTimerOuting)) playTimerOuting();
        }
    }
}

void GameManager::playTimerOuting() {
    // Counted even when there is no animation to play.
    ++timerOutingPlays;
    if (WidgetAnimation* a = timerAnimation.get()) a->Play(kTimerOuting);
}

// Takes over the master's clock. A value of 120 sent 0.2 s ago becomes 119.8, and in a match of
// 180 s the music is then moved to 60.2.
void GameManager::UpdateTime(float time, const NetMessageInfo& info) {
    NetClient& client = NetClient::of(app());
    // The value left the master that long ago; the clock has gone on meanwhile.
    curretTime = time - static_cast<float>(client.Time() - info.SentServerTime);
    // The music plays the match: its position is the time gone.
    if (AudioSystem* audio = AudioSystem::inst()) audio->setMusicTime(timeOfMatch - curretTime);
    // The weather catches up with the clock too.
    events<ClimateController::UpdateSettingsEvent>(app()).raise({});
}

// The three lists run in parallel, one index per player. Lists of unequal length are cut to the
// shortest, so no index runs past an end.
void GameManager::UpdatePlayersData(std::vector<std::string> nicknames, std::vector<int16_t> scores,
                                    std::vector<int16_t> money) {
    size_t n = std::min({nicknames.size(), scores.size(), money.size()});
    if (n != nicknames.size() || n != scores.size() || n != money.size())
        Log::Warning("UpdatePlayersData: {} nicknames, {} scores and {} money values; only the first {} are used",
                     nicknames.size(), scores.size(), money.size(), n);
    for (size_t i = 0; i < n; ++i) {
        // The nickname is the key between devices, since the lists carry no actor numbers.
        auto it = std::find_if(players.begin(), players.end(),
                               [&](PlayerData* p) { return p && p->nickname == nicknames[i]; });
        if (it == players.end()) {
            Log::Warning("UpdatePlayersData: no player \"{}\" here", nicknames[i]);
            continue;
        }
        (*it)->setScore(scores[i]);
        (*it)->setMoney(money[i]);
    }
    // Raised once after the loop, so listeners see all the new values together.
    events<RankingChanged>(app()).raise(RankingChanged{false});
}

// ---- joining the room ----

Routine GameManager::NetworkStart() {
    NetClient& client = NetClient::of(app());
    co_await WaitUntil{[&client] { return client.InRoom(); }};
    if (client.IsMasterClient()) {
        NetRoom& room = *client.CurrentRoom();
        // The room can still be shut by CloseRoom from an earlier match when its members play on
        // together, so the master opens it again.
        room.setIsVisible(true);
        room.setIsOpen(true);
        room.setPlayerTtl(kKeepTimeMs);
        room.setEmptyRoomTtl(kKeepTimeMs);
    }
    if (placeholder_) {
        Destroy(placeholder_);
        placeholder_ = nullptr;
    }
    // Cleared before the networked soldier is made, so a failure leaves null here and not pointers
    // to the destroyed placeholder.
    myCharacterControl = nullptr;
    myPlayerData = nullptr;
    if (GameObject* g = client.Instantiate(playerPrefabName, {0, 0, 0})) {
        myCharacterControl = g->GetComponent<CharacterControl>();
        myPlayerData = g->GetComponent<PlayerData>();
    } else {
        Log::Error("GameManager: the networked soldier \"{}\" could not be made", playerPrefabName);
    }
    if (NetPlayer* me = client.LocalPlayer()) {
        PropertyTable p;
        // The player's properties stay with him in the room, so a wish from the last match is
        // taken back before this one.
        p.set(PlayerProps::PLAYER_WANNA_PLAY_NEXT, WireValue(false));
        me->SetCustomProperties(p);
    }
    matchStarted = true;
    float f = RemoteSettings::Of(app()).Get(RemoteFloat::TimeOfMatchToWaitUntilCloseRoom);
    // Waits until the share f of the match is gone: with 180 s and f at 0.5 the room closes once
    // the clock is down to 90.
    co_await WaitWhile{[this, f] { return curretTime > timeOfMatch - timeOfMatch * f; }};
    CloseRoom();
    if (AudioSystem* audio = AudioSystem::inst()) audio->RememberTrackInRoom();
}

void GameManager::CloseRoom() {
    NetClient& client = NetClient::current();
    // Every member's NetworkStart calls this, but only the master changes the room.
    if (!client.InRoom() || !client.IsMasterClient()) return;
    client.CurrentRoom()->setIsVisible(false);
    client.CurrentRoom()->setIsOpen(false);
}

// Picks the team for a newcomer from the soldiers present on this device. A soldier without a
// character control counts as team -1 and so fills no place.
int GameManager::WhoIsMissing() const {
    auto teamOf = [](const PlayerData* p) {
        return p && p->characterControl ? p->characterControl->TeamID() : -1;
    };
    switch (roomMode(const_cast<GameManager*>(this)->app())) {
        case GameMode::Offline:
        case GameMode::PVE: return 0;
        case GameMode::Wingman: {
            int count0 = 0, count1 = 0;
            for (const PlayerData* p : players) {
                int t = teamOf(p);
                count0 += t == 0;
                count1 += t == 1;
            }
            // The smaller side gets the player: 2 against 1 gives team 1, and a tie gives team 0.
            return count1 < count0 ? 1 : 0;
        }
        default: {
            // Finds the lowest team from 1 up that nobody has: with 1, 2 and 4 taken it is 3. The
            // loop ends because a finite list of players cannot hold every number.
            for (int k = 1;; ++k)
                if (std::none_of(players.begin(), players.end(), [&](const PlayerData* p) { return teamOf(p) == k; }))
                    return k;
        }
    }
}

void GameManager::OnPlayerEnteredRoom(NetPlayer& newPlayer) {
    NetClient& client = NetClient::of(app());
    if (client.IsMasterClient()) {
        // Sent for returning players as well, since their clock and scores are out of date too.
        StartCoroutine(Welcome(newPlayer.NickName()));
        // A player back from a dropped connection still has his soldier here, and keeps his team.
        bool returning = std::any_of(players.begin(), players.end(), [&](const PlayerData* p) {
            return p && ownerOf(*p) == newPlayer.ActorNumber();
        });
        if (!returning) {
            Log::Info("Now WhoIsMissing(): {}", WhoIsMissing());
            PropertyTable t;
            t.set(PlayerProps::TeamID, WireValue(static_cast<int32_t>(WhoIsMissing())));
            newPlayer.SetCustomProperties(t);
        }
    }
    // Outside the master's branch, because the event stays on this device and each member has to
    // tell its own chat.
    chatLine(app(), newPlayer.NickName(), LangSystem::lng().chat_logCh_onPlayerEnteredRoom);
}

// The nickname is taken by value: the coroutine goes on after its caller has returned and needs
// its own copy.
Routine GameManager::Welcome(std::string nickname) {
    auto arrived = [this, nickname] {
        return std::any_of(players.begin(), players.end(), [&](PlayerData* p) { return p && p->nickname == nickname; });
    };
    WaitUntil here{arrived};
    // Holds the calls back until the newcomer's soldier is listed here, so his own entry is in the
    // lists below.
    co_await here;
    co_await WaitForEndOfFrame{};
    if (!pView_) co_return;
    // The call carries the server time of this frame's start, and the clock has already moved on by this
    // frame: the value sent is the clock as it stood at that time, so that the receiver's travel-time
    // correction lands on the sender's clock.
    float d = Time::deltaTime();
    // Online, a clock at 100 with a frame of 0.02 s is sent as 100.02, because the countdown was
    // higher when the frame began.
    pView_->RPC(Calls::UpdateTime, RpcTarget::Others, singleplay ? curretTime - d : curretTime + d);
    std::vector<std::string> nicks;
    std::vector<int16_t> scores, money;
    for (PlayerData* p : players) {
        // Skips the entry in all three lists at once, which keeps their indexes matched.
        if (!p) continue;
        nicks.push_back(p->nickname);
        scores.push_back(p->Score());
        money.push_back(p->Money());
    }
    pView_->RPC(Calls::UpdatePlayersData, RpcTarget::Others, std::move(nicks), std::move(scores), std::move(money));
}

void GameManager::OnPlayerLeftRoom(NetPlayer& otherPlayer) {
    Log::Info("Player ({}) left room", otherPlayer.NickName());
    NetClient& client = NetClient::of(app());
    // Collected first and handled afterwards, since destroying a soldier could change players in
    // the middle of the loop. The local player's own soldier is left out.
    std::vector<PlayerData*> theirs;
    for (PlayerData* p : players)
        if (p && p != myPlayerData && ownerOf(*p) == otherPlayer.ActorNumber()) theirs.push_back(p);
    for (PlayerData* p : theirs) {
        GameObject& g = p->gameObject();
        // Done for a dropped player too: his soldier stays in the room's data but is out of sight
        // and out of the way.
        g.transform().setPosition(kParking);
        g.SetActive(false);
        // A player who dropped keeps his soldier for his return; one who left for good takes it with him.
        if (!otherPlayer.IsInactive() && client.IsMasterClient()) client.Destroy(&g);
    }
    chatLine(app(), otherPlayer.NickName(), LangSystem::lng().chat_logCh_onPlayerLeftRoom);
}

void GameManager::OnJoinRoomFailed(int16_t returnCode, const std::string& message) {
    // A refusal because this player is already in the room counts as success, so only other errors
    // lead back to the menu.
    bool failure = returnCode != NetErrorCode::Ok && returnCode != NetErrorCode::JoinFailedPeerAlreadyJoined;
    Log::Info("OnJoinRoomFailed returnCode: {}", returnCode);
    Log::Info("OnJoinRoomFailed message: {}", message);
    Log::Info("OnJoinRoomFailed is: {}", failure);
    if (failure) Leave(2);
}

// ---- a lost connection ----

void GameManager::OnDisconnected(DisconnectCause cause) {
    NetClient& client = NetClient::of(app());
    Log::Info("OnDisconnected cause: {}", toString(cause));
    Log::Info("NetworkClientState: {}", toString(client.NetworkClientState()));
    // Once the match has ended or been stopped a disconnect is expected, and reconnecting would
    // pull the player back in.
    if (stopAll || GameOver) {
        Log::Info("Disconnect is Ok");
        return;
    }
    if (reconnecting_) return;  // a failed attempt of the reconnection, which tries again itself
    switch (cause) {
        case DisconnectCause::ExceptionOnConnect:
            // The connection was never made, so it is started from the beginning instead of
            // rejoining a room.
            client.ConnectUsingSettings();
            showLoading(true);
            break;
        case DisconnectCause::ApplicationQuit: showLoading(true); break;
        case DisconnectCause::ServerTimeout:
            // The reconnection starts only if the client is already fully disconnected; the
            // loading screen is shown either way.
            if (client.NetworkClientState() == ClientState::Disconnected) StartCoroutine(Reconnecting());
            showLoading(true);
            break;
        // The client closed the connection itself, so nothing is restored.
        case DisconnectCause::DisconnectByClientLogic: client.setOfflineMode(false); break;
        default:
            StartCoroutine(Reconnecting());
            showLoading(true);
            break;
    }
}

Routine GameManager::Reconnecting() {
    NetClient& client = NetClient::of(app());
    auto disconnected = [&client] { return client.NetworkClientState() == ClientState::Disconnected; };
    // Set before the first wait, so that the disconnects caused by failed attempts do not start a
    // second copy of this routine.
    reconnecting_ = true;
    Log::Info("Reconnecting..");
    Log::Info("NetworkClientState: {}", toString(client.NetworkClientState()));
    if (myPlayerData && myCharacterControl) {
        // Copied now, while the soldier still exists, into fields that do not depend on him.
        cachedMoney = myPlayerData->Money();
        cachedScore = myPlayerData->Score();
        cachedPlGun = static_cast<int16_t>(myCharacterControl->plGun);
    }
    showLoading(true);
    co_await WaitForSeconds{11};
    // If the client has left the disconnected state by itself during those 11 s, no attempt is
    // made here.
    if (!disconnected()) {
        Log::Info("Recconnect is done!");
        Log::Warning("What the heck, we connected??");
    } else {
        // Done only once back in the room: an attempt that is still connecting, or that got in to the service
        // but not the room, is waited for and tried again.
        float wait = 2;
        do {
            // An attempt still in progress is left to finish; a new one starts only from the
            // disconnected state. The first check comes after 2 s and later ones after 3, so
            // attempts that fail quickly start about 11, 13 and 16 s after the loss.
            if (disconnected()) {
                Log::Info("Reconnecting cycle.. state: {}", toString(client.NetworkClientState()));
                client.ReconnectAndRejoin();
            }
            co_await WaitForSeconds{wait};
            wait = 3;
        } while (!client.InRoom());
        Log::Info("Recconnect is done!");
    }
    // Cleared only here, after the loop, so OnDisconnected stays out of the way for the whole
    // recovery.
    reconnecting_ = false;
    showLoading(false);
}

void GameManager::showLoading(bool shown) {
    // Kept as a field besides the event, for code that asks later instead of listening.
    loadingShown = shown;
    events<MatchLoadingScreen>(app()).raise(MatchLoadingScreen{shown});
}

// ---- leaving ----

void GameManager::OnLeaveButton(bool areYouSure) {
    if (!areYouSure || SaveSystem::sv().DevMode) {
        Leave(1);
        return;
    }
    // The confirmation carries the action with it: nothing is left until its callback is called.
    events<MatchLeaveConfirmation>(app()).raise(MatchLeaveConfirmation{[this] { Leave(1); }});
}

// Reads the number at the end of an arena's scene name: "Game map_12" gives 12. Another prefix, no
// number, or anything after the number, as in "Game map_12b", gives 0.
int GameManager::ArenaIndex(const std::string& scene) {
    constexpr std::string_view prefix = "Game map_";
    int map = 0;
    if (scene.rfind(prefix, 0) != 0) return 0;
    std::string_view rest = std::string_view(scene).substr(prefix.size());
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), map);
    return ec != std::errc() || end != rest.data() + rest.size() ? 0 : map;
}

// Starts the way out. The version chooses which part of the interface is taken down: 1 is the
// leave button during play, and 2 takes away the widgets of the end screen. Only version 1 adds to
// the count of leavings.
void GameManager::Leave(int version) {
    fadeOnLeave = true;
    StartCoroutine(OnLeave(version));
    if (version == 1) app().prefs().SetInt("LeavingCount", app().prefs().GetInt("LeavingCount", 0) + 1);
    if (!singleplay) {
        // Read now, while the arena is still the active scene.
        app().prefs().SetInt("GameMapBeforeLast", ArenaIndex(app().scenes().activeSceneName()));
    }
}

Routine GameManager::OnLeave(int version) {
    NetClient& client = NetClient::of(app());
    Time::setTimeScale(1);
    if (GameObject* cam = GameObject::Find("Main Camera")) CameraAnimations::of(*cam)->Play("FadeOut1", 0);
    if (SpawnMobs* mobs = SpawnMobs::inst()) mobs->StopAllCoroutines();
    events<MatchLeaving>(app()).raise(MatchLeaving{version});
    // Outside a room no OnLeftRoom will follow, so the wait near the end must already be
    // satisfied.
    playerLeft = !client.InRoom();
    if (mapId == kTutorialMap)
        if (TutorialManager* t = TutorialManager::inst()) t->TutorClose();
    auto hide = [](Ref<GameObject>& r) {
        if (GameObject* g = r.get()) g->SetActive(false);
    };
    // Hides the widgets one after another, which takes about 0.62 s here and about 0.77 s in the
    // other branch.
    if (version == 1) {
        co_await WaitForSeconds{0.06f};
        hide(leaveBtn);
        co_await WaitForSeconds{0.11f};
        hide(topPlayers);
        co_await WaitForSeconds{0.11f};
        hide(masterSlider);
        co_await WaitForSeconds{0.06f};
        hide(masterCaption);
        co_await WaitForSeconds{0.11f};
        hide(musicSlider);
        co_await WaitForSeconds{0.06f};
        hide(musicCaption);
        co_await WaitForSeconds{0.03f};
        hide(langBtn);
        co_await WaitForSeconds{0.03f};
        hide(backBtn);
        hide(langSwitch);
        co_await WaitForSeconds{0.05f};
        if (Text* t = timer.get()) t->gameObject().SetActive(false);
        hide(chatObj);
        hide(leftJoystickObj);
        hide(rightJoystickObj);
        hide(gameName);
    } else if (version == 2) {
        for (Ref<GameObject>* r : {&topPlayers, &gameOverLeaveBtn, &playNextBtn, &playNextCountdown, &awardsPanel,
                                   &watchAdBtn, &moneyTxt, &expTxt, &gameOverCaption}) {
            co_await WaitForSeconds{0.085f};
            hide(*r);
        }
        if (Text* t = timer.get()) t->gameObject().SetActive(false);
        hide(chatObj);
    }
    co_await WaitForFixedUpdate{};
    // Called only after the interface is gone, since it also destroys the player's soldier.
    LeaveRoom();
    SaveData& sv = SaveSystem::sv();
    // The limit is tested before the gift is added, so 90 becomes 120, while 100 gets nothing.
    if (mapId == kTutorialMap && sv.rang < kTutorialExperienceCap) sv.rang += kTutorialExperienceGift;
    if (singleplay) {
        // Single play ends the connection outright and loads the menu without waiting for the
        // room's answer.
        client.Disconnect();
        app().scenes().LoadScene(0);
        co_return;
    }
    // OnLeftRoom sets this flag, so online the menu is loaded only after the room has really been
    // left.
    co_await WaitUntil{[this] { return playerLeft; }};
    Log::Info("Load Main menu");
    client.LoadLevel(0);
    Time::setTimeScale(1);
}

// With both keep times at 0 the service need not hold the room, or a place in it, for anyone to
// come back.
void GameManager::shutRoom(NetRoom& room) {
    room.setIsOpen(false);
    room.setIsVisible(false);
    room.setPlayerTtl(0);
    room.setEmptyRoomTtl(0);
}

void GameManager::destroyMySoldier() {
    NetClient& client = NetClient::of(app());
    if (!myCharacterControl) return;
    GameObject& g = myCharacterControl->gameObject();
    const NetView* v = g.GetComponent<NetView>();
    // Only a soldier that is registered on the network and owned by this client is destroyed
    // through it.
    if (v && v->registered() && client.isMine(*v)) client.Destroy(&g);
    // Cleared in either case, so when OnLeftRoom calls this again after LeaveRoom it returns at
    // once.
    myCharacterControl = nullptr;
    myPlayerData = nullptr;
}

void GameManager::LeaveRoom() {
    NetClient& client = NetClient::of(app());
    if (!client.InRoom()) return;
    // Has to happen while still in the room, as the others learn of the destroyed soldier through
    // it.
    destroyMySoldier();
    // The last player shuts the room behind him; with others still inside it stays as it is.
    if (client.CurrentRoom()->PlayerCount() <= 1 && client.IsMasterClient()) shutRoom(*client.CurrentRoom());
    client.LeaveRoom(false);
}

void GameManager::OnLeftRoom() {
    NetClient& client = NetClient::of(app());
    Log::Info("MyPlayer left room");
    Log::Info("NetworkClientState: {}", toString(client.NetworkClientState()));
    // Releases the wait in OnLeave. It is set before the cleanup and does not depend on it.
    playerLeft = true;
    if (client.NetworkClientState() != ClientState::Disconnecting && client.CurrentRoom()) {
        destroyMySoldier();
        if (!singleplay && client.CurrentRoom()->PlayerCount() <= 1) shutRoom(*client.CurrentRoom());
    }
    chatLine(app(), "system", LangSystem::lng().chat_logCh_onLeftRoom);
}

// Hands the master's role to another active player, so that the room does not depend on a device
// that may stop responding.
void GameManager::RechangeMasterClient() {
    NetClient& client = NetClient::of(app());
    if (!client.InRoom() || !client.IsMasterClient()) return;
    std::vector<NetPlayer*> list = client.PlayerList();
    auto me = std::find_if(list.begin(), list.end(), [](NetPlayer* p) { return p->IsLocal(); });
    if (me == list.end()) return;
    // The next player after this one, in actor order, from the start again past the last.
    for (size_t step = 1; step < list.size(); ++step) {
        // The remainder wraps around the list: from index 2 of 4 the order is 3, 0, 1. Alone in
        // the room the loop does not run and the role stays here.
        NetPlayer* next = list[(static_cast<size_t>(me - list.begin()) + step) % list.size()];
        if (!next->IsInactive()) {
            client.SetMasterClient(*next);
            return;
        }
    }
}

// The flag is not looked at, so coming back from the background also passes through here; a device
// that has given up the role by then changes nothing.
void GameManager::OnApplicationPause(bool /*paused*/) {
    if (!GameOver) RechangeMasterClient();
}

void GameManager::OnApplicationQuit() {
    Log::Info("Application quit");
    // Leaving comes before disconnecting, because LeaveRoom does its work only while the client is
    // still in the room.
    LeaveRoom();
    NetClient::of(app()).Disconnect();
}

}  // namespace bw
