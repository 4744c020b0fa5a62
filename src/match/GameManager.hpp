#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioSystem.hpp"
#include "combat/MatchHud.hpp"
#include "combat/MatchState.hpp"
#include "platform/engine/Component.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/SceneSingleton.hpp"
#include "platform/net/NetCallbacks.hpp"
#include "platform/ui/Color.hpp"
#include "progression/MatchRewards.hpp"

namespace bw {

class CharacterControl;
class NetRoom;
class NetView;
class Text;
class WidgetAnimation;
struct NetMessageInfo;
class MatchInterface;
class UIMoney;
class EndScreen;
class Culture;

// The match manager of the current arena (one per arena scene, reached through inst()). Split by concern as
// the soldier is: the match state and clock (MatchState, read by combat), the interface objects and sounds
// (MatchHud, read by combat), the interface read-outs fed by the soldier's events (GameManager_Interface.cpp)
// and the buttons (GameManager_Buttons.cpp). The match flow (the clock on every peer, players entering and
// leaving, teams, reconnection, walking out of the arena) is GameManager.cpp.
class GameManager : public Component,
                    public MatchState,
                    public MatchHud,
                    public MatchMusicFacts,
                    public SceneSingleton<GameManager>,
                    public NetCallbacks {
public:
    using SceneSingleton<GameManager>::inst;

    // What the music follows: single play by stage, the tutorial map by the tutorial; online its track sets
    // the match length.
    bool isSingleplay() const override { return singleplay; }
    bool isTutorialMap() const override { return mapId == -1; }
    void musicSetsMatchLength(float seconds) override { timeOfMatch = seconds; }

    // Set when the end screen is tapped through; a new manager starts without it.
    static inline bool SkipAwards = false;

    // The clock text ("mm:ss") and its animation ("TimerOuting" in the last 30 s online, past 600 s alone).
    Ref<Text> timer;
    Ref<WidgetAnimation> timerAnimation;
    // Interface items the leave walk hides one by one (any may be missing).
    Ref<GameObject> leaveBtn, topPlayers, masterSlider, masterCaption, musicSlider, musicCaption, langBtn, backBtn,
        langSwitch, chatObj, gameName, gameOverLeaveBtn, playNextBtn, playNextCountdown, awardsPanel, watchAdBtn,
        moneyTxt, expTxt, gameOverCaption, leftJoystickObj, rightJoystickObj;

    // Match state.
    bool stopAll = false;  // a scene setting: a disconnection here is expected
    bool fadeOnLeave = false;
    bool playerLeft = false;
    bool isWaitingAd = false;
    bool adRequestInLoad = false;
    int rewardID = -1;
    float startTime = 0;
    float TimeOfMatch() const { return timeOfMatch; }
    // The loading screen the match asks for while reconnecting (drawn by the loading overlay).
    bool loadingShown = false;
    int timerOutingPlays = 0;
    bool matchStarted = false;  // the networked soldier is in and the clock runs

    // "mm:ss" of a clock value, each part with a leading zero below 10.
    static std::string clockText(float seconds);
    // countFrames / fpsAnimation seconds.
    static float countFramesInSeconds(int fpsAnimation, int countFrames);

    // A newcomer's team: 0 alone or in co-op, the smaller side in two against two, else the first free number.
    int WhoIsMissing() const;
    // On the master client, hides the room from the list and closes it to joining.
    static void CloseRoom();
    void LeaveRoom();
    void OnLeaveButton(bool areYouSure);
    // The arena index of a scene named "Game map_" + index; 0 for any other name.
    static int ArenaIndex(const std::string& scene);
    // Starts leaving: 1 the player chose to, 2 joining the room failed.
    void Leave(int version);
    // A master client that goes to the background hands its role to the next player.
    void RechangeMasterClient();

    // Remote calls.
    void UpdateTime(float time, const NetMessageInfo& info);
    void UpdatePlayersData(std::vector<std::string> nicknames, std::vector<int16_t> scores,
                           std::vector<int16_t> money);

    // Room service callbacks.
    void OnPlayerEnteredRoom(NetPlayer& newPlayer) override;
    void OnPlayerLeftRoom(NetPlayer& otherPlayer) override;
    void OnJoinRoomFailed(int16_t returnCode, const std::string& message) override;
    void OnLeftRoom() override;
    void OnDisconnected(DisconnectCause cause) override;
    // Engine hooks.
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    static constexpr int kHealPrice = 40;
    static constexpr int kHealAmount = 100;

    // The context button: 1 change weapon, 2 heal from the shop, 3 throw the weapon away.
    uint8_t stateOfButton = 1;
    // The object of the service zone the soldier stands at, for throwing a weapon away.
    Ref<GameObject> ObjectInVeiw;

    // Read-outs of the interface (drawn by the client; asserted by tests).
    std::string ammoText;     // loaded rounds of the gun in hand
    std::string ammoMaxText;  // its reserve
    float hpFill = 1;         // the main health bar
    float hpFillUpper = 0;    // health above 300, on the second layer
    bool hpAdditiveRedShown = false;
    float hpAdditiveRedFill = 0;
    Color hpColor = Color::white();
    Color hpOutlineColor{0.4509804f, 0.8156863f, 0.9568627f, 0.1960784f};
    bool almostDead = false;
    int16_t moneyCounterTarget = 0;  // the value the money counter counts to
    int topRefreshes = 0;            // times the top-players panel was asked to refresh
    int endGameCalls = 0;

    // The player's money counter.
    Ref<UIMoney> UIMoneyPlayer;

    // Takes the arena's interface canvas: its controls, read-outs and counters; then runs the entrance.
    void BindInterface(MatchInterface& ui);
    // The entrance of the controls at match start.
    Routine UIStart();
    // The pause button.
    void OnPause();
    // How far the edge overlays move toward the centre on a screen of this size (0: not at all).
    static float EdgeOverlayShift(int width, int height);

    void UpdateAmmoUI() override;
    void UpdateHPBar();
    // The health bar for `hp` with bonus health `extra`.
    void ShowHP(int hp, int extra);
    // Ends the match once: slow motion, the result, the rewards banked into the save record on the device,
    // the interface put away and the end screen (GameManager_EndGame.cpp).
    void EndGame();
    // The end of this match as the rewards see it.
    MatchOutcome matchOutcome();
    // What the end of the match banked (empty before it, or when the match was banked already).
    std::optional<MatchRewards> lastRewards;
    MatchOutcome lastOutcome;
    bool awardsShown = false;  // the end screen has counted everything and shows its buttons
    // Names this match on this device: the room, the arena, the room's seed and the match's start.
    std::string matchId() const;
    void BindEndScreen(EndScreen& screen);
    Routine GameOverImpact(int64_t moneyBonus, int expBonus);
    Routine ValueAnime(Ref<Text> txt, int value, std::string start, std::string end);
    // Frame `frame` (0..26) of ValueAnime's count to `value`.
    static std::string ValueAnimeText(const Culture& culture, int value, int frame, const std::string& start,
                                      const std::string& end);

    // Co-op respawn and the adverts.
    static constexpr int kRespawnBasePrice = 25;
    static constexpr int kRespawnPriceStep = 35;
    static constexpr int kRespawnAdvertReward = 20;
    // The price the death panel shows and a money respawn costs.
    int respawnPrice() const;
    void SpawnForTheMoney();
    void SpawnForTheAd();
    void WatchAdver();
    void Ad_OnAdFailed();
    void Ad_OnAdClosed();
    void Ad_OnAdRewarded();
    void DeadAd_OnAdOpening();
    void DeadAd_OnAdFailedToLoad();
    void DeadAd_OnAdClosed();

    void SetVeryFuncBtn(uint8_t State) override;
    uint8_t veryFuncBtnState() const override { return stateOfButton; }
    void setObjectInView(GameObject* zone) override { ObjectInVeiw = zone; }
    void OnVeryFuncBtn();
    // The reload button.
    void reloadWeapon();
    // The context button in a healing zone: 100 health for 40 money, never past full health.
    void BuyHeal(CharacterControl& cc);
    // The context button at an eraser: the weapon in hand goes in for money; false when the eraser refuses it.
    bool ThrowOut(CharacterControl& cc);
    // The top-players panel re-ranks (drawn by the scoreboard).
    void RefreshTop(bool animate);

    Component& matchComponent() override { return *this; }
    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void subscribeInterface();
    Routine UpdatingTime();
    Routine NetworkStart();
    Routine Welcome(std::string nickname);
    Routine Reconnecting();
    Routine OnLeave(int version);
    // The room is kept neither for a departed player nor empty, and nobody new comes in.
    static void shutRoom(NetRoom& room);
    void destroyMySoldier();
    void showLoading(bool shown);
    void playTimerOuting();
    NetView* pView_ = nullptr;
    GameObject* placeholder_ = nullptr;
    bool reconnecting_ = false;
    void showMoney(int16_t money);
    Ref<MatchInterface> ui_;
    Ref<EndScreen> end_;
    int64_t matchStartTicks_ = 0;
    void subscribeEndOfMatch();
    void putInterfaceAway();
    void reportEndOfMatch(const MatchRewards& r);
    void showDeathPanel();
    void respawn();
    Routine AdRewarded();
    Subscription onAdvert_;
    Subscription onAmmo_, onHealth_, onMoney_, onRanking_, onDeath_, onTutorialFreeze_;
};

}  // namespace bw
