// The spawners on several devices: the single-play stages, the online mix of substitute bots and beasts, the
// boss's chance, and a new master taking over mid-wave.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "EnemyRoom.hpp"
#include "arena/BossAI.hpp"
#include "arena/SpawnBosses.hpp"
#include "audio/AudioSystem.hpp"
#include "engine/EngineTestSupport.hpp"

namespace bw::test {

namespace {

// The live enemies device d shows, by view id.
std::set<int> liveOn(EnemyRoom& r, size_t d) {
    AppScope s(r.app(d));
    std::set<int> ids;
    GameObject* group = GameObject::Find("Mobs");
    if (!group) return ids;
    for (size_t i = 0; i < group->childCount(); ++i) {
        GameObject* g = group->child(i);
        auto* e = g->GetComponent<EnemyAI>();
        if (e && g->activeSelf() && !e->isDead && !e->isReadyForSpawn) ids.insert(e->pView->ViewID());
    }
    return ids;
}

}  // namespace

TEST(Spawner, TheSinglePlayStageRisesAtItsTimes) {
    struct Case {
        float difficulty, seconds;
        int stage;
    };
    const Case cases[] = {
        {1, 0, 0},     {1, 116.9f, 0}, {1, 117, 1}, {1, 263.9f, 1}, {1, 264, 2}, {1, 420, 3},
        {1, 600, 4},   {1, 780, 5},    {1, 959, 5}, {1, 960, 6},    {1, 5000, 6},
        {2, 58.4f, 0}, {2, 58.5f, 1},  {0.5f, 234, 1},
    };
    for (const Case& c : cases) {
        auto app = makeApp("stages");
        serveRemote(*app, {{"OfflineDifficulty", static_cast<double>(c.difficulty)}});
        AppScope s(*app);
        EXPECT_EQ(SpawnMobs::stageAt(c.seconds), c.stage) << c.seconds << " s at difficulty " << c.difficulty;
    }
}

// Online, the spawner fills the room's empty places with humanoid bots (kinds 4 to 7, each kind its own
// team in a deathmatch) and sends beasts once they are filled.
TEST(Spawner, SubstituteBotsFillTheEmptyPlaces) {
    for (int humans = 1; humans <= 3; ++humans) {
        SCOPED_TRACE(std::to_string(humans) + " players");
        EnemyRoom r(GameMode::DM, true);
        for (int i = 0; i < humans; ++i) {
            r.join("P" + std::to_string(i), 1, i);
            r.steady(static_cast<size_t>(i));
        }
        int most = 0;
        bool beasts = false;
        for (int t = 0; t < 60 * 25; t += 10) {
            r.step(10);
            AppScope s(r.app(0));
            int bots = 0;
            for (const Ref<EnemyAI>& m : SpawnMobs::mobs()) {
                if (!m || m->isDead || m->isReadyForSpawn) continue;
                if (m->verMob >= 4) {
                    ++bots;
                    EXPECT_EQ(m->TeamID(), m->verMob + 10);
                } else {
                    beasts = true;
                }
            }
            most = std::max(most, bots);
        }
        EXPECT_EQ(most, 4 - humans) << "one bot per empty place";
        EXPECT_TRUE(beasts) << "beasts once the places are filled";
    }
}

// The boss comes at the music's half-match mark when the draw falls within the remote chance.
TEST(Spawner, TheBossComesByItsChance) {
    for (double chance : {0.0, 1.0}) {
        SCOPED_TRACE(chance);
        EnemyRoom r(GameMode::PVE, true);
        r.join("Alpha", 1, 0);
        serveRemote(r.app(0), {{"Spawn_ExterminatorChance", chance}});
        r.steady(0);
        ASSERT_TRUE(r.stepUntil([&] {
            AppScope s(r.app(0));
            return SpawnBosses::Boss() != nullptr;
        }, 180)) << "the boss waits in the pool";
        {
            AppScope s(r.app(0));
            EXPECT_FALSE(SpawnBosses::BossHasSpawned());
            AudioSystem::inst()->setMusicTime(AudioSystem::HalfMatchTime() + 0.5f);
        }
        r.seconds(3);
        AppScope s(r.app(0));
        BossAI* boss = SpawnBosses::Boss();
        EXPECT_EQ(SpawnBosses::BossHasSpawned(), chance > 0);
        EXPECT_EQ(!boss->isDead, chance > 0);
        if (chance > 0) {
            EXPECT_EQ(boss->TeamID(), SpawnBosses::kBossTeam);
            EXPECT_EQ(boss->verMob, EnemyAI::kBoss);
        }
    }
}

// The master leaves mid-wave: the next master's copies carry on, the spawner keeps spawning there, and the
// peers agree on the enemies: none frozen, doubled or lost.
TEST(Spawner, ANewMasterTakesOverTheWave) {
    EnemyRoom r(GameMode::PVE, true);
    r.join("Alpha", 1, 0);
    r.join("Bravo", 2, 0);
    r.join("Charlie", 3, 0);
    for (size_t i = 0; i < 3; ++i) r.steady(i);
    ASSERT_TRUE(r.stepUntil([&] { return liveOn(r, 0).size() >= 2; }, 60 * 20)) << "a wave is on";
    {
        AppScope s(r.app(0));
        NetClient::of(r.app(0)).LeaveRoom(false);
    }
    ASSERT_TRUE(r.stepUntil([&] {
        AppScope s(r.app(1));
        return NetClient::of(r.app(1)).IsMasterClient();
    }, 120));
    // The wave goes on under the new master: its enemies walk or fight on both peers.
    std::set<int> wave = liveOn(r, 1);
    EXPECT_EQ(wave, liveOn(r, 2));
    {
        AppScope s(r.app(1));
        for (int id : wave) {
            EnemyAI* e = NetClient::of(r.app(1)).findView(id)->gameObject().GetComponent<EnemyAI>();
            const Vector3 p0 = e->transform().position();
            const bool fought = r.stepUntil([&] { return e->isTarget || Vector3::Distance(p0, e->transform().position()) > 0.05f; }, 240);
            EXPECT_TRUE(fought) << e->gameObject().name << " stands frozen";
        }
    }
    // The new master kills the wave; its spawner brings the next one to both peers.
    for (int id : wave) {
        AppScope s(r.app(1));
        EnemyAI* e = NetClient::of(r.app(1)).findView(id)->gameObject().GetComponent<EnemyAI>();
        if (!e->isDead) e->pView->RPC("Hit", RpcTarget::All, int16_t{5000}, std::string("Bravo"), uint8_t{1}, false);
    }
    r.step(2);
    EXPECT_TRUE(liveOn(r, 1).empty() && liveOn(r, 2).empty()) << "the wave died on both peers";
    ASSERT_TRUE(r.stepUntil([&] {
        std::set<int> now = liveOn(r, 1);
        return !now.empty() && now == liveOn(r, 2);
    }, 60 * 30)) << "the next wave, the same on both peers";
    AppScope s(r.app(1));
    std::set<int> ids;
    for (const Ref<EnemyAI>& m : SpawnMobs::mobs()) ids.insert(m->pView->ViewID());
    EXPECT_EQ(ids.size(), SpawnMobs::mobs().size()) << "no pool entry twice";
}

}  // namespace bw::test
