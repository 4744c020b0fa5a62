/*
 * Runs the vote that follows a match and moves the room on. GameIsEnded starts the countdown in
 * multiplayer, OnPlayNextButton publishes this player's vote as a player property, and Countdown
 * polls those properties on every client. When the vote passes, each client calls PlayNext, but
 * only the master client picks the arena and loads it. The button's interactable state doubles as
 * the local record of whether this player has voted, and a stored preference carries the previous
 * arena into the next choice.
 */
#include "match/PlayNextSystem.hpp"

#include <algorithm>
#include <limits>

#include "core/Extensions.hpp"
#include "core/NetMessages.hpp"
#include "match/GameManager.hpp"
#include "match/MatchEvents.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Random.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/net/NetRoom.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/text/Culture.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/RectTransform.hpp"

namespace bw {

namespace {

constexpr const char* kBeforeLast = "GameMapBeforeLast";

bool singlePlay() {
    GameManager* gm = GameManager::inst();
    return gm && gm->singleplay;
}

// The lower bound of 0 and the int32 maximum keep the seed non-negative and within the 32-bit
// value written to the room properties.
int randomSeed() { return Extensions::rng().Range(0, std::numeric_limits<int32_t>::max()); }

}  // namespace

void PlayNextSystem::Deserialize(const FieldReader& f) { BW_READ_FIELDS(f, timerText, playNextBtn); }

void PlayNextSystem::Awake() {
    SceneSingleton<PlayNextSystem>::bindInstance(app(), *this, this);
    onEnded_ = events<GameIsEnded>(app()).subscribe([this](const GameIsEnded& e) { WaitForPlayNext(e.winner); });
    // Without an assigned button object the component's own object is taken as the button; the
    // other methods use the same fallback.
    GameObject* b = playNextBtn ? playNextBtn.get() : &gameObject();
    if (Button* button = b->GetComponent<Button>()) Extensions::SetListener(button->onClick, [this] { OnPlayNextButton(); });
}

void PlayNextSystem::OnDestroy() {
    onEnded_.reset();
    SceneSingleton<PlayNextSystem>::unbindInstance(app(), this);
}

bool PlayNextSystem::buttonInteractable() const {
    const GameObject* b = playNextBtn ? playNextBtn.get() : &gameObject();
    const Button* button = b->GetComponent<Button>();
    return button && button->interactable();
}

void PlayNextSystem::setButtonInteractable(bool on) {
    GameObject* b = playNextBtn ? playNextBtn.get() : &gameObject();
    if (Button* button = b->GetComponent<Button>()) button->setInteractable(on);
}

int PlayNextSystem::PlayersReadyCount(App& app) {
    NetClient& client = NetClient::of(app);
    if (!client.InRoom()) return 0;
    int n = 0;
    for (NetPlayer* p : client.PlayerList()) {
        bool ready = false;
        // Adds 1 only when the property exists and is true; a player who has not voted adds 0.
        n += p->CustomProperties().tryGet(PlayerProps::PLAYER_WANNA_PLAY_NEXT, ready) && ready;
    }
    return n;
}

// With current = 2 and beforeLast = 4 the result is 0, 1, 3 and 5, less those whose "Game map_N"
// scene is not in the build. A beforeLast of -1 excludes nothing.
std::vector<int> PlayNextSystem::Candidates(App& app, int current, int beforeLast) {
    std::vector<int> out;
    const auto& scenes = app.scenes().buildScenes();
    for (int i = 0; i < kArenas; ++i) {
        if (i == current || i == beforeLast) continue;
        std::string name = "Game map_" + std::to_string(i);
        bool present = std::any_of(scenes.begin(), scenes.end(), [&](const auto& s) { return s.second == name; });
        if (present) out.push_back(i);
    }
    return out;
}

void PlayNextSystem::WaitForPlayNext(bool /*winner*/) {
    // The timer stays hidden until this player votes, though Countdown already updates its text.
    if (GameObject* t = timerText ? &timerText->gameObject() : nullptr) t->SetActive(false);
    if (!singlePlay()) StartCoroutine(Countdown());
}

void PlayNextSystem::OnPlayNextButton() {
    // Disabling the button blocks a second vote and tells Countdown that this player has voted.
    setButtonInteractable(false);
    NetClient& client = NetClient::of(app());
    if (!client.InRoom()) return;
    if (singlePlay()) {
        PlayNext();
        return;
    }
    if (Text* t = timerText.get()) {
        t->gameObject().SetActive(true);
        GameObject* b = playNextBtn ? playNextBtn.get() : &gameObject();
        auto* from = b->GetComponent<RectTransform>();
        auto* to = t->gameObject().GetComponent<RectTransform>();
        // The timer appears where the button is placed.
        if (from && to) to->anchoredPosition = from->anchoredPosition;
    }
    if (NetPlayer* me = client.LocalPlayer()) {
        PropertyTable p;
        p.set(PlayerProps::PLAYER_WANNA_PLAY_NEXT, WireValue(true));
        me->SetCustomProperties(p);
    }
}

Routine PlayNextSystem::Countdown() {
    NetClient& client = NetClient::of(app());
    const Culture culture = Culture::Get(app().prefs().GetString("Language", Culture::kDefaultName));
    counting = true;
    waitStartTime = app().time().realtimeSinceStartup;
    auto passed = [this] { return app().time().realtimeSinceStartup - waitStartTime; };
    while (passed() < secondsToWait) {
        if (Text* t = timerText.get()) t->text = culture.FormatFixed2(std::max(0.0, secondsToWait - passed()));
        // Has to come before the vote check, which dereferences the current room. Losing the room
        // ends the vote.
        if (!client.InRoom()) {
            setButtonInteractable(false);
            counting = false;
            co_return;
        }
        // Both numbers are read anew on each pass, so a player leaving can complete the vote: with
        // 2 of 3 ready, the departure of the third gives 2 of 2.
        if (PlayersReadyCount(app()) >= client.CurrentRoom()->PlayerCount()) {
            counting = false;
            PlayNext();
            co_return;
        }
        co_await WaitForSecondsRealtime{1.0f / 60.0f};
    }
    counting = false;
    if (Text* t = timerText.get()) t->text = culture.FormatFixed2(0);
    // Must be read before the next line disables the button, or everyone would look as if they had
    // voted.
    bool neverVoted = buttonInteractable();
    setButtonInteractable(false);
    if (neverVoted) {
        if (GameManager* gm = GameManager::inst()) gm->LeaveRoom();
        // Remembers the arena just played, so that it is left out if this device later picks the
        // next one as master.
        if (!singlePlay()) app().prefs().SetInt(kBeforeLast, GameManager::ArenaIndex(app().scenes().activeSceneName()));
        co_return;
    }
    co_await WaitForSecondsRealtime{1.5f};
    // Votes that arrive during the pause still count. Outside a room the count is 0, so nothing is
    // loaded.
    if (PlayersReadyCount(app()) > 0) PlayNext();
}

void PlayNextSystem::PlayNext() {
    NetClient& client = NetClient::of(app());
    // Taken before any load begins, because it is also the value stored at the end as the arena
    // being left.
    int current = GameManager::ArenaIndex(app().scenes().activeSceneName());
    if (client.IsMasterClient() && client.InRoom()) {
        events<MatchLoadingScreen>(app()).raise(MatchLoadingScreen{true});
        NetRoom& room = *client.CurrentRoom();
        PropertyTable props;
        std::string scene;
        if (singlePlay()) {
            props.set(RoomProps::ROOM_RANDOM_SEED, WireValue(static_cast<int32_t>(randomSeed())));
            // ReloadScene reads this setting when it starts, so it must be written before that
            // scene is loaded.
            app().prefs().SetString("LoadScene", "Offline_0");
            scene = "ReloadScene";
        } else {
            // Reads the stored arena before the last line of this method overwrites it. Leaving
            // arena 2 with 4 stored excludes both, then stores 2 for the next round.
            std::vector<int> candidates = Candidates(app(), current, app().prefs().GetInt(kBeforeLast, -1));
            Extensions::Shuffle(candidates);
            // A build with fewer arenas than the rotation plays the current one again rather than break the room up.
            int next = candidates.empty() ? current : candidates.front();
            if (candidates.empty()) Log::Warning("PlayNext: no other arena in this build; the room plays arena {} again", next);
            props.set(RoomProps::map, WireValue(static_cast<int32_t>(next)));
            props.set(RoomProps::ROOM_RANDOM_SEED, WireValue(static_cast<int32_t>(randomSeed())));
            client.RemoveAllStoredCalls();
            scene = "Game map_" + std::to_string(next);
        }
        // The new map and seed are sent before the level load, so the room's properties are set
        // ahead of the move.
        room.SetCustomProperties(props);
        Log::Info("PlayNext: the room moves to {}", scene);
        client.LoadLevel(scene);
    }
    // Runs on every client, not just the master, so whoever is master next time has the previous
    // arena at hand.
    if (!singlePlay()) app().prefs().SetInt(kBeforeLast, current);
}

}  // namespace bw
