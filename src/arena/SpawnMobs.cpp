/*
 * Keeps the arena supplied with mobs from a pool made once for the room. The master's coroutine
 * picks a mob kind, a team and a position, finds a free pool entry and sends it a stored spawn
 * call, then waits before the next. In single play Update turns match time into a wave, which sets
 * the mix of kinds and the pace; online, chooseOnline first fills empty seats with substitutes.
 * Peers that aren't master idle in the same coroutine and pick up the existing pool if they become
 * master.
 */
#include "arena/SpawnMobs.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "arena/EnemyAI.hpp"
#include "audio/AudioSystem.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/CinematicManager.hpp"
#include "combat/MatchState.hpp"
#include "combat/PlayerData.hpp"
#include "core/GameEnums.hpp"
#include "core/NetMessages.hpp"
#include "core/RoomMode.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Time.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetRoom.hpp"
#include "platform/net/NetView.hpp"
#include "platform/physics2d/Physics2D.hpp"
#include "platform/prefs/Prefs.hpp"
#include "progression/RemoteConfig.hpp"

namespace bw {

namespace {

// Negative on purpose: RandomBot treats only patterns above 0 as held.
constexpr int kNoPattern = -404;
constexpr float kPatternHold = 30;

}  // namespace

std::vector<Ref<EnemyAI>>& SpawnMobs::mobs() {
    struct Pool {
        std::vector<Ref<EnemyAI>> list;
    };
    return App::current().state<Pool>().list;
}

void SpawnMobs::Deserialize(const FieldReader& f) {
    // The keys count from 1 while the array counts from 0, so upointX[0] is read from "upointX1".
    for (size_t i = 0; i < upointX.size(); ++i) f.read("upointX" + std::to_string(i + 1), upointX[i]);
    BW_READ_FIELDS(f, pointY1, pointY2, mobPref, countOfMobs, setTimeSpawn);
    std::vector<GameObject*> posts;
    std::vector<int> faceRight;
    f.read("pointsForSnipers", posts);
    f.read("pointsForSnipersFaceRight", faceRight);
    // Pairs the two lists by position; a post without an entry in the second list faces right.
    for (size_t i = 0; i < posts.size(); ++i)
        pointsForSnipers.push_back({posts[i], i < faceRight.size() ? faceRight[i] != 0 : true});
}

void SpawnMobs::Awake() {
    SceneSingleton<SpawnMobs>::bindInstance(app(), *this, this);
    bindSpawnArea(app(), *this);
    if (!hasMarkers()) Log::Error("SpawnMobs '{}': six horizontal and two height markers are needed", gameObject().name);
    // Falls back to the outermost markers, each facing inwards. The list is therefore never empty
    // after Awake, which the random pick in spawnMobs depends on.
    if (pointsForSnipers.empty() || !pointsForSnipers[0].point)
        pointsForSnipers = {{upointX[0], true}, {upointX[5], false}};
}

void SpawnMobs::OnDestroy() {
    SceneSingleton<SpawnMobs>::unbindInstance(app(), this);
    unbindSpawnArea(app());
    mobs().clear();
}

int SpawnMobs::playerCount() const {
    NetRoom* room = NetClient::of(app()).CurrentRoom();
    return room ? room->PlayerCount() : 1;
}

bool SpawnMobs::masterInRoom() const {
    const NetClient& c = NetClient::of(app());
    return c.InRoom() && c.IsMasterClient();
}

void SpawnMobs::Start() {
    mobs().clear();
    MatchState* gm = MatchState::inst();
    // A staged scene brings its own enemies.
    if (mobPref.empty() || (gm && gm->mapId == -1) || CinematicManager::inst()) return;
    StartCoroutine(spawnMobs());
}

// Settles the pool's size and pace, then makes the objects if nobody has. The size comes first
// because a later master, who finds the pool already made, still needs countOfMobs for its own
// spawn loop.
void SpawnMobs::makePool() {
    NetClient& client = NetClient::of(app());
    // A positive count from the scene is kept as it is. Once worked out, the count is positive
    // too, so a second call doesn't add the seats again.
    if (countOfMobs <= 0) {
        if (roomMode(app()) != GameMode::Offline) {
            setTimeSpawn = 1;
            // With a configured value of 3 this gives 6, or 18 while the tutorial value is 4 or
            // lower. A room for four then adds 3, making 9 or 21.
            countOfMobs = static_cast<int>(std::floor(2 * RemoteConfig::Get(RemoteFloat::PVPCountOfMobs)));
            if (app().prefs().GetInt("GameplayTutorial", 0) <= 4) {
                countOfMobs *= 3;
                setTimeSpawn *= 0.9f;
            }
        } else {
            countOfMobs = 100;
            setTimeSpawn = 4 / RemoteConfig::Get(RemoteFloat::OfflineDifficulty);
        }
        NetRoom* room = client.CurrentRoom();
        countOfMobs += (room ? room->MaxPlayers() : 1) - 1;
    }
    // Entries already in the list mean another master made the pool, and making it again would
    // double it.
    if (poolMade_ || !mobs().empty()) {
        poolMade_ = true;
        return;
    }
    poolMade_ = true;
    for (int i = 0; i < countOfMobs; ++i)
        if (!client.InstantiateRoomObject(mobPref, EnemyAI::kPoolPosition)) break;
}

void SpawnMobs::ClearNullMobs() {
    std::erase_if(mobs(), [](const Ref<EnemyAI>& m) { return !m; });
}

// Counts the thresholds that the scaled time has reached, from 0 to 6. At difficulty 1, 264
// seconds gives stage 2; at difficulty 2, 60 seconds counts as 120 and gives stage 1.
int SpawnMobs::stageAt(float seconds) {
    const float s = seconds * RemoteConfig::Get(RemoteFloat::OfflineDifficulty);
    constexpr float kStages[] = {117, 264, 420, 600, 780, 960};
    int stage = 0;
    while (stage < 6 && s >= kStages[stage]) ++stage;
    return stage;
}

void SpawnMobs::Update() {
    MatchState* gm = MatchState::inst();
    if (!gm || !gm->singleplay || gm->mapId == -1) return;
    int stage = stageAt(gm->curretTime);
    // The event and the music change fire only when the stage moves, not on each frame.
    if (stage == wave) return;
    wave = stage;
    raiseEvent(DifficultyChanged{stage});
    if (AudioSystem* audio = AudioSystem::inst()) audio->GameOfflineMusic(stage);
}

// Recounts the living mobs of kind 4 and up, and notes the team of those on side 0 or 1.
// WhoIsMissing reads that list, so this must run before it.
void SpawnMobs::CalculateSubstitutes() {
    playersSubstituteCount = 0;
    teammatesSubstitutes.clear();
    for (const Ref<EnemyAI>& r : mobs()) {
        EnemyAI* m = r.get();
        if (!m || m->isDead || m->verMob < 4) continue;
        ++playersSubstituteCount;
        if (m->TeamID() == 0 || m->TeamID() == 1) teammatesSubstitutes.push_back(m->TeamID());
    }
}

int SpawnMobs::WhoIsMissing() const {
    switch (roomMode(app())) {
        case GameMode::Offline:
        case GameMode::PVE: return 10;
        case GameMode::Wingman: {
            int p0 = 0;
            if (MatchState* gm = MatchState::inst())
                for (PlayerData* pd : gm->players)
                    if (pd && pd->characterControl && pd->characterControl->TeamID() == 0) ++p0;
            // Side 0 is filled up to two first, players and substitutes together. With one player
            // and no substitute there, 0 >= 1 fails and the answer is 0; with one substitute, it
            // is 1.
            int s0 = static_cast<int>(std::count(teammatesSubstitutes.begin(), teammatesSubstitutes.end(), 0));
            return s0 >= 2 - p0 ? 1 : 0;
        }
        // Builds a team number from the kind, for example 15 for kind 5, so randomBot must be
        // chosen before this is called.
        default: return randomBot + 10;
    }
}

int SpawnMobs::RandomBot(int pattern) {
    const float now = Time::time();
    // While a drawn pattern is held, it overrides the one the caller asked for.
    if (randomBotPattern > 0 && now < randomBotPatternTimeout) pattern = randomBotPattern;
    else if (randomBotPattern != kNoPattern && now >= randomBotPatternTimeout) randomBotPattern = kNoPattern;
    Random& rnd = app().random();
    const float r = rnd.Range(0.0f, 100.0f);
    switch (pattern) {
        case 0: return rnd.Range(0, 2) == 0 ? 1 : 3;
        case 1: return r < 37 ? 2 : 3;
        case 2: return r < 37 ? 4 : 1;
        case 3: return r < 25 ? 1 : r < 50 ? 2 : r < 85 ? 4 : 7;
        // The bounds add up: a 25% chance of kind 1, 25% of 2, 35% of 4 and 15% of 7. A draw of 60
        // gives 4.
        case 4: return r < 10 ? 4 : r < 20 ? 5 : r < 30 ? 6 : 1;
        case 5: return r < 20 ? 4 : r < 40 ? 5 : r < 80 ? 6 : 7;
        default: {
            // Waves without a mix of their own, such as 6, borrow one of the patterns 0 to 5.
            // Patterns 1 to 5 are held for 30 seconds, while 0 lasts for this one mob.
            int drawn = rnd.Range(0, 6);
            if (drawn >= 1) {
                randomBotPattern = drawn;
                randomBotPatternTimeout = now + kPatternHold;
            }
            // Goes one level deep at most, because each value from 0 to 5 has its own case.
            return RandomBot(drawn);
        }
    }
}

// Shortens the base pause as the waves rise, but not below 0.1 s. From a base of 4, pattern 2
// gives 2.5 and pattern 0 at 40 s gives 3.8.
void SpawnMobs::TimeSpawn(int pattern, float& timeSpawn) const {
    MatchState* gm = MatchState::inst();
    const float t = gm ? gm->curretTime : 0;
    float d = 0;
    switch (pattern) {
        case 0: d = -0.4f * std::min(t / 80, 1.0f); break;
        case 1: d = -0.8f; break;
        case 2: d = -1.5f; break;
        case 3: d = -1.7f; break;
        case 4: d = -2; break;
        case 5: d = -2.2f; break;
        default: d = -2.2f * t / 900; break;
    }
    timeSpawn = std::max(setTimeSpawn + d, 0.1f);
}

void SpawnMobs::chooseOnline() {
    MatchState* gm = MatchState::inst();
    NetRoom* room = NetClient::of(app()).CurrentRoom();
    const int c = app().random().Range(0, 100);
    CalculateSubstitutes();
    const float R = gm ? gm->curretTime : 0;
    const float T = gm ? gm->timeOfMatch : 1;
    const int empty = room ? room->MaxPlayers() - room->PlayerCount() : 0;
    // In a room for eight with five players, up to three substitutes are put in before ordinary
    // mobs come again.
    if (playersSubstituteCount < empty) {
        // The draw runs from 0 to 99, so c <= 50 is a 51% chance. Kinds 6 and 7 drop out as the
        // match goes on.
        if (R > 0.7f * T) randomBot = c <= 50 ? 4 : 5;
        else if (R > 0.5f * T) randomBot = c <= 10 ? 4 : c <= 45 ? 5 : 6;
        else randomBot = c <= 10 ? 4 : c <= 45 ? 5 : c <= 80 ? 6 : 7;
        teamID = WhoIsMissing();
        return;
    }
    // Kind 1 comes in 40% of draws. The rest are all kind 3 in the second half of the match;
    // before that they split into 35% kind 3 and 25% kind 2.
    randomBot = c < 40 ? 1 : (R > 0.5f * T || c < 75) ? 3 : 2;
    teamID = 10;
}

Routine SpawnMobs::spawnMobs() {
    Random& rnd = app().random();
    for (;;) {
        co_await WaitForSeconds{2};
        if (!masterInRoom()) {
            co_await WaitForSeconds{10};
            continue;
        }
        // The pool is made by the first master in the room; a later master finds it there.
        makePool();
        // Removes entries whose mob has gone before the index starts walking the list.
        ClearNullMobs();
        for (;;) {
            MatchState* gm = MatchState::inst();
            const bool single = gm && gm->singleplay;
            float timeSpawn = setTimeSpawn;
            if (single) {
                randomBot = RandomBot(wave);
                TimeSpawn(wave, timeSpawn);
                teamID = 10;
            } else {
                chooseOnline();
            }

            bool faceRight = true;
            GameObject* x1 = pointX1();
            GameObject* x6 = pointX6();
            const float y1 = pointY1 ? pointY1->transform().position().y : 0;
            const float y2 = pointY2 ? pointY2->transform().position().y : 0;
            if (randomBot != EnemyAI::kSniper) {
                co_await WaitForEndOfFrame{};
                for (;;) {
                    const float a = x1 ? x1->transform().position().x : 0, b = x6 ? x6->transform().position().x : 0;
                    spawnPos = {rnd.Range(a, b), rnd.Range(y1, y2), 0};
                    // A short ray upwards tests the spot. If it hits something, a new spot is
                    // drawn on the next frame, so a crowded arena doesn't stall this one.
                    if (!Physics2D::Raycast({spawnPos.x, spawnPos.y}, {0, 1}, 0.3f, layerMaskForSpawn)) break;
                    co_await WaitForEndOfFrame{};
                }
            } else {
                randomPoint = rnd.Range(0, static_cast<int>(pointsForSnipers.size()));
                const PointForSnipers& post = pointsForSnipers[static_cast<size_t>(randomPoint)];
                faceRight = post.faceToRight;
                const float px = post.point ? post.point->transform().position().x : 0;
                const float dx = rnd.Range(0.0f, 2.0f);
                // Shifts the post by up to 2 units in the direction it faces, so that snipers at
                // one post don't all stand on the same spot.
                spawnPos = {faceRight ? px + dx : px - dx, rnd.Range(y1, y2), 0};
            }

            // A free entry among the first N.
            EnemyAI* entry = nullptr;
            for (;;) {
                auto& list = mobs();
                if (list.empty()) co_return;
                // Each player in the room takes one entry out of use: with 9 mobs and 3 players,
                // only indices 0 to 5 are tried.
                const int n = countOfMobs - playerCount();
                if (mobIndex < 0 || mobIndex >= static_cast<int>(list.size())) mobIndex = 0;
                EnemyAI* m = list[static_cast<size_t>(mobIndex)].get();
                if (!m) {
                    Log::Warning("Check on possibility of spawn Mob at {}", mobIndex);
                    // The list shrinks and its indices shift, so the search starts again from 0.
                    ClearNullMobs();
                    mobIndex = 0;
                    co_await WaitForSeconds{1};
                    continue;
                }
                if (m->isReadyForSpawn && mobIndex < n) {
                    entry = m;
                    break;
                }
                // The end of the usable entries was reached without a free one; the pause lets
                // some become free and keeps this loop from spinning.
                if (mobIndex >= n - 1 || mobIndex == static_cast<int>(list.size()) - 1) {
                    mobIndex = 0;
                    co_await WaitForSeconds{1};
                } else {
                    ++mobIndex;
                }
            }

            while (MatchState::inst() && MatchState::inst()->freezeTime) co_await WaitForSeconds{0.5f};
            // Master status may have passed on during the waits above. Leaving the inner loop
            // returns to the check at the top of the outer one.
            if (!masterInRoom()) break;
            Ref<EnemyAI> held(entry);
            // The entry may have been taken or have gone during the freeze wait, so everything is
            // drawn anew.
            if (!held || !held->isReadyForSpawn) continue;
            entry->gameObject().SetActive(true);
            // Keeps one stored spawn per mob; otherwise a late joiner would replay every earlier
            // life of this entry.
            NetClient::of(app()).RemoveStoredCalls(*entry->pView, Calls::Spawn);
            entry->pView->RPC(Calls::Spawn, RpcTarget::AllStored, static_cast<uint8_t>(randomBot), spawnPos.x, spawnPos.y,
                              static_cast<uint8_t>(std::clamp(teamID, 0, 255)));
            // The spawn call carries no facing, so a sniper is turned the way of its post
            // afterwards.
            if (randomBot == EnemyAI::kSniper && held) entry->Flip(faceRight, true);
            co_await WaitForSeconds{timeSpawn};

            if (!masterInRoom()) break;
            const int n = countOfMobs - playerCount();
            // Moves on to the next entry so that the pool is used in turn. The limit is worked out
            // again, as players may have come or gone during the pause, and each wrap to 0 costs
            // an extra second.
            if (mobIndex < n - 1 && mobIndex < static_cast<int>(mobs().size()) - 1) {
                ++mobIndex;
            } else {
                mobIndex = 0;
                co_await WaitForSeconds{1};
            }
        }
    }
}

}  // namespace bw
