// A staged scene on several devices: the soldier enters as the controller says, the enemies placed in the scene
// come in by themselves at their times and places, no mobs come, and kills pay the killer's player data. Also
// the shield's "IsFriend" parameter, which tells each device whether an enemy is on its side.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EnemyRoom.hpp"
#include "arena/ArenaEvents.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/CinematicManager.hpp"
#include "combat/CombatEvents.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/engine/Events.hpp"

namespace bw::test {

namespace {

// The co-op room in the staged scene, its spawner left on so that it could bring mobs if it would.
struct StagedRoom : EnemyRoom {
    StagedRoom() : EnemyRoom(GameMode::PVE, true) { room.scene = "Staged_0"; }

    // Alpha (the master) and Bravo on the players' side, neither of them to be hurt to death.
    void joinBoth() {
        join("Alpha", 1, 0);
        join("Bravo", 2, 0);
        steady(0);
        steady(1);
    }

    // Device d's copy of the enemy placed with view id `view`.
    EnemyAI* placed(size_t d, int view) const {
        NetView* v = NetClient::of(app(d)).findView(view);
        return v ? v->gameObject().GetComponent<EnemyAI>() : nullptr;
    }
};

struct Placed {
    const char* what;
    int view;
    int kind, team;
    Vector2 at;
    double delay;
    bool facesRight;
};

// As placed in the scene.
const Placed kPlaced[] = {
    {"the player-like bot", 62, 8, 0, {-14, -1.2f}, 1.5, true},
    {"the beast", 60, 1, 10, {3, -1.5f}, 2.0, false},
    {"the shield gunner", 61, 5, 10, {8, -1.0f}, 3.0, false},
};

}  // namespace

TEST(StagedScene, PlacedEnemiesComeInOnTheirOwnAndNoMobsDo) {
    StagedRoom r;
    r.joinBoth();
    constexpr size_t kRows = std::size(kPlaced);
    double cameAt[2][kRows] = {};
    for (size_t d = 0; d < 2; ++d)
        for (size_t i = 0; i < kRows; ++i) {
            AppScope s(r.app(d));
            ASSERT_TRUE(r.placed(d, kPlaced[i].view)) << kPlaced[i].what;
            ASSERT_TRUE(r.placed(d, kPlaced[i].view)->isDead) << kPlaced[i].what << " came before its time";
        }
    for (int frame = 0; frame < 60 * 4; ++frame) {
        r.step();
        for (size_t d = 0; d < 2; ++d)
            for (size_t i = 0; i < kRows; ++i)
                if (cameAt[d][i] == 0 && !r.placed(d, kPlaced[i].view)->isDead) {
                    cameAt[d][i] = r.app(0).time().time;
                    AppScope s(r.app(d));
                    const EnemyAI& e = *r.placed(d, kPlaced[i].view);
                    SCOPED_TRACE(std::string(kPlaced[i].what) + " on device " + std::to_string(d));
                    EXPECT_EQ(e.verMob, kPlaced[i].kind);
                    EXPECT_EQ(e.TeamID(), kPlaced[i].team);
                    EXPECT_NEAR(e.transform().position().x, kPlaced[i].at.x, 1e-4f);
                    EXPECT_NEAR(e.transform().position().y, kPlaced[i].at.y, 1e-4f);
                }
    }
    r.step(3);  // the master's turn reaches every peer
    for (size_t d = 0; d < 2; ++d) {
        AppScope s(r.app(d));
        for (size_t i = 0; i < kRows; ++i) {
            SCOPED_TRACE(std::string(kPlaced[i].what) + " on device " + std::to_string(d));
            // From the master's arena opening; the other peers a frame later at most.
            EXPECT_NEAR(cameAt[d][i], kPlaced[i].delay + (d == 0 ? 0 : 1.0 / 60), 1.1 / 60);
            EXPECT_EQ(r.placed(d, kPlaced[i].view)->facingRight, kPlaced[i].facesRight);
        }
    }
    EXPECT_EQ(r.placed(0, 62)->botGun, 6) << "the bot carries the gun it was placed with";

    r.seconds(8);
    for (size_t d = 0; d < 2; ++d) {
        AppScope s(r.app(d));
        GameObject* group = GameObject::Find("Mobs");
        ASSERT_TRUE(group);
        EXPECT_EQ(group->childCount(), kRows) << "no pool and no mobs on device " << d;
    }
}

// The master leaves before any placed enemy's time: the next master brings them in, once, on every peer left.
TEST(StagedScene, ANewMasterBringsThePlacedEnemiesIn) {
    StagedRoom r;
    r.join("Alpha", 1, 0);
    r.join("Bravo", 2, 0);
    r.join("Charlie", 3, 0);
    for (const Placed& p : kPlaced) ASSERT_TRUE(r.placed(0, p.view)->isDead) << p.what << " came before its time";
    {
        AppScope s(r.app(0));
        NetClient::of(r.app(0)).LeaveRoom(false);
    }
    r.seconds(4);
    for (size_t d = 1; d < 3; ++d) {
        AppScope s(r.app(d));
        ASSERT_TRUE(NetClient::of(r.app(d)).InRoom());
        for (const Placed& p : kPlaced) {
            SCOPED_TRACE(std::string(p.what) + " on device " + std::to_string(d));
            const EnemyAI& e = *r.placed(d, p.view);
            EXPECT_FALSE(e.isDead);
            EXPECT_EQ(e.verMob, p.kind);
            EXPECT_EQ(e.facingRight, p.facesRight);
            EXPECT_EQ(e.HPOnSpawn, e.HP) << "unhurt";
        }
    }
    AppScope s(r.app(1));
    EXPECT_TRUE(NetClient::of(r.app(1)).IsMasterClient());
}

// The soldier enters at the controller's marker as its character, with its weapon and money, facing the way
// the marker's x scale says.
TEST(StagedScene, TheSoldierEntersAsTheControllerSays) {
    struct Case {
        float markerScaleX;
        bool facesRight;
    };
    for (const Case c : {Case{1, true}, Case{-1, false}}) {
        SCOPED_TRACE("marker scale " + std::to_string(c.markerScaleX));
        StagedRoom r;
        r.join("Alpha", 1, 0);
        {
            AppScope s(r.app(0));
            GameObject* marker = CinematicManager::inst()->localPlayerSpawnPosition.get();
            ASSERT_TRUE(marker);
            marker->transform().setLocalScale({c.markerScaleX, 1, 1});
            r.soldiers[0]->StartCoroutine(r.soldiers[0]->RandomSpawn(0));
        }
        r.join("Bravo", 3, 0);
        r.step(5);
        for (size_t d = 0; d < 2; ++d) {
            AppScope s(r.app(d));
            const CharacterControl& alpha = *r.on(d, 0);
            SCOPED_TRACE("device " + std::to_string(d));
            EXPECT_NEAR(alpha.transform().position().x, -6, 1e-3f);
            EXPECT_NEAR(alpha.transform().position().y, -1.5f, 1e-3f);
            EXPECT_EQ(alpha.facingRight, c.facesRight);
            EXPECT_EQ(alpha.plChar, 2) << "the controller's character, not the saved one";
            EXPECT_EQ(alpha.plGun, 7);
            EXPECT_EQ(r.data(d, 0)->Money(), 250);
        }
        AppScope s(r.app(0));
        EXPECT_FALSE(r.data(0, 0)->HaveATeammate()) << "a staged scene has no teammate shares";
    }
}

// A kill pays the killer's player data: a soldier's through the ordinary reward, a bot's on top of the money
// it carries; the ranking is told either way.
TEST(StagedScene, KillsPayTheKillersPlayerData) {
    StagedRoom r;
    r.joinBoth();
    int16_t paid = 0;
    int rankings = 0;
    auto died = events<EnemyDied>(r.app(0)).subscribe([&](const EnemyDied& e) { paid = e.money; });
    auto ranked = events<RankingChanged>(r.app(0)).subscribe([&](const RankingChanged&) { ++rankings; });
    // Each as soon as it is in on both devices, before the enemies meet one another.
    auto in = [&](int view) { return !r.placed(0, view)->isDead && !r.placed(1, view)->isDead; };

    ASSERT_TRUE(r.stepUntil([&] { return in(60); }, 60 * 3));
    r.hitEnemy(0, *r.placed(0, 60), 1000, "Alpha", 1);
    r.step(3);
    ASSERT_GT(paid, 0);
    EXPECT_EQ(r.data(0, 0)->Money(), 250 + paid) << "on the soldier's own device";
    EXPECT_TRUE(r.stepUntil([&] { return r.data(1, 0)->Money() == 250 + paid; }, 30)) << "and told to the others";
    EXPECT_GT(rankings, 0);

    rankings = 0;
    paid = 0;
    ASSERT_TRUE(r.stepUntil([&] { return in(61); }, 60 * 2));
    ASSERT_EQ(r.placed(0, 62)->money, 0);
    r.hitEnemy(0, *r.placed(0, 61), 1000, "Mob_62", 1);
    r.step(3);
    ASSERT_GT(paid, 0);
    for (size_t d = 0; d < 2; ++d) EXPECT_EQ(r.placed(d, 62)->money, paid) << "device " << d;
    AppScope s(r.app(0));
    const PlayerData* bot = r.placed(0, 62)->gameObject().GetComponent<PlayerData>();
    ASSERT_TRUE(bot);
    EXPECT_EQ(bot->nickname, "Rook");
    EXPECT_EQ(bot->Money(), 30 + paid) << "on the master, which runs the bot";
    EXPECT_GT(rankings, 0);
}

// Each device sees an enemy as a friend when it is on that device's soldier's team: the shield's "IsFriend"
// parameter is 1 there and the body plays the " Friend" states.
TEST(StagedScene, TheShieldTellsEachDeviceWhoIsAFriend) {
    struct Case {
        int team;
        bool friendOf[2];
    };
    EnemyRoom r(GameMode::DM);
    r.join("Alpha", 1, 1);
    r.join("Bravo", 2, 2);
    r.place(0, {-15, -1.5f});
    r.place(1, {-12, -1.5f});
    for (const Case c : {Case{1, {true, false}}, Case{2, {false, true}}, Case{10, {false, false}}}) {
        EnemyAI* e = r.make();
        r.spawn(*e, 5, {10, -1.5f}, c.team);
        r.seconds(1.2);
        for (size_t d = 0; d < 2; ++d) {
            AppScope s(r.app(d));
            const EnemyAI& copy = *r.copy(d, *e);
            SCOPED_TRACE("team " + std::to_string(c.team) + " on device " + std::to_string(d));
            Animator* shield = copy.shield->GetComponent<Animator>();
            ASSERT_TRUE(shield);
            const int id = shield->FindParameter("IsFriend");
            ASSERT_GE(id, 0);
            EXPECT_EQ(shield->GetFloat(id), c.friendOf[d] ? 1.0f : 0.0f);
            const std::string& state = copy.animator->currentState(0);
            EXPECT_EQ(state.ends_with(" Friend"), c.friendOf[d]) << state;
        }
    }
}

}  // namespace bw::test
