/*
 * Decides when and where the boss enters the arena. One coroutine first sees that a boss object
 * exists, then waits for the right moment of the match, and finally looks for a free spot beside
 * the richest soldier and sends the spawn call. The boss reference and the has-spawned flag live
 * in per-App state, so the static accessors and the coroutine work on the same values. Master
 * status is looked up again on each attempt, because it can pass to another peer during the waits.
 */
#include "arena/SpawnBosses.hpp"

#include <algorithm>

#include "arena/BossAI.hpp"
#include "audio/AudioSystem.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/MatchState.hpp"
#include "combat/PlayerData.hpp"
#include "core/NetMessages.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetView.hpp"
#include "platform/physics2d/Physics2D.hpp"
#include "progression/RemoteConfig.hpp"
#include "core/LayerMasks.hpp"

namespace bw {

namespace {

constexpr uint32_t kBossSpawnBlockers = Layers::bit(13) | Layers::bit(14) | Layers::bit(16) | Layers::bit(17);
// Pins the layer set to its number: 8192 + 16384 + 65536 + 131072 for bits 13, 14, 16 and 17.
static_assert(kBossSpawnBlockers == 221184);

struct BossState {
    bool hasSpawned = false;
    Ref<BossAI> boss;
};

// The soldier of the player with the most match money (the first of equals).
CharacterControl* richestSoldier(MatchState& gm) {
    PlayerData* best = nullptr;
    for (PlayerData* pd : gm.players)
        if (pd && pd->characterControl && (!best || pd->Money() > best->Money())) best = pd;
    return best ? best->characterControl : nullptr;
}

}  // namespace

bool& SpawnBosses::BossHasSpawned() { return App::current().state<BossState>().hasSpawned; }

BossAI* SpawnBosses::Boss() { return App::current().state<BossState>().boss.get(); }

void SpawnBosses::setBoss(BossAI* boss) { App::current().state<BossState>().boss = boss; }

void SpawnBosses::Deserialize(const FieldReader& f) { BW_READ_FIELDS(f, bossPref); }

void SpawnBosses::Start() {
    // Clears the flag left by an earlier match in the same App; the boss reference is not touched.
    app().state<BossState>().hasSpawned = false;
    StartCoroutine(bossRoutine());
}

Routine SpawnBosses::bossRoutine() {
    BossState& s = app().state<BossState>();
    // The boss object is made by the first master in the room; a later master finds it there.
    for (;;) {
        NetClient& client = NetClient::of(app());
        if (s.boss) break;
        if (client.InRoom() && client.IsMasterClient()) {
            client.InstantiateRoomObject(bossPref, {1, -6, 0});
            break;
        }
        co_await WaitForSeconds{1};
    }
    MatchState* gm = MatchState::inst();
    if (!gm) co_return;
    // Online the boss comes once, so a flag that is already set ends the routine; single play goes
    // on to repeat.
    if (!gm->singleplay && s.hasSpawned) co_return;
    if (EnemyAI::tutorialEasing(app())) co_return;
    if (gm->singleplay) {
        while (MatchState::inst() && MatchState::inst()->curretTime <= 423) co_await WaitForSeconds{0.5f};
    } else {
        for (;;) {
            AudioSystem* audio = AudioSystem::inst();
            if (audio && audio->MusicTime() >= AudioSystem::HalfMatchTime()) break;
            co_await WaitForSeconds{0.5f};
        }
        // Drawn once by each peer before its role matters. With a chance of 0.3, a draw of 0.5
        // ends this peer's routine for the match.
        if (app().random().value() > RemoteConfig::Get(RemoteFloat::Spawn_ExterminatorChance)) co_return;
    }
    Random& rnd = app().random();
    for (;;) {
        gm = MatchState::inst();
        if (!gm) co_return;
        if (gm->freezeTime) {
            co_await WaitForSeconds{0.5f};
            continue;
        }
        NetClient& client = NetClient::of(app());
        CharacterControl* richest = richestSoldier(*gm);
        // Nothing ends here: a peer that isn't master, or has no target or boss yet, looks again
        // in ten seconds and so can take over later.
        if (!client.InRoom() || !client.IsMasterClient() || !richest || !s.boss) {
            co_await WaitForSeconds{10};
            continue;
        }
        Vector3 p = richest->transform().position();
        const float d = gm->singleplay ? 7.0f : 1.3f;
        Vector2 u{};
        for (;;) {
            Vector2 v = rnd.insideUnitCircle();
            // A vector this close to zero has no usable direction. Otherwise only the direction
            // counts: (0.3, 0.4) becomes (0.6, 0.8), which at distance 1.3 is an offset of (0.78,
            // 1.04).
            u = v.magnitude() < 1e-5f ? Vector2{} : v.normalized();
            if (!Physics2D::Raycast({p.x, p.y}, u, d, kBossSpawnBlockers)) break;
            // The way is blocked, so another direction is drawn on the next fixed step; waiting
            // keeps a hemmed-in target from stalling the frame.
            co_await WaitForFixedUpdate{};
        }
        // Fetched again because the search may have waited, and the boss could have gone
        // meanwhile.
        BossAI* boss = s.boss.get();
        if (!boss || !boss->pView) continue;
        s.hasSpawned = true;
        boss->gameObject().SetActive(true);
        // Drops the previous stored spawn first, so that a late joiner replays just the latest
        // one.
        client.RemoveStoredCalls(*boss->pView, Calls::Spawn);
        boss->pView->RPC(Calls::Spawn, RpcTarget::AllStored, static_cast<uint8_t>(EnemyAI::kBoss), p.x + d * u.x,
                         p.y + d * u.y, static_cast<uint8_t>(kBossTeam));
        if (!gm->singleplay) co_return;
        co_await WaitForSeconds{180};
    }
}

}  // namespace bw
