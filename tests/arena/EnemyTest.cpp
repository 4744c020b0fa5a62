// Computer enemies on several devices: the kinds' numbers, search and chase, gunfire, hits and rewards, the
// bite and the bash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "EnemyRoom.hpp"
#include "engine/EngineTestSupport.hpp"
#include "arena/EnemyAtack.hpp"
#include "arena/EnemyKinds.hpp"
#include "combat/CharacterControl.hpp"
#include "platform/audio/AudioClips.hpp"
#include "platform/physics2d/BoxCollider2D.hpp"

namespace bw::test {

namespace {

// A deathmatch room: no growth with play time and no shields this early, so the numbers are the table's.
struct KindRow {
    int kind;
    int hp;
    float speed, sight, gunRange;
    int killValue;
    Vector2 collider;
    bool melee;
    float reach;  // the melee reach, or what sets the turning dead zone
    std::vector<int> guns;
};

}  // namespace

TEST(Enemy, EveryKindSpawnsWithItsNumbers) {
    const KindRow rows[] = {
        {1, 60, 2.9f, 5, 0, 3, {0.647f, 0.324f}, true, 0.55f, {}},
        {2, 200, 1.9f, 3, 0, 7, {0.534f, 0.325f}, true, 0.55f, {}},
        {3, 98, 2.4f, 4, 0, 4, {0.671f, 0.309f}, true, 0.75f, {}},
        {4, 100, 1.8f, 4.5f, 0, 10, {0.26f, 0.97f}, true, 1.1f, {}},
        {5, 100, 1.8f, 4.5f, 3, 12, {0.26f, 0.97f}, false, 1, {4}},
        {6, 200, 1.6f, 4.5f, 4.5f, 14, {0.26f, 0.97f}, false, 1, {6, 11}},
        {7, 200, 1.4f, 5.4f, 5.8f, 16, {0.26f, 0.97f}, false, 1, {14}},
        {9, 200, 2, 5.5f, 6, 250, {0.26f, 0.97f}, false, 0.1f, {}},
        {101, 2100, 1.9f, 5.5f, 6, 270, {0.26f, 0.97f}, false, 0.1f, {18}},
    };
    EnemyRoom r(GameMode::DM);
    r.join("Alpha", 1, 0);
    r.join("Bravo", 2, 1);
    r.place(0, {-15, -1});
    r.place(1, {-12, -1});
    for (const KindRow& row : rows) {
        EnemyAI* e = r.make(row.kind == 101 ? "Boss" : "Mob");
        r.spawn(*e, row.kind, {10, -1.5f});
        r.step(3);
        for (size_t d = 0; d < r.devices.size(); ++d) {
            AppScope s(r.app(d));
            const EnemyAI& c = *r.copy(d, *e);
            SCOPED_TRACE("kind " + std::to_string(row.kind) + " on device " + std::to_string(d));
            EXPECT_EQ(c.verMob, row.kind);
            EXPECT_FALSE(c.isDead);
            EXPECT_EQ(c.HP, row.hp);
            EXPECT_EQ(c.HPOnSpawn, row.hp);
            EXPECT_FLOAT_EQ(c.speed, row.speed);
            EXPECT_FLOAT_EQ(c.searchDistance, row.sight);
            if (row.gunRange > 0) {
                EXPECT_FLOAT_EQ(c.attackRange, row.gunRange);
            }
            EXPECT_EQ(c.complexity, row.killValue);
            EXPECT_FLOAT_EQ(c.coll->size().x, row.collider.x);
            EXPECT_FLOAT_EQ(c.coll->size().y, row.collider.y);
            EXPECT_EQ(c.AtackScript->on(), row.melee);
            EXPECT_NEAR(c.offsetForOnTargetFlip, row.reach + 0.1f, 1e-5f);
            EXPECT_EQ(c.armor, row.kind == 2);
            EXPECT_EQ(c.SmallBody(), row.kind <= 5);
            if (row.guns.empty()) {
                EXPECT_EQ(c.botGun, 0);
            } else {
                EXPECT_NE(std::find(row.guns.begin(), row.guns.end(), c.botGun), row.guns.end()) << c.botGun;
                EXPECT_EQ(c.curAmmo, EnemyKinds::Of(r.app(d)).magazineOf(c.botGun, -1));
            }
        }
    }
    AppScope s(r.app(0));
    const EnemyKinds& table = EnemyKinds::Of(r.app(0));
    for (auto [gun, magazine] : {std::pair{4, 10}, {6, 25}, {10, 21}, {11, 25}, {14, 10}, {18, 7}, {0, 0}})
        EXPECT_EQ(table.magazineOf(gun, -1), magazine) << "gun " << gun;
    EXPECT_EQ(table.magazineOf(19, 33), 33) << "a gun past the table keeps the magazine it had";
}

TEST(Enemy, TheKindsTableRefusesBrokenRows) {
    struct Case {
        const char* json;
        const char* says;
    };
    const Case cases[] = {
        {R"({"kinds": [], "magazines": []})", nullptr},
        {R"({"kinds": [{"kind": 1}], "magazines": []})", "\"hp\" is missing"},
        {R"({"kinds": [{"kind": 0, "hp": 1}], "magazines": []})", "\"kind\" from 1 to 255"},
        {R"({"kinds": [{"kind": 3, "hp": [1], "speed": 1, "sight": 1, "killValue": 1}], "magazines": []})",
         "pair [single play, online]"},
        {R"({"kinds": [{"kind": 3, "hp": 1, "speed": 1, "sight": 1, "killValue": 1, "collider": {"offset": [0, 0],
             "size": [1, 1]}, "melee": {"reach": 1, "damage": 1.5, "cooldown": 1, "windup": 1}}], "magazines": []})",
         "\"damage\" is not a whole number"},
        {R"({"kinds": [], "magazines": [3, -1]})", "magazine of gun 1"},
        {R"({"kinds": {}})", "no \"kinds\" list"},
        {R"({"kinds": []})", "no \"magazines\" list"},
    };
    for (const Case& c : cases) {
        auto app = makeApp("kinds");
        AppScope s(*app);
        auto t = EnemyKinds::Parse(c.json, "test");
        EXPECT_EQ(t.has_value(), c.says == nullptr) << c.json;
        if (c.says) {
            EXPECT_EQ(app->log().count(c.says), 1u) << c.json;
        }
    }
}

// Search looks ahead from behind the enemy's back along four rays; it takes a soldier of another team that is
// neither dead nor invisible, and never an ally.
TEST(Enemy, SearchTakesTheFirstFoeInSight) {
    struct Case {
        const char* what;
        float dx;
        int team;
        bool invisible;
        bool found;
    };
    const Case cases[] = {
        {"a foe ahead in sight", 3, 0, false, true},
        {"a foe beyond sight", 6, 0, false, false},
        {"an ally ahead", 3, 10, false, false},
        {"an invisible foe", 3, 0, true, false},
        {"a foe behind the back", -2, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnemyRoom r(GameMode::PVE);
        r.join("Alpha", 1, c.team);
        r.steady(0);
        r.seconds(3);  // the soldier's spawn protection
        r.place(0, {-5 + c.dx, -1.5f});
        EnemyAI* e = r.make();
        r.spawn(*e, 1, {-5, -1.5f});
        {
            AppScope s(r.app(0));
            e->searchDistance = 5;
            r.soldiers[0]->isInInviz = c.invisible;
        }
        r.step(10);
        AppScope s(r.app(0));
        EXPECT_EQ(e->isTarget, c.found);
        if (c.found) {
            EXPECT_EQ(e->targetEntity.get(), r.soldiers[0]);
        }
    }
}

// A gunner waits a moment after it sees its target before the first burst; then every burst spends a round,
// and an empty magazine is reloaded over the reload clip's length.
TEST(Enemy, AGunnerWaitsThenFiresBurstsAndReloads) {
    EnemyRoom r(GameMode::PVE);
    r.join("Alpha", 1, 0);
    r.join("Bravo", 2, 0);
    r.steady(0);
    r.steady(1);
    r.place(0, {2, -1.5f});
    r.place(1, {-15, -1.5f});
    EnemyAI* e = r.make();
    r.spawn(*e, 6, {-1, -1.5f});
    r.seconds(3);  // the spawn wait, and the soldiers' spawn protection
    AppScope s(r.app(0));
    e->RemoveTarget();
    ASSERT_TRUE(r.stepUntil([&] { return e->isTarget; }, 120));
    const double seen = r.app(0).time().time;
    ASSERT_TRUE(r.stepUntil([&] { return e->isCanAtack; }, 60));
    EXPECT_NEAR(r.app(0).time().time - seen, 0.115, 0.06) << "no shield: 0.115 s and a little";
    const int16_t full = e->maxAmmoPerMagazine;
    ASSERT_GT(full, 0);
    ASSERT_TRUE(r.stepUntil([&] { return e->curAmmo < full; }, 120));
    EXPECT_TRUE(r.stepUntil([&] { return r.copy(1, *e)->curAmmo < full; }, 30)) << "every peer counts the rounds";
    ASSERT_TRUE(r.stepUntil([&] { return e->curAmmo == -1; }, 60 * 60)) << "the magazine empties and reloads";
    const double reloadStart = r.app(0).time().time;
    ASSERT_TRUE(r.stepUntil([&] { return e->curAmmo == full; }, 60 * 10));
    EXPECT_NEAR(r.app(0).time().time - reloadStart, AudioClips::length(r.app(0), e->gunsRecharge[e->botGun - 1]), 0.05);
}

// Blue bullets freeze: half damage until the enemy is slowed to 0.55 of its speed, full damage after. A heavy
// critical hit pushes the enemy back.
TEST(Enemy, FreezingAndHeavyHits) {
    EnemyRoom r(GameMode::PVE);
    r.join("Alpha", 1, 0);
    r.join("Bravo", 2, 0);
    r.place(0, {-15, -1.5f});
    r.place(1, {-12, -1.5f});
    EnemyAI* e = r.make();
    r.spawn(*e, 2, {8, -1.5f});
    r.seconds(1.2);
    r.hitEnemy(0, *e, 90, "Alpha", 3);
    r.step(2);
    for (size_t d = 0; d < 2; ++d) {
        AppScope s(r.app(d));
        EXPECT_EQ(r.copy(d, *e)->HP, 200 - 45) << "half damage on a fresh enemy, device " << d;
        EXPECT_NEAR(r.copy(d, *e)->multipleSpeedBuff, 0.75f, 0.02f);
    }
    r.hitEnemy(0, *e, 90, "Alpha", 3);
    r.step(2);
    for (size_t d = 0; d < 2; ++d) {
        AppScope s(r.app(d));
        EXPECT_EQ(r.copy(d, *e)->HP, 200 - 45 - 90) << "frozen to 0.55 or less: full damage, device " << d;
        EXPECT_LE(r.copy(d, *e)->multipleSpeedBuff, 0.55f);
    }

    EnemyAI* b = r.make();
    r.spawn(*b, 6, {0, -1.5f});
    r.seconds(1.2);
    {
        AppScope s(r.app(0));
        b->Flip(true, true);
    }
    r.step(2);
    r.hitEnemy(0, *b, 50, "Alpha", 1, true);
    r.step(1);
    AppScope s(r.app(0));
    EXPECT_NEAR(b->multipleSpeed, 1 - (0.6f + 0.0f), 0.05f) << "critical: 0.6 plus damage / 100 (integer)";
    r.hitEnemy(0, *b, 120, "Alpha", 1, true);
    r.step(1);
    EXPECT_LT(b->multipleSpeed, 0) << "a heavy hit pushes the enemy back";
    const float before = b->transform().position().x;
    r.step(5);
    EXPECT_LT(b->transform().position().x, before) << "facing right, it walks backwards";
}

// A hit takes its share off multipleSpeed, which climbs back by one equal step each fixed step from the one after
// the hit and is set to 1 on the step after the last: the same floats, step by step, on every device. A second
// hit starts the climb over from where the first left it; an enemy turned off mid-climb keeps the speed it had,
// also once it is on again.
TEST(Enemy, ASlowedEnemyClimbsBackOneStepEachFixedStep) {
    struct Case {
        int16_t damage;
        bool critical;
        int secondHitAt;  // frame of a second hit, or 0
        int offAt;        // frame the enemy is turned off on every device, or 0
    };
    const Case cases[] = {{50, false, 0, 0}, {50, true, 0, 0}, {250, true, 0, 0}, {30, false, 20, 0}, {250, true, 45, 0},
                          {50, false, 0, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "damage " << c.damage << (c.critical ? " critical" : "") << ", second hit at "
                                        << c.secondHitAt << ", off at " << c.offAt);
        EnemyRoom r(GameMode::PVE);
        r.join("Alpha", 1, 0);
        r.join("Bravo", 2, 0);
        r.place(0, {-15, -1.5f});
        r.place(1, {-12, -1.5f});
        EnemyAI* e = r.make();
        r.spawn(*e, 6, {8, -1.5f});
        r.seconds(1.2);
        // The climb as a routine stepping once a fixed step made it, per device.
        struct Climb {
            float speed = 1;
            int16_t hp = 0;
            int64_t from = 0;
            int steps = 0, done = 0;
            float step = 0;
            bool on = false;
        };
        std::vector<Climb> ref(r.devices.size());
        for (size_t d = 0; d < ref.size(); ++d) {
            AppScope s(r.app(d));
            r.copy(d, *e)->HP = ref[d].hp = 20000;
            ref[d].speed = r.copy(d, *e)->multipleSpeed;
        }
        const float minus = (c.critical ? 0.6f : 0.2f) + static_cast<float>(c.damage / 100);
        auto check = [&](int frame) {
            for (size_t d = 0; d < ref.size(); ++d) {
                AppScope s(r.app(d));
                EnemyAI* copy = r.copy(d, *e);
                Climb& k = ref[d];
                const int64_t now = r.app(d).time().fixedStepCount;
                if (k.on) {
                    for (; k.done < k.steps && k.done < now - k.from; ++k.done) k.speed += k.step;
                    if (now - k.from > k.steps) {
                        k.speed = 1;
                        k.on = false;
                    }
                }
                if (copy->HP != k.hp) {  // the hit arrived after this frame's fixed steps, or between frames
                    k.hp = copy->HP;
                    k.speed = std::max(-2.0f, k.speed - minus);
                    k.from = now;
                    k.steps = k.speed < 0.4f ? 70 : 40;
                    k.done = 0;
                    k.step = (1 - k.speed) / static_cast<float>(k.steps);
                    k.on = true;
                }
                ASSERT_EQ(copy->multipleSpeed, k.speed) << "device " << d << ", frame " << frame;
            }
        };
        r.hitEnemy(0, *e, c.damage, "Alpha", 1, c.critical);
        check(0);
        for (int f = 1; f <= 200; ++f) {
            if (f == c.secondHitAt) {
                r.hitEnemy(0, *e, c.damage, "Alpha", 1, c.critical);
                check(f);
            }
            if (c.offAt && (f == c.offAt || f == c.offAt + 10))
                for (size_t d = 0; d < ref.size(); ++d) {
                    AppScope s(r.app(d));
                    r.copy(d, *e)->gameObject().SetActive(f != c.offAt);
                    ref[d].on = false;
                }
            r.step(1);
            check(f);
        }
        AppScope s(r.app(0));
        if (!c.offAt) {
            EXPECT_EQ(e->multipleSpeed, 1) << "back to full speed";
        }
    }
}

// The master makes an enemy without a target turn on whoever hit it.
TEST(Enemy, AHitEnemyTurnsOnItsAttacker) {
    EnemyRoom r(GameMode::PVE);
    r.join("Alpha", 1, 0);
    r.join("Bravo", 2, 0);
    r.seconds(3);
    r.place(0, {-15, -1.5f});
    r.place(1, {-2, -1.5f});  // within sight, but behind its back
    EnemyAI* e = r.make();
    r.spawn(*e, 6, {0, -1.5f});
    r.seconds(1.2);
    {
        AppScope s(r.app(0));
        ASSERT_FALSE(e->isTarget);
    }
    r.hitEnemy(0, *e, 20, "Bravo", 1);
    r.step(2);
    AppScope s(r.app(0));
    EXPECT_TRUE(e->isTarget);
    EXPECT_EQ(e->targetEntity.get(), r.on(0, 1)) << "Bravo's soldier as the master sees it";
}

// The kill's money and score go to the killer on every peer; the killer's teammate gets half of the money on
// its own device; an enemy killed by an enemy makes the killer richer.
TEST(Enemy, TheKillerIsRewardedOnEveryPeer) {
    EnemyRoom r(GameMode::PVE);
    r.join("Alpha", 1, 0);
    r.join("Bravo", 2, 0);
    r.place(0, {-15, -1.5f});
    r.place(1, {-12, -1.5f});
    EnemyAI* e = r.make();
    r.spawn(*e, 1, {10, -1.5f});
    r.seconds(1.2);
    int16_t money[2], score[2];
    for (size_t d = 0; d < 2; ++d) {
        AppScope s(r.app(d));
        money[d] = r.data(d, d)->Money();
        score[d] = r.data(d, 1)->Score();
    }
    r.hitEnemy(0, *e, 100, "Bravo", 1);
    r.step(3);
    // Bravo has 160 or less: k = 3, so 3 x 3 = 9.
    for (size_t d = 0; d < 2; ++d) {
        AppScope s(r.app(d));
        EXPECT_TRUE(r.copy(d, *e)->isDead);
        EXPECT_EQ(r.data(d, 1)->Score(), score[d] + 3) << "device " << d;
    }
    {
        AppScope s(r.app(1));
        EXPECT_EQ(r.data(1, 1)->Money(), money[1] + 9) << "the killer's own money";
    }
    {
        AppScope s(r.app(0));
        EXPECT_EQ(r.data(0, 0)->Money(), money[0] + 4) << "the teammate's half";
    }
    r.seconds(4.0);
    AppScope s(r.app(0));
    EXPECT_TRUE(e->isReadyForSpawn) << "back in the pool";
    EXPECT_FALSE(e->gameObject().activeSelf());

    EnemyAI* hunter = r.make();
    EnemyAI* prey = r.make();
    r.spawn(*hunter, 6, {5, -1.5f}, 14);
    r.spawn(*prey, 1, {6, -1.5f}, 10);
    r.seconds(1.2);
    r.hitEnemy(0, *prey, 100, hunter->gameObject().name, 1);
    r.step(2);
    EXPECT_EQ(hunter->money, 3) << "the victim's kill value";
}

// Beasts bite what stands within reach; a soldier out of reach is not hurt; one soldier takes at most one
// bite in 0.3 s.
TEST(Enemy, ABeastBitesWithinReach) {
    struct Case {
        float gap;
        bool bitten;
    };
    for (const Case c : {Case{0.45f, true}, Case{2.0f, false}}) {
        SCOPED_TRACE(c.gap);
        EnemyRoom r(GameMode::PVE);
        r.join("Alpha", 1, 0);
        r.steady(0);
        r.place(0, {c.gap, -1.5f});
        EnemyAI* e = r.make();
        r.spawn(*e, 1, {0, -1.5f});
        {
            AppScope s(r.app(0));
            e->setStop(true);
            e->forceStop = true;  // it stays where it is put
        }
        int16_t hp0 = 0;
        {
            AppScope s(r.app(0));
            hp0 = r.soldiers[0]->HP();
        }
        r.seconds(4);
        AppScope s(r.app(0));
        const int16_t lost = static_cast<int16_t>(hp0 - r.soldiers[0]->HP());
        if (!c.bitten) {
            EXPECT_EQ(lost, 0);
            continue;
        }
        EXPECT_GT(lost, 0);
        EXPECT_EQ(lost % 9, 0) << "bites of 9";
        // Wind-up 0.33 s and a rest up to 0.3 s, probing every 0.2 s: no more than one bite per 0.53 s.
        EXPECT_LE(lost / 9, 6);
    }
}

// The shield bot bashes for 70 and stands still until its rest is over.
TEST(Enemy, TheShieldBotBashes) {
    EnemyRoom r(GameMode::PVE);
    r.join("Alpha", 1, 0);
    r.steady(0);
    r.place(0, {0.8f, -1.5f});
    EnemyAI* e = r.make();
    r.spawn(*e, 4, {0, -1.5f});
    {
        AppScope s(r.app(0));
        e->forceStop = true;
    }
    int16_t hp0 = 0;
    {
        AppScope s(r.app(0));
        hp0 = r.soldiers[0]->HP();
    }
    AppScope s(r.app(0));
    ASSERT_TRUE(r.stepUntil([&] { return r.soldiers[0]->HP() < hp0; }, 60 * 5));
    EXPECT_EQ(hp0 - r.soldiers[0]->HP(), 70);
    EXPECT_TRUE(e->isAtack) << "the bash holds it until its rest is over";
    EXPECT_TRUE(r.stepUntil([&] { return !e->isAtack; }, 60));
}

// Self-aim goes in 0.1 above a small enemy (beasts and bots up to kind 5) and 0.35 above anything else.
TEST(Enemy, SelfAimGoesInLowerAtSmallEnemies) {
    for (auto [kind, height] : {std::pair{1, 0.1f}, {5, 0.1f}, {6, 0.35f}, {7, 0.35f}}) {
        SCOPED_TRACE(kind);
        EnemyRoom r(GameMode::PVE);
        r.join("Alpha", 1, 0);
        r.place(0, {-4, -1.5f});
        EnemyAI* e = r.make();
        r.spawn(*e, kind, {-1.5f, -1.0f});
        r.step(2);
        AppScope s(r.app(0));
        CharacterControl* cc = r.soldiers[0];
        cc->CheckTarget(e, true);
        GameObject* pivot = cc->currentBody() ? cc->currentBody()->FindChild("Weapons") : nullptr;
        const Vector3 from = pivot ? pivot->transform().position() : cc->transform().position();
        const Vector3 to = e->transform().position();
        const float dy = to.y - from.y + height;
        EXPECT_EQ(cc->verticalStick, static_cast<int16_t>(std::trunc(std::atan2(dy, std::fabs(to.x - from.x)) * Mathf::Rad2Deg)));
        EXPECT_EQ(cc->target.get(), e);
    }
}

}  // namespace bw::test
