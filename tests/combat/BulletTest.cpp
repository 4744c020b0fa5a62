#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CombatRoom.hpp"
#include "combat/TargetAI.hpp"
#include "platform/engine/SceneManager.hpp"

using namespace bw;
using test::CombatRoom;

namespace {

// Body height of a soldier standing at y = -1 (its collider spans -1 .. 0.4, the head zone 0.03 .. 0.38).
constexpr float kBodyY = -0.3f;
constexpr float kHeadY = 0.2f;

bool gone(const Ref<GameObject>& g) { return !g || !g->alive(); }

int16_t total(const test::HitLog* log) {
    int t = 0;
    for (auto& h : log->hits) t += h.damage;
    return static_cast<int16_t>(t);
}

// A practice target whose hide is armoured, standing in for an armoured enemy.
struct ArmouredTarget : TargetAI {
    bool Armored() const override { return true; }
};

struct PierceCase {
    const char* what;
    uint8_t kind;
    float speed;
    std::vector<int> damages;  // taken by the soldiers in its way, in order
    bool fliesOn;
};

struct ArmourCase {
    const char* what;
    uint8_t kind;
    float speed;
    float y;
    bool armour;
    int first;        // the damage the soldier in the way takes
    bool critical;    // and whether it lands as a critical hit
    bool behindHit;   // whether the soldier behind is reached
};

}  // namespace

// A 45-speed bullet passes through the first soldier, loses 0.7 of its speed and 0.75 of its damage in the hit
// and again after it, and the slower bullet stops in the second; a red bullet keeps piercing until its third
// counted hit; a gauss bullet decays by 0.9 and flies on.
TEST(Bullet, PiercesSoldiersAndDecaysUntilItStops) {
    const std::vector<PierceCase> cases = {
        {"basic 45", 1, 45, {100, 56}, false},
        {"red 45", 3, 45, {100, 56, 31}, false},
        {"gauss 120", 4, 120, {100, 81, 64}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CombatRoom room;
        ASSERT_TRUE(room.setUp(4));
        room.place(0, {-14, -1, 0});
        room.place(1, {0, -1, 0});
        room.place(2, {6, -1, 0});
        room.place(3, {12, -1, 0});
        for (size_t i = 1; i <= 3; ++i) room.setArmour(i, false);

        Bullet* b = room.shoot(0, 0, {-3, kBodyY, 0}, {1, 0}, c.speed, c.kind, 100);
        Ref<GameObject> shot(&b->gameObject());
        ASSERT_TRUE(room.harness.stepUntil([&] { return gone(shot) || shot->transform().position().x > 13; }, 120));
        EXPECT_EQ(!gone(shot), c.fliesOn);
        room.harness.step(2);  // the last "Hit" on its way to every peer

        // Every peer applies what the master client's copy decided: look at the last device's copies.
        for (size_t victim = 1; victim <= 3; ++victim) {
            SCOPED_TRACE(victim);
            const auto* log = room.hits(victim, 3);
            if (victim - 1 < c.damages.size()) {
                ASSERT_EQ(log->hits.size(), 1u);
                EXPECT_EQ(log->hits[0].damage, c.damages[victim - 1]);
                EXPECT_EQ(log->hits[0].nickname, "A");
                EXPECT_EQ(log->hits[0].kind, 1);
                EXPECT_FALSE(log->hits[0].critical);
            } else {
                EXPECT_TRUE(log->hits.empty());
            }
        }
        EXPECT_TRUE(room.hits(0, 3)->hits.empty());
    }
}

// Armour takes a quarter off (except for red bullets) and stops even a gauss bullet in a soldier; an armoured
// enemy is pierced by a gauss bullet at full damage. A head zone makes the hit critical at 1.5 times.
TEST(Bullet, ArmourStopsAndCutsAndHeadZonesAreCritical) {
    const std::vector<ArmourCase> cases = {
        {"armoured soldier, basic 45", 1, 45, kBodyY, true, 75, false, false},
        {"armoured soldier, gauss", 4, 120, kBodyY, true, 75, false, false},
        {"armoured soldier, red", 3, 45, kBodyY, true, 100, false, false},
        {"soldier without armour, gauss", 4, 120, kBodyY, false, 100, false, true},
        {"head zone", 1, 30, kHeadY, false, 150, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CombatRoom room;
        ASSERT_TRUE(room.setUp(3));
        room.place(0, {-10, -1, 0});
        room.place(1, {0, -1, 0});
        room.place(2, {6, -1, 0});
        room.setArmour(1, c.armour);
        room.setArmour(2, false);
        Bullet* b = room.shoot(0, 0, {-3, c.y, 0}, {1, 0}, c.speed, c.kind, 100);
        Ref<GameObject> shot(&b->gameObject());
        room.harness.stepUntil([&] { return gone(shot) || shot->transform().position().x > 7; }, 120);
        room.harness.step(2);

        const auto* first = room.hits(1, 2);
        ASSERT_EQ(first->hits.size(), 1u);
        EXPECT_EQ(first->hits[0].damage, c.first);
        EXPECT_EQ(first->hits[0].critical, c.critical);
        EXPECT_EQ(!room.hits(2, 2)->hits.empty(), c.behindHit);
    }
}

TEST(Bullet, GaussPiercesAnArmouredEnemyAtFullDamage) {
    CombatRoom room;
    ASSERT_TRUE(room.setUp(2));
    room.place(0, {-10, -1, 0});
    room.place(1, {6, -1, 0});
    room.setArmour(1, false);
    GameObject* target = nullptr;
    {
        AppScope s(room.app(0));
        target = NetClient::of(room.app(0)).InstantiateRoomObject("Target", {0, -1, 0});
        ASSERT_NE(target, nullptr);
        // The target's own entity gives way to an armoured one.
        Destroy(target->GetComponent<TargetAI>());
        target->AddComponent<ArmouredTarget>()->teamID = 10;
    }
    test::HitLog* enemy = nullptr;
    {
        AppScope s(room.app(0));
        enemy = test::HitLog::on(*target);
    }
    room.harness.step(2);
    for (uint8_t kind : {uint8_t{4}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(kind));
        enemy->hits.clear();
        room.hits(1, 0)->hits.clear();
        Bullet* b = room.shoot(0, 0, {-3, kBodyY, 0}, {1, 0}, kind == 4 ? 120.0f : 45.0f, kind, 100);
        Ref<GameObject> shot(&b->gameObject());
        room.harness.stepUntil([&] { return gone(shot) || shot->transform().position().x > 7; }, 120);
        ASSERT_EQ(enemy->hits.size(), 1u);
        if (kind == 4) {
            EXPECT_EQ(enemy->hits[0].damage, 100);
            ASSERT_EQ(room.hits(1, 0)->hits.size(), 1u);
            EXPECT_EQ(room.hits(1, 0)->hits[0].damage, 81);
        } else {
            EXPECT_EQ(enemy->hits[0].damage, 75);
            EXPECT_TRUE(room.hits(1, 0)->hits.empty());
        }
        if (!gone(shot)) {
            AppScope s(room.app(0));
            Destroy(shot.get());
        }
        room.harness.step(1);
    }
}

// A bullet that only meets soldiers of its own team flies on with nothing counted or lost.
TEST(Bullet, AlliesArePassedUntouched) {
    CombatRoom room;
    ASSERT_TRUE(room.setUp(3));
    room.setTeam(1, 1);  // B plays on A's team
    room.place(0, {-10, -1, 0});
    room.place(1, {0, -1, 0});
    room.place(2, {6, -1, 0});
    room.setArmour(2, false);
    Bullet* b = room.shoot(0, 0, {-3, kBodyY, 0}, {1, 0}, 30, 1, 100);
    Ref<GameObject> shot(&b->gameObject());
    room.harness.stepUntil([&] { return gone(shot) || shot->transform().position().x > 3; }, 60);
    ASSERT_FALSE(gone(shot));
    EXPECT_EQ(b->hitedCount, 0);
    EXPECT_EQ(b->damage, 100);
    EXPECT_FLOAT_EQ(b->bulletSpeed, 30);
    EXPECT_TRUE(room.hits(1, 1)->hits.empty());
    // The enemy behind still takes it.
    room.harness.stepUntil([&] { return gone(shot); }, 60);
    ASSERT_EQ(room.hits(2, 1)->hits.size(), 1u);
    EXPECT_EQ(room.hits(2, 1)->hits[0].damage, 100);
}

// The copy of a shot on a peer that is not the master client stops where it hits but hurts nobody: no "Hit"
// goes out and no copy of the victim loses health.
TEST(Bullet, ACopyOnAnotherPeerNeverChangesHealth) {
    CombatRoom room;
    ASSERT_TRUE(room.setUp(3));
    room.place(0, {-10, -1, 0});
    room.place(2, {0, -1, 0});
    room.setArmour(2, false);
    std::vector<int16_t> before;
    for (size_t d = 0; d < 3; ++d) before.push_back(room.copy(2, d)->HP());

    Bullet* b = room.shoot(1, 0, {-3, kBodyY, 0}, {1, 0}, 30, 1, 100);  // on B, not the master client
    Ref<GameObject> shot(&b->gameObject());
    ASSERT_TRUE(room.harness.stepUntil([&] { return gone(shot); }, 60));
    room.harness.step(10);
    for (size_t d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        EXPECT_TRUE(room.hits(2, d)->hits.empty());
        EXPECT_EQ(room.copy(2, d)->HP(), before[d]);
    }

    // The master client's copy of the same shot does hurt.
    Bullet* m = room.shoot(0, 0, {-3, kBodyY, 0}, {1, 0}, 30, 1, 100);
    Ref<GameObject> master(&m->gameObject());
    ASSERT_TRUE(room.harness.stepUntil([&] { return gone(master); }, 60));
    room.harness.step(2);
    for (size_t d = 0; d < 3; ++d) EXPECT_EQ(total(room.hits(2, d)), 100);
}

// A muzzle already inside an enemy hits it in the bullet's first frame, before it moves.
TEST(Bullet, PointBlankHitsBeforeMoving) {
    CombatRoom room;
    ASSERT_TRUE(room.setUp(2));
    room.place(0, {-2, -1, 0});
    room.place(1, {0, -1, 0});
    room.setArmour(1, false);
    Bullet* b = room.shoot(0, 0, {0.1f, kBodyY, 0}, {1, 0}, 30, 1, 100);
    Ref<GameObject> shot(&b->gameObject());
    room.harness.step(1);
    EXPECT_TRUE(gone(shot));
    ASSERT_EQ(room.hits(1, 0)->hits.size(), 1u);
    EXPECT_EQ(room.hits(1, 0)->hits[0].damage, 100);
}

// Bullets hang in the air while a time freeze runs and fly on after it; a late copy catches up on its lag at up
// to three extra frames' worth a frame; leaving the arena at one edge brings it in at the other.
TEST(Bullet, FreezesCatchesUpAndWraps) {
    CombatRoom room;
    ASSERT_TRUE(room.setUp(1));
    room.place(0, {0, -3, 0});
    App& a = room.app(0);
    const float dt = room.frame();

    Bullet* b = room.shoot(0, 0, {5, 1, 0}, {1, 0}, 30, 1, 10);
    b->lag = 0.2f;
    room.harness.step(1);  // its first frame makes it and flies it
    // Lag 0.2 gives k = 2: the step covers three frames' worth, and the lag shrinks by two.
    EXPECT_NEAR(b->transform().position().x - 5, 30 * dt * 3, 1e-4f);
    EXPECT_NEAR(b->lag, 0.2f - 2 * dt, 1e-6f);

    {
        AppScope s(a);
        GameManager::inst()->freezeTime = true;
    }
    float lag = b->lag;
    float frozenAt = b->transform().position().x;
    room.harness.step(20);
    EXPECT_FLOAT_EQ(b->transform().position().x, frozenAt);
    EXPECT_FLOAT_EQ(b->lag, lag);
    {
        AppScope s(a);
        GameManager::inst()->freezeTime = false;
    }
    room.harness.step(1);
    EXPECT_GT(b->transform().position().x, frozenAt);

    // Across the right edge at 20 and in at the left one at -20.
    room.harness.stepUntil([&] { return b->transform().position().x < 0; }, 120);
    float x = b->transform().position().x;
    EXPECT_GT(x, -20.0f);
    EXPECT_LT(x, -20.0f + 30 * dt * 3.5f);
    EXPECT_FLOAT_EQ(b->transform().position().y, 1);
}
