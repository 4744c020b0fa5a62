/*
 * Carries a match from its last moment to the finished end screen. EndGame runs once per GameOver
 * flag: it gathers the result into lastOutcome, hands it to MatchBank, fills the award rows, hides
 * the play controls and starts GameOverImpact, which plays the counts and awards over real time.
 * lastOutcome and lastRewards are the shared state, and they must be set before that coroutine
 * starts and before an advert reward is paid. Advert results come back as AdvertReport events and
 * either revive a dead co-op player or pay the rewarded video. Objects of the screen may be
 * absent, so most steps test for null and skip.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "audio/AudioSystem.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/PlayerData.hpp"
#include "core/GameData.hpp"
#include "core/LangSystem.hpp"
#include "core/NetMessages.hpp"
#include "core/RoomMode.hpp"
#include "match/EndScreen.hpp"
#include "match/GameManager.hpp"
#include "match/MatchEvents.hpp"
#include "match/MatchInterface.hpp"
#include "match/TopPlayersPanel.hpp"
#include "match/UIMoney.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/engine/Time.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/net/NetRoom.hpp"
#include "platform/net/NetView.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/services/DeviceClock.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/WidgetAnimation.hpp"
#include "progression/AdsManager.hpp"
#include "progression/GPGManager.hpp"
#include "progression/LevelCurve.hpp"
#include "progression/QuestHooks.hpp"
#include "progression/RemoteSettings.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {

// Time scale set when the match ends and set again after a rewarded advert. The end screen waits
// in real seconds, so this does not stretch its animations.
constexpr float kSlowMotion = 0.3f;
constexpr int kSurvivalMap = 1;
// Money leaderboards take the amount times this factor, so 250 is sent as 250,000,000. The product
// needs 64 bits: 3000 already gives 3,000,000,000.
constexpr int64_t kMillionths = 1'000'000;

void setShown(GameObject* o, bool shown) {
    if (o) o->SetActive(shown);
}

// Gives null for an empty reference, so the result can go straight to setShown, which skips null.
template <class T>
GameObject* objectOf(const Ref<T>& r) {
    T* c = r.get();
    return c ? &c->gameObject() : nullptr;
}

// The level curve of the running game: the save system's, or the data table when the arena runs without one.
const LevelCurve& levelCurve(App& app) {
    if (SaveSystem* s = SaveSystem::inst()) return s->levelCurve();
    // Built on the first call in each thread and kept from then on. If the table cannot be loaded,
    // the curve stays as constructed and loading is not tried again on that thread.
    static thread_local LevelCurve fromData = [&app] {
        LevelCurve c;
        if (auto t = LevelCurve::LoadExpPoints(app.assetsDir() / "data" / "expPointsByLevel.json"))
            c.expPointsByLevel = std::move(*t);
        return c;
    }();
    return fromData;
}

// The waits of the end screen, long or (after a tap) short.
float wait(float normal, float skip) { return GameManager::SkipAwards ? skip : normal; }

void setAlpha(Graphic* g, float a) {
    if (g) g->color.a = a;
}

}  // namespace

// Joins room name, active scene, room seed and start ticks with slashes, for instance
// "Room7/Arena/42/1000". Without a current room the name is "offline", and without a seed property
// the seed is 0, so then the start ticks do most of the telling apart. The result depends on the
// current room, so code that runs after leaving it must use the id stored in lastOutcome.
std::string GameManager::matchId() const {
    NetClient& client = NetClient::of(const_cast<GameManager*>(this)->app());
    std::string room = client.CurrentRoom() ? client.CurrentRoom()->Name() : std::string("offline");
    int32_t seed = 0;
    if (NetRoom* r = client.CurrentRoom())
        r->CustomProperties().tryGet(RoomProps::ROOM_RANDOM_SEED, seed);
    return fmt::format("{}/{}/{}/{}", room, const_cast<GameManager*>(this)->app().scenes().activeSceneName(), seed,
                       matchStartTicks_);
}

// Copies all the bank needs into one value, so that the rewards do not depend on live objects. It
// reads the room, the player list and the remote settings, and changes none of the match's state.
MatchOutcome GameManager::matchOutcome() {
    MatchOutcome o;
    NetClient& client = NetClient::of(app());
    o.matchId = matchId();
    o.mode = static_cast<int>(roomMode(app()));
    auto standings = TopPlayersPanel::Standings(players);
    // Stays -1 when there is no local player or no NetView on it; the winner test below requires a
    // value of 0 or more, so such a match is never an individual win.
    int myView = -1;
    if (myPlayerData)
        if (const NetView* v = myPlayerData->gameObject().GetComponent<NetView>()) myView = v->ViewID();
    o.place = TopPlayersPanel::PlayerPlace(standings, myView);
    int myTeam = myPlayerData ? myPlayerData->TeamID() : -1;
    // Wingman is won by team, so both partners win together; the other modes compare the single
    // best player's view with ours.
    if (o.mode == static_cast<int>(GameMode::Wingman))
        o.winner = !standings.empty() && TopPlayersPanel::TopTeam(standings) == myTeam;
    else
        o.winner = myView >= 0 && TopPlayersPanel::TopOne(standings) == myView;
    o.bestContribution = TopPlayersPanel::LocalPlayerBestContribution(standings);
    if (myPlayerData) {
        o.matchMoney = myPlayerData->Money();
        o.matchScore = myPlayerData->Score();
    }
    // Outside a room the local player counts as one, which keeps the chain check below, with its
    // minimum of three, from passing.
    o.roomPlayers = client.CurrentRoom() ? client.CurrentRoom()->PlayerCount() : 1;
    o.listedPlayers = static_cast<int>(players.size());
    // Collects ranks of real opponents only: empty entries, the local player and, in Wingman,
    // players of the same team are left out. In a two against two match that leaves two ranks.
    for (PlayerData* p : players) {
        if (!p || p == myPlayerData) continue;
        if (o.mode == static_cast<int>(GameMode::Wingman) && p->TeamID() == myTeam) continue;
        o.opponentRanks.push_back(p->rank);
    }
    o.lastSecondsPlayerKills = countOfPlayersKillsQuest3;
    o.lastSecondsMobKills = countOfMobsKillsQuest3;
    const RemoteSettings& rs = RemoteSettings::Of(app());
    o.chainHours = rs.Get(RemoteFloat::WinInARowChallenge_TimerInHours);
    o.chainMoney = rs.Get(RemoteLong::WinInARowChallenge_MoneyAward);
    o.chainExp = rs.Get(RemoteLong::WinInARowChallenge_ExpAward);
    // The chain's window runs on the network clock; asked only when a chain can count.
    if (o.roomPlayers >= 3 && o.listedPlayers >= 3) o.nowTicks = DeviceClock::toTicks(GameData::GetNetworkTime());
    return o;
}

// Routes advert results by kind. For an interstitial, only failure and closing matter; for a
// rewarded video, whatever is neither a failure nor a closing counts as the reward. The handler
// captures this, so the subscription held in onAdvert_ must not outlive the manager.
void GameManager::subscribeEndOfMatch() {
    onAdvert_ = events<AdvertReport>(app()).subscribe([this](const AdvertReport& r) {
        if (r.kind == AdvertKind::Interstitial) {
            if (r.outcome == AdvertOutcome::FailedToLoad || r.outcome == AdvertOutcome::Failed) DeadAd_OnAdFailedToLoad();
            else if (r.outcome == AdvertOutcome::Closed) DeadAd_OnAdClosed();
        } else if (r.kind == AdvertKind::RewardedVideo) {
            if (r.outcome == AdvertOutcome::FailedToLoad || r.outcome == AdvertOutcome::Failed) Ad_OnAdFailed();
            else if (r.outcome == AdvertOutcome::Closed) Ad_OnAdClosed();
            else Ad_OnAdRewarded();
        }
    });
}

void GameManager::BindEndScreen(EndScreen& screen) {
    // Binding the same screen again must stop here, or each button would get a second listener and
    // one tap would act twice.
    if (end_ == &screen) return;
    end_ = &screen;
    // Fills only references that are still empty, so objects assigned earlier win over those of
    // the screen.
    auto take = [](Ref<GameObject>& mine, GameObject* theirs) {
        if (!mine && theirs) mine = theirs;
    };
    take(awardsPanel, screen.awards.get());
    take(watchAdBtn, objectOf(screen.watchAdver));
    take(gameOverLeaveBtn, objectOf(screen.QuitOnEndGameBtn));
    take(playNextBtn, screen.playNextBtn.get());
    take(playNextCountdown, screen.playNextTimer.get());
    take(moneyTxt, objectOf(screen.UIMoneyGameOver));
    take(expTxt, objectOf(screen.expTxt));
    take(gameOverCaption, objectOf(screen.caption));
    if (Button* b = screen.watchAdver.get()) b->onClick.AddListener([this] { WatchAdver(); });
    if (Button* b = screen.QuitOnEndGameBtn.get()) b->onClick.AddListener([this] { Leave(1); });
    if (Button* b = screen.skipArea.get())
        b->onClick.AddListener([] {
            // The first tap after the screen appeared; later taps change nothing.
            SkipAwards = true;
        });
    if (Button* b = screen.spawnForMoneyBtn.get()) b->onClick.AddListener([this] { SpawnForTheMoney(); });
    if (Button* b = screen.spawnForAdBtn.get()) b->onClick.AddListener([this] { SpawnForTheAd(); });
}

// ---- the end of the match ----

void GameManager::EndGame() {
    // The match can be ended from more than one place; everything below, such as slowing time and
    // starting the coroutine, must happen once, so the flag is tested first and set before any
    // other work.
    if (GameOver) return;
    AppScope scope(app());  // also when a caller outside the frame ends the match
    ++endGameCalls;
    GameOver = true;
    Time::setTimeScale(kSlowMotion);
    // Falls back to the global screen when none was bound, and binds it, because the methods
    // called below read end_ and not this local pointer.
    EndScreen* es = end_.get() ? end_.get() : EndScreen::inst();
    if (es && !end_) BindEndScreen(*es);
    if (roomMode(app()) == GameMode::PVE && es) setShown(es->deadInPVEPanel.get(), false);

    NetClient& client = NetClient::of(app());
    // The master sends its final clock to the others while still in the room, before CloseRoom.
    if (client.InRoom() && client.IsMasterClient() && pView_) pView_->RPC(Calls::UpdateTime, RpcTarget::Others, curretTime);
    if (AudioSystem* audio = AudioSystem::inst()) audio->EndGame();
    CloseRoom();

    // Kept in a member because the count-up and the advert reward read it long after this call
    // returns.
    lastOutcome = matchOutcome();
    Log::Info("Scoreboard place: {}", lastOutcome.place);
    // The match goes into the record on the device at once, in one write with its mark: a crash after this
    // keeps it, and reaching the end of this match again pays nothing.
    lastRewards = MatchBank::Bank(app().prefs(), SaveSystem::sv(), levelCurve(app()), lastOutcome);
    // Empty when the bank had already paid this match. Quests, award rows and leaderboards are
    // then skipped, and the screen plays with both bonuses at 0.
    if (lastRewards) {
        for (int q : lastRewards->questsCompleted) QuestHooks::announce(q);
        reportEndOfMatch(*lastRewards);
    }
    // Must come before GameOverImpact, which shows again, step by step, the money counter and
    // buttons hidden here.
    putInterfaceAway();
    StartCoroutine(GameOverImpact(lastRewards ? lastRewards->moneyBonus : 0, lastRewards ? lastRewards->expBonus : 0));

    SaveSystem::Hooks& h = SaveSystem::hooks();
    SaveSystem* saves = SaveSystem::inst();
    // Comes after banking, so the cloud copy is written once the match has been recorded. Both
    // hooks are optional and are tested before they are called.
    if (saves && saves->canSave && h.cloudSaveOpen && h.cloudSaveOpen() && h.writeCloudSave) h.writeCloudSave();

    Prefs& prefs = app().prefs();
    // Moves the tutorial on from 1 to 2, or from 3 to 4, once rang is 30 or more; other stages
    // stay as they are. It is read after banking, so it sees the save as that step left it.
    int tutorial = prefs.GetInt("GameplayTutorial", 0);
    if (tutorial == 1 && SaveSystem::sv().rang > 29) prefs.SetInt("GameplayTutorial", 2);
    else if (tutorial == 3 && SaveSystem::sv().rang > 29) prefs.SetInt("GameplayTutorial", 4);

    events<GameIsEnded>(app()).raise(GameIsEnded{lastOutcome.winner});
}

// Turns fresh rewards into award rows, achievements and leaderboard scores. It reads the save
// after banking, so level, rank and money are the new ones.
void GameManager::reportEndOfMatch(const MatchRewards& r) {
    const SaveData& sv = SaveSystem::sv();
    EndScreen* es = end_.get();
    // Walks from row to child to Text and quietly gives up at the first missing object.
    auto rowText = [es](int row, int child, const std::string& text) {
        GameObject* g = es ? es->awardRow(row) : nullptr;
        GameObject* c = g ? g->child(static_cast<size_t>(child)) : nullptr;
        if (Text* t = c ? c->GetComponent<Text>() : nullptr) t->text = text;
    };
    // Being active is the only mark GameOverImpact uses to find the rows it must present, so a row
    // left inactive here is never shown.
    for (int row : r.awardRows) setShown(es ? es->awardRow(row) : nullptr, true);
    if (r.newLevel != r.oldLevel) rowText(MatchRewardRules::kNewLevelRow, 2, "New Level!");
    // A gain needs its plus sign written out, while a loss below already carries its minus: 12
    // reads "+12 mmr" and -8 reads "-8 mmr". A change of 0 writes neither row.
    if (r.mmrChange >= 1) rowText(MatchRewardRules::kRatingUpRow, 2, fmt::format("Ranking Up\n<size=20>+{} mmr</size>", r.mmrChange));
    if (r.mmrChange < 0) rowText(MatchRewardRules::kRatingDownRow, 2, fmt::format("Ranking Down\n<size=20>{} mmr</size>", r.mmrChange));
    if (r.rankUp) {
        const auto& names = LangSystem::lng().playerRank;
        int count = static_cast<int>(names.size());
        // Clamped so that a rank outside the list still finds a name; the inner max keeps the
        // bounds valid when the list is empty, and the name is then left empty.
        int at = std::clamp(sv.rank, 0, std::max(count - 1, 0));
        std::string name = count ? names[static_cast<size_t>(at)] : std::string();
        // The number counts down from the top of the list: with 18 names, rank 17 shows #1 and
        // rank 15 shows #3.
        rowText(MatchRewardRules::kNewRankRow, 2, fmt::format("{}\n// #{}", name, count - sv.rank));
        GameObject* row = es ? es->awardRow(MatchRewardRules::kNewRankRow) : nullptr;
        GameObject* pic = row ? row->child(1) : nullptr;
        if (Image* img = pic ? pic->GetComponent<Image>() : nullptr)
            if (GameData* gd = GameData::inst(); gd && sv.rank >= 0 && static_cast<size_t>(sv.rank) < gd->ranksSprites.size())
                img->sprite = gd->ranksSprites[static_cast<size_t>(sv.rank)];
    }

    if (mapId == kSurvivalMap) {
        // Sent as thousandths, so a clock of 500 becomes 500000.
        GPGManager::UpdateScoreLeaderboard(GPGManager::leaderboardSurvTime, static_cast<int64_t>(curretTime * 1000));
        // These tests are independent, so a long run earns the lower levels too: 500 gives the
        // second and the first, 700 gives all three.
        if (curretTime > 660) GPGManager::GetTheAchiv(GPGManager::achivSurvLvl3);
        if (curretTime > 420) GPGManager::GetTheAchiv(GPGManager::achivSurvLvl2);
        if (curretTime > 180) GPGManager::GetTheAchiv(GPGManager::achivSurvLvl1);
    } else if (playerIsImmortal && Time::time() - startTime >= 0.85f * timeOfMatch && players.size() > 3) {
        // Needs the immortal flag still set, at least 85 percent of the match length played and
        // four or more listed players; for a length of 200 that means from 170 on.
        GPGManager::GetTheAchiv(GPGManager::achivImmortal);
    }
    if (sv.level >= levelCurve(app()).maxLevel()) GPGManager::GetTheAchiv(GPGManager::achivMaxLevel);
    // This test and the next are separate, so one match may go to both boards or to neither. The
    // money is widened to 64 bits before it is multiplied.
    if (singleplay)
        GPGManager::UpdateScoreLeaderboard(GPGManager::leaderboardSingleplayerBountyHunters,
                                           int64_t{lastOutcome.matchMoney} * kMillionths);
    if (!NetClient::of(app()).OfflineMode())
        GPGManager::UpdateScoreLeaderboard(GPGManager::leaderboardMultiplayerBountyHunters,
                                           int64_t{lastOutcome.matchMoney} * kMillionths);
    // Uses the total money of the save, unlike the two boards above, which use the money of this
    // match.
    GPGManager::UpdateScoreLeaderboard(GPGManager::leaderboardForbes, sv.money * kMillionths);
    GPGManager::UpdateScoreLeaderboard(GPGManager::leaderboardIntelligentsia, sv.rang);
}

// Swaps the play controls for the game over panel. A missing interface does not stop the panel
// from appearing, since the two halves are checked separately.
void GameManager::putInterfaceAway() {
    EndScreen* es = end_.get();
    if (MatchInterface* ui = ui_.get()) {
        for (GameObject* o : {ui->leftStick.get(), ui->rightStick.get(), ui->pauseBtn.get(), ui->takeWeaponBtn.get(),
                              ui->reloadWeaponBtn.get(), ui->useSkillBtn.get(), ui->veryFuncBtn.get(), ui->shop.get(),
                              ui->moneyGroup(), ui->healthGroup(), ui->AmmoGroup.get()})
            setShown(o, false);
        // The clock stays visible in single player and is hidden otherwise.
        setShown(ui->clock(), singleplay);
        if (GameObject* difficulty = GameObject::Find("Canvas/Difficulty")) setShown(difficulty, false);
    }
    if (!es) return;
    // These come back later: GameOverImpact shows the money counter first and the buttons at its
    // very end.
    for (GameObject* o : {objectOf(es->UIMoneyGameOver), objectOf(es->watchAdver), objectOf(es->QuitOnEndGameBtn),
                          es->playNextBtn.get()})
        setShown(o, false);
    setShown(es->gameOverPanel.get(), true);
}

// Computes one frame of the count-up without touching any state. Frames 1 to 25 show the value
// divided by the table entry, and the divisors rise and fall, so the number jitters on its way up.
// For 420, frame 0 shows 0, frame 1 shows 100, frame 4 shows 150, frame 5 drops to 140, frame 25
// shows 350, and frame 26 shows exactly 420.
std::string GameManager::ValueAnimeText(const Culture& culture, int value, int frame, const std::string& start,
                                        const std::string& end) {
    static constexpr float kDivisors[25] = {4.2f, 3, 2.6f, 2.8f, 3, 3.2f, 3.4f, 3.8f, 4, 4.2f, 3, 2.8f, 2.5f,
                                            2,    1.8f, 2.2f, 3, 2.8f, 2.5f, 2, 1.8f, 2.2f, 1.6f, 1.4f, 1.2f};
    if (frame <= 0) return start + "0" + end;
    if (frame > 25) return start + culture.FormatGrouped(int64_t{value}) + end;
    // The second and fifth frames divide as integers; the others in single precision, rounded half to even.
    int64_t shown = frame == 2 || frame == 5
                        ? value / 3
                        : static_cast<int64_t>(std::nearbyint(static_cast<float>(value) / kDivisors[frame - 1]));
    return start + culture.FormatGrouped(shown) + end;
}

// Reference and strings are taken by value because the coroutine outlives the caller's
// temporaries.
Routine GameManager::ValueAnime(Ref<Text> txt, int value, std::string start, std::string end) {
    const Culture culture = Culture::Get(app().prefs().GetString("Language", Culture::kDefaultName));
    // Frame 26 is the one that prints the exact value, so the loop must include it; code waiting
    // for the final text depends on it. The 26 waits take about 1.7 seconds, or 0.52 after a tap.
    for (int frame = 0; frame <= 26; ++frame) {
        // The reference is read again each frame, as the text may vanish between waits.
        if (Text* t = txt.get()) t->text = ValueAnimeText(culture, value, frame, start, end);
        if (frame < 26) co_await WaitForSecondsRealtime{wait(0.066f, 0.02f)};
    }
}

// Plays the end screen in a fixed order: score, money, award rows, bonuses, then buttons. The
// bonuses are held back from the first counts and added in a second round.
Routine GameManager::GameOverImpact(int64_t moneyBonus, int expBonus) {
    EndScreen* es = end_.get();
    const Culture culture = Culture::Get(app().prefs().GetString("Language", Culture::kDefaultName));
    AudioSystem* audio = AudioSystem::inst();
    Ref<Text> exp = es ? es->expTxt : Ref<Text>();
    int score = lastOutcome.matchScore;
    // Waits for a text to read its final value, playing the hover sound whenever it changed.
    auto countTo = [&](std::string target) -> Routine {
        std::string last;
        while (Text* t = exp.get()) {
            if (t->text == target) break;
            if (t->text != last && audio) audio->PlaySomeShit(audio->HoverSound, 0);
            last = t->text;
            co_await NextFrame{};
        }
    };
    // Each length is chosen when its wait begins, so a tap shortens the waits that follow and not
    // the one already running.
    co_await WaitForSecondsRealtime{wait(0.233f, 0.0699f)};
    StartCoroutine(ValueAnime(exp, score, "++ ", " exp"));
    co_await countTo("++ " + culture.FormatGrouped(int64_t{score}) + " exp");
    if (WidgetAnimation* a = es ? es->expAnime.get() : nullptr) a->Play("idle");
    co_await WaitForSecondsRealtime{wait(0.16f, 0.048f)};

    UIMoney* money = es ? es->UIMoneyGameOver.get() : nullptr;
    // With 1000 before the match, 1300 saved now and a bonus of 100, the first count runs from
    // 1000 to 1200 and the second one ends at 1300. If nothing was banked, it starts from the
    // saved money.
    const int64_t before = lastRewards ? lastRewards->moneyBefore : SaveSystem::sv().money;
    if (money) {
        money->gameObject().SetActive(true);
        if (money->anime) money->anime->Play("TextAppear");
        if (WidgetAnimation* a = es->expAnime.get()) a->Play("TextAppear");
        money->currentMoney = before;
        money->MoneyAnime(SaveSystem::sv().money - moneyBonus, true, "›› ", false);
    }
    co_await WaitForSecondsRealtime{wait(0.5f, 0.3f)};
    if (audio) audio->MoneyUpped();
    if (money) co_await WaitWhile{[money] { return money->isPlaying; }};

    if (GameObject* rows = es ? es->awardRows() : nullptr) {
        // The rows are collected first, then hidden, then shown one at a time. Three rows take
        // about 6.4 seconds, or 1.9 after a tap.
        std::vector<GameObject*> shown;
        for (auto& c : rows->children())
            if (c->activeSelf()) shown.push_back(c.get());
        if (!shown.empty()) {
            for (GameObject* r : shown) r->SetActive(false);
            setShown(es->awards.get(), true);
            co_await WaitForSecondsRealtime{wait(0.306f, 0.0918f)};
            for (GameObject* r : shown) {
                r->SetActive(true);
                if (audio) audio->Award();
                co_await WaitForSecondsRealtime{wait(2.02f, 0.606f)};
            }
        }
    }

    // Runs when either bonus is positive. The new prefix makes this target differ from the text
    // left by the first count, so the wait cannot end too early.
    if (moneyBonus > 0 || expBonus > 0) {
        co_await WaitForSecondsRealtime{wait(0.307f, 0.0921f)};
        StartCoroutine(ValueAnime(exp, score + expBonus, "+++ ", " exp!"));
        co_await countTo("+++ " + culture.FormatGrouped(int64_t{score} + expBonus) + " exp!");
        co_await WaitForSecondsRealtime{wait(0.16f, 0.048f)};
        if (money) {
            money->MoneyAnime(SaveSystem::sv().money, true, "››› ", false);
            co_await WaitWhile{[money] { return money->isPlaying; }};
        }
        co_await WaitForSecondsRealtime{wait(0.16f, 0.048f)};
    } else {
        co_await WaitForSecondsRealtime{wait(0.16f, 0.048f)};
    }

    // The buttons appear only after all counts are done; the one for the next match also needs
    // tutorial stage 5 or higher.
    if (es) {
        setShown(objectOf(es->watchAdver), true);
        setShown(objectOf(es->QuitOnEndGameBtn), true);
        setShown(es->playNextBtn.get(), app().prefs().GetInt("GameplayTutorial", 0) > 4);
    }
    // Set even when there is no screen, so it marks the end of the sequence and not that something
    // was visible.
    awardsShown = true;
}

// ---- co-op respawn and adverts ----

int GameManager::respawnPrice() const {
    // Each paid respawn raises the next price by one step: the first costs the base, the third the
    // base plus two steps. After a failed advert the price is the base alone, however many were
    // bought.
    return isWaitingAd ? kRespawnBasePrice : kRespawnPriceStep * countOfSpawnForMoney + kRespawnBasePrice;
}

void GameManager::showDeathPanel() {
    EndScreen* es = end_.get();
    if (!es) return;
    setShown(es->deadInPVEPanel.get(), true);
    if (Text* t = es->deadInPVECost.get()) t->text = std::string(GameData::CURRENCY) + std::to_string(respawnPrice());
}

// The coroutine is started on the character itself, not on this manager; without a character
// nothing happens.
void GameManager::respawn() {
    if (CharacterControl* cc = myCharacterControl) cc->StartCoroutine(cc->RandomSpawn(0));
}

void GameManager::SpawnForTheMoney() {
    Log::Info("SpawnForTheMoney");
    // Must be read first, because the next two lines change both values the price is computed
    // from.
    int price = respawnPrice();
    isWaitingAd = false;
    ++countOfSpawnForMoney;
    if (EndScreen* es = end_.get()) setShown(es->deadInPVEPanel.get(), false);
    // Money stops at 0: a player with 50 facing a price of 100 pays 50 and still respawns.
    if (PlayerData* me = myPlayerData) me->setMoney(std::max(0, me->Money() - price));
    PlaySound(audioMoneyInvestitation);
    respawn();
}

// Only starts the interstitial. The respawn happens later, when the report that it closed arrives;
// a failure leaves the panel up with the base price.
void GameManager::SpawnForTheAd() {
    Log::Info("SpawnForTheAd");
    DeadAd_OnAdOpening();
    AdsManager::inst().ShowInterstitial();
}

void GameManager::DeadAd_OnAdOpening() {
    Log::Info("DeadAd_OnAdOpening");
    RechangeMasterClient();
}

void GameManager::DeadAd_OnAdFailedToLoad() {
    Log::Info("Failed loading DeadAd");
    // Makes respawnPrice return the base price, matching the label written below; the next paid
    // respawn clears it.
    isWaitingAd = true;
    if (EndScreen* es = end_.get())
        if (Text* t = es->deadInPVECost.get()) t->text = std::string(GameData::CURRENCY) + std::to_string(kRespawnBasePrice);
    showLoading(false);
}

// Respawns without charge and adds the advert money. The count of paid respawns is left alone, so
// the next price does not rise.
void GameManager::DeadAd_OnAdClosed() {
    Log::Info("DeadAd just closed");
    if (EndScreen* es = end_.get()) setShown(es->deadInPVEPanel.get(), false);
    if (PlayerData* me = myPlayerData) me->setMoney(me->Money() + kRespawnAdvertReward);
    PlaySound(audioMoneyUp);
    respawn();
}

// Leaves the room before the video starts, so the reward has to rely on lastOutcome and not on the
// room.
void GameManager::WatchAdver() {
    LeaveRoom();
    // Both the member and the value kept by AdsManager go back to 0; AdRewarded sets both to 1.
    rewardID = 0;
    AdsManager::rewardID(app()) = 0;
    showLoading(true);
    AdsManager::inst().ShowRewardedVideo();
    EndScreen* es = end_.get();
    GameObject* label = es && es->watchAdver ? es->watchAdver->gameObject().child(0) : nullptr;
    if (Text* t = label ? label->GetComponent<Text>() : nullptr) t->text = LangSystem::lng().thanks + " :'›";
}

void GameManager::Ad_OnAdFailed() {
    Log::Info("Ad just failed");
    // In scene 0 the failure is only logged; label, loading view and time scale are left
    // untouched.
    if (app().scenes().activeSceneIndex() == 0) return;
    EndScreen* es = end_.get();
    GameObject* label = es && es->watchAdver ? es->watchAdver->gameObject().child(0) : nullptr;
    if (Text* t = label ? label->GetComponent<Text>() : nullptr) t->text = LangSystem::lng().nope;
    showLoading(false);
    // Puts back the slow speed of the ended match; during a running match the time scale is left
    // alone.
    if (GameOver) Time::setTimeScale(kSlowMotion);
}

void GameManager::Ad_OnAdClosed() {
    Log::Info("Ad just closed");
    showLoading(false);
    if (GameOver) Time::setTimeScale(kSlowMotion);
}

void GameManager::Ad_OnAdRewarded() {
    Log::Info("Reward for ad ++");
    StartCoroutine(AdRewarded());
}

// Pays the rewarded video from the stored match id and money, since the room has been left by now.
// The reward ids, the loading view and the time scale are handled before the bank is asked, so
// they are done even when it refuses; everything after it is for a fresh payment only.
Routine GameManager::AdRewarded() {
    co_await WaitForSecondsRealtime{0.1f};
    rewardID = 1;
    AdsManager::rewardID(app()) = 1;
    int64_t m = lastOutcome.matchMoney;
    showLoading(false);
    if (GameOver) Time::setTimeScale(kSlowMotion);
    // Paid once per match, and stored at once like the match itself.
    if (!MatchBank::BankAdvert(app().prefs(), SaveSystem::sv(), lastOutcome.matchId, m)) co_return;
    AdsManager::inst().ignoreAdRequest = true;
    // The survival map reports to the single player board, other maps to the multiplayer one. The
    // score is twice the match money, so 300 is sent as 600 times the factor.
    GPGManager::UpdateScoreLeaderboard(mapId == kSurvivalMap ? GPGManager::leaderboardSingleplayerBountyHunters
                                                             : GPGManager::leaderboardMultiplayerBountyHunters,
                                       m * 2 * kMillionths);
    GPGManager::GetTheAchiv(GPGManager::achivNeedMoreMoney);
    EndScreen* es = end_.get();
    if (!es) co_return;
    if (UIMoney* money = es->UIMoneyGameOver.get()) money->MoneyAnime(SaveSystem::sv().money, true, "›› ", false);
    if (Button* b = es->watchAdver.get()) {
        setAlpha(b->gameObject().GetComponent<Image>(), 0.4f);
        GameObject* label = b->gameObject().child(0);
        setAlpha(label ? label->GetComponent<Text>() : nullptr, 0.4f);
    }
    if (Button* q = es->QuitOnEndGameBtn.get()) setAlpha(q->gameObject().GetComponent<Image>(), 0.73f);
    if (AudioSystem* audio = AudioSystem::inst()) audio->MoneyUpped();
}

}  // namespace bw
