#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CombatRoom.hpp"
#include "combat/CameraAnimations.hpp"
#include "core/GameData.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/ParticleSystem.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/SceneManager.hpp"

using namespace bw;
using test::CombatRoom;

namespace {

constexpr float kFine = 1.0f / 240.0f;

// The right stick of device i.
Joystick* rightStick(CombatRoom& room, size_t i) {
    AppScope s(room.app(i));
    test::ArenaHandles h;
    h.find();
    return h.right;
}

void press(CombatRoom& room, size_t i, Vector2 v) {
    AppScope s(room.app(i));
    rightStick(room, i)->press(v);
}
void move(CombatRoom& room, size_t i, Vector2 v) {
    AppScope s(room.app(i));
    rightStick(room, i)->move(v);
}
void release(CombatRoom& room, size_t i) {
    AppScope s(room.app(i));
    rightStick(room, i)->release();
}

const Weapon& weapon(CombatRoom& room, int id) {
    AppScope s(room.app(0));
    return GameData::inst()->guns.at(static_cast<size_t>(id));
}

void clearBullets(CombatRoom& room) {
    for (App* a : room.apps)
        for (Bullet* b : CombatRoom::bullets(*a)) {
            AppScope s(*a);
            Destroy(&b->gameObject());
        }
    room.harness.step(1);
}

struct Shot {
    double at;
    int16_t damage;
    bool critical;
    float spin;
};

// Steps device 0's soldier frame by frame while its right stick is held, and notes every bullet it makes.
std::vector<Shot> holdFire(CombatRoom& room, size_t shots, int maxFrames = 2400) {
    std::vector<Shot> out;
    size_t seen = CombatRoom::bullets(room.app(0)).size();
    for (int f = 0; f < maxFrames && out.size() < shots; ++f) {
        room.harness.step(1);
        auto now = CombatRoom::bullets(room.app(0));
        for (size_t k = seen; k < now.size(); ++k)
            out.push_back({room.app(0).time().time, now[k]->damage, now[k]->isCritical, room.soldiers[0]->multiple17GunAtack});
        seen = now.size();
    }
    return out;
}

int16_t critOf(int16_t damage) { return RoundToInt<int16_t>(static_cast<double>(damage) * 1.5); }

}  // namespace

// A weapon of 600 rounds a minute fires every 0.1 / 1.3 s while the stick is pushed past 90 % of its range;
// a routine ends on the frame its wait is over and the next shot leaves on the frame after.
TEST(Firing, FiresOnceAnIntervalWhileTheStickIsPushedOut) {
    CombatRoom room({.frameDelta = kFine});
    ASSERT_TRUE(room.setUp(1));
    {
        // Every bullet stays in flight: the arena's weapon cases would stop some of the spread.
        AppScope s(room.app(0));
        GameObject::Find("Portals")->SetActive(false);
    }
    room.place(0, {0, -1, 0});
    room.arm(0, 7);
    ASSERT_FLOAT_EQ(weapon(room, 7).FireRPM, 600);
    const float interval = 0.1f / 1.3f;

    press(room, 0, {0.85f, 0});  // 72 % of the stick's range: aims, does not fire
    room.harness.step(60);
    EXPECT_TRUE(CombatRoom::bullets(room.app(0)).empty());
    EXPECT_FALSE(room.soldiers[0]->isAiming);

    move(room, 0, {1, 0});
    auto shots = holdFire(room, 8);
    ASSERT_EQ(shots.size(), 8u);
    for (size_t k = 1; k < shots.size(); ++k) {
        double gap = shots[k].at - shots[k - 1].at;
        EXPECT_GE(gap, interval - 1e-4);
        EXPECT_LT(gap, interval + 2 * kFine);
    }
    EXPECT_EQ(room.soldiers[0]->activeAmmo(), 33 - 8);
    EXPECT_TRUE(room.soldiers[0]->isAtack);
    EXPECT_FALSE(room.soldiers[0]->isCanFlip);

    release(room, 0);
    room.harness.stepSeconds(0.5);
    EXPECT_FALSE(room.soldiers[0]->isAtack);
    EXPECT_TRUE(room.soldiers[0]->isCanFlip);
    EXPECT_EQ(CombatRoom::bullets(room.app(0)).size(), 8u);
}

// The shot that empties a magazine is critical at 1.5 times its damage, except for gauss bullets (kind 4);
// every peer makes its bullet with the same damage and flag.
TEST(Firing, TheLastCartridgeIsCriticalExceptForKindFour) {
    struct Case {
        int gun;
        bool critical;
    };
    const std::vector<Case> cases = {{7, true}, {6, true}, {11, true}, {15, false}, {18, true}};
    CombatRoom room;
    ASSERT_TRUE(room.setUp(2));
    room.place(0, {-10, -1, 0});
    room.place(1, {10, -3, 0});  // out of the line of fire
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gun);
        clearBullets(room);
        room.arm(0, c.gun);
        {
            AppScope s(room.app(0));
            room.soldiers[0]->activeAmmo() = 1;
        }
        const Weapon& w = weapon(room, c.gun);
        press(room, 0, {1, 0});
        ASSERT_TRUE(room.harness.stepUntil([&] { return !CombatRoom::bullets(room.app(0)).empty(); }, 30));
        release(room, 0);
        room.harness.step(3);
        auto mine = CombatRoom::bullets(room.app(0));
        ASSERT_EQ(mine.size(), 1u);
        EXPECT_EQ(mine[0]->isCritical, c.critical);
        EXPECT_EQ(mine[0]->damage, c.critical ? critOf(w.damage) : w.damage);
        auto theirs = CombatRoom::bullets(room.app(1));
        ASSERT_EQ(theirs.size(), 1u);
        EXPECT_EQ(theirs[0]->isCritical, c.critical);
        EXPECT_EQ(theirs[0]->damage, mine[0]->damage);
        EXPECT_EQ(room.soldiers[0]->activeAmmo(), 0);
        ASSERT_TRUE(room.harness.stepUntil([&] { return !room.soldiers[0]->isAtack; }, 120));
    }
}

// Weapon 10 fires a burst of up to three bullets with 1, 2 and 3 times its damage, 0.088 s apart, then waits the
// rest of its interval. With two cartridges left the third is skipped, and the second, which empties the
// magazine, is critical.
TEST(Firing, WeaponTenBurstsAndStopsWhenTheMagazineRunsDry) {
    struct Case {
        int16_t cartridges;
        std::vector<int> multiples;
        double busyFor;  // from the first bullet to the routine's end
    };
    const float interval = (60.0f / 200.0f) / 1.3f;
    const std::vector<Case> cases = {
        {2, {1, 2}, 0.088 + (interval - 0.176)},
        {5, {1, 2, 3}, interval},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cartridges);
        CombatRoom room({.frameDelta = kFine});
        ASSERT_TRUE(room.setUp(1));
        room.place(0, {0, -1, 0});
        room.arm(0, 10);
        const int16_t base = weapon(room, 10).damage;
        {
            AppScope s(room.app(0));
            room.soldiers[0]->activeAmmo() = c.cartridges;
            room.soldiers[0]->activeMaxAmmo() = 0;  // nothing to reload from
        }
        press(room, 0, {1, 0});
        auto first = holdFire(room, 1);
        ASSERT_EQ(first.size(), 1u);
        release(room, 0);
        auto rest = holdFire(room, c.multiples.size() - 1, 120);
        std::vector<Shot> shots = first;
        shots.insert(shots.end(), rest.begin(), rest.end());
        ASSERT_EQ(shots.size(), c.multiples.size());
        for (size_t k = 0; k < shots.size(); ++k) {
            SCOPED_TRACE(k);
            int16_t d = static_cast<int16_t>(base * c.multiples[k]);
            EXPECT_EQ(shots[k].damage, shots[k].critical ? critOf(d) : d);
            if (k > 0) {
                double gap = shots[k].at - shots[k - 1].at;
                EXPECT_GE(gap, 0.088 - 1e-4);
                EXPECT_LT(gap, 0.088 + 2 * kFine);
            }
        }
        if (c.cartridges == 2) {
            EXPECT_TRUE(shots.back().critical);
        }

        // The routine holds until its interval is over; then the empty magazine clicks once and waits at -1.
        double doneAt = first[0].at + c.busyFor;
        while (room.app(0).time().time < doneAt - 1e-4) {
            EXPECT_TRUE(room.soldiers[0]->isAtack);
            room.harness.step(1);
        }
        room.harness.step(2);
        EXPECT_FALSE(room.soldiers[0]->isAtack);
        EXPECT_EQ(room.soldiers[0]->activeAmmo(), c.cartridges == 2 ? -1 : c.cartridges - 3);
        EXPECT_EQ(CombatRoom::bullets(room.app(0)).size(), c.multiples.size());
        if (c.cartridges == 2) {
            AppScope s(room.app(0));
            EXPECT_EQ(room.soldiers[0]->WeaponsShotsAS->lastOneShot(), "noAmmo");
        }
    }
}

// Held down, weapon 17 spins up by 0.009 a shot to at most 0.14, shortening its wait but never below 0.03 s;
// let go, the spin holds for 0.24 s and then drops by 0.002 every physics step.
TEST(Firing, WeaponSeventeenSpinsUpAndDecaysAfterLettingGo) {
    CombatRoom room({.frameDelta = kFine});
    ASSERT_TRUE(room.setUp(1));
    room.place(0, {0, -1, 0});
    room.arm(0, 17);
    const float interval = (60.0f / weapon(room, 17).FireRPM) / 1.3f;

    press(room, 0, {1, 0});
    auto shots = holdFire(room, 20);
    ASSERT_EQ(shots.size(), 20u);
    for (size_t k = 0; k < shots.size(); ++k) {
        SCOPED_TRACE(k);
        float spin = std::min(0.009f * static_cast<float>(k + 1), 0.14f);
        EXPECT_NEAR(shots[k].spin, spin, 1e-5f);
        if (k == 0) continue;
        double wait = std::max(interval - shots[k - 1].spin, 0.03f);
        double gap = shots[k].at - shots[k - 1].at;
        EXPECT_GE(gap, wait - 1e-4);
        EXPECT_LT(gap, wait + 2 * kFine);
    }
    EXPECT_FLOAT_EQ(room.soldiers[0]->multiple17GunAtack, 0.14f);

    release(room, 0);
    const double last = shots.back().at;
    room.harness.stepSeconds(0.2);
    EXPECT_FLOAT_EQ(room.soldiers[0]->multiple17GunAtack, 0.14f);
    while (room.app(0).time().time < last + 0.24 + 0.5) room.harness.step(1);
    EXPECT_NEAR(room.soldiers[0]->multiple17GunAtack, 0.14f - 0.002f * 25, 0.0041f);
    room.harness.stepSeconds(2);
    EXPECT_LE(room.soldiers[0]->multiple17GunAtack, 0.0f);
}

// With simple control, holding the right stick in its dead zone aims at the nearest enemy in the box ahead and
// fires; a target that is out of half the range, or dead, is dropped; without a target the shot goes straight.
TEST(Firing, SelfAimTakesTheNearestEnemyAndDropsItOutOfReachOrDead) {
    CombatRoom room({.advancedControl = false});
    ASSERT_TRUE(room.setUp(3));
    room.place(0, {0, -1, 0});
    room.place(1, {3, -0.5f, 0});
    room.place(2, {6, -1, 0});
    room.arm(0, 7);
    CharacterControl* me = room.soldiers[0];
    CharacterControl* near = room.copy(1, 0);

    press(room, 0, {0, 0});
    room.harness.step(2);
    EXPECT_TRUE(me->isAiming);
    ASSERT_EQ(me->target.get(), near);
    // From the weapons at (0.05, -0.25) to (3, -0.5) raised by 0.35.
    EXPECT_EQ(me->verticalStick, static_cast<int16_t>(std::trunc(std::atan2(0.1f, 2.95f) * Mathf::Rad2Deg)));
    room.harness.stepUntil([&] { return !CombatRoom::bullets(room.app(0)).empty(); }, 30);
    EXPECT_FALSE(CombatRoom::bullets(room.app(0)).empty());

    room.place(1, {4.6f, -0.5f, 0});  // past half the range from the weapons
    room.harness.step(2);
    EXPECT_EQ(me->target.get(), nullptr);

    room.place(1, {2, -1, 0});
    room.harness.step(2);
    ASSERT_EQ(me->target.get(), near);
    near->isDead = true;
    room.harness.step(2);
    EXPECT_EQ(me->target.get(), nullptr);
    release(room, 0);

    // Nothing in reach: the soldier fires straight ahead at the angle it had.
    room.place(1, {-8, -3, 0});
    room.place(2, {-10, -3, 0});
    room.harness.stepSeconds(0.5);
    clearBullets(room);
    {
        AppScope s(room.app(0));
        me->verticalStick = 12;
    }
    press(room, 0, {0, 0});
    room.harness.stepUntil([&] { return !CombatRoom::bullets(room.app(0)).empty(); }, 30);
    release(room, 0);
    auto shots = CombatRoom::bullets(room.app(0));
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(me->target.get(), nullptr);
    EXPECT_EQ(me->verticalStick, 12);
    EXPECT_GT(shots[0]->direction.x, 0.9f);
}

// A punch lands on the nearest enemy in reach only; a blow hits every enemy in its capsule. Both are decided
// on the attacker's device and every peer takes the hits.
TEST(Firing, APunchHitsTheNearestAndABlowHitsAll) {
    CombatRoom room;
    ASSERT_TRUE(room.setUp(3));
    room.place(0, {0, -1, 0});
    room.place(1, {0.6f, -1, 0});
    room.place(2, {1.0f, -1, 0});
    room.arm(0, 0);

    press(room, 0, {1, 0});
    room.harness.stepUntil([&] { return room.soldiers[0]->isAtack; }, 10);
    release(room, 0);
    room.harness.stepSeconds(0.6);
    for (size_t d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        const auto* nearer = room.hits(1, d);
        ASSERT_EQ(nearer->hits.size(), 1u);
        EXPECT_EQ(nearer->hits[0].damage, nearer->hits[0].critical ? 68 : 40);
        EXPECT_EQ(nearer->hits[0].kind, 0);
        EXPECT_EQ(nearer->hits[0].nickname, "A");
        EXPECT_TRUE(room.hits(2, d)->hits.empty());
        AppScope s(room.app(d));
        const std::string& heard = room.copy(0, d)->WeaponsShotsAS->lastOneShot();
        EXPECT_TRUE(heard == "gun0Hit1" || heard == "gun0Hit2") << heard;
    }
    EXPECT_TRUE(room.soldiers[0]->atackIsDone);
    {
        AppScope s(room.app(0));
        auto* cam = CameraAnimations::of(*GameObject::Find("Main Camera"));
        EXPECT_EQ(cam->plays("HandRecoil", 4), 1);
    }

    bool hit = false;
    {
        AppScope s(room.app(0));
        Vector3 p = room.soldiers[0]->transform().position();
        hit = BBfight::inst()->Action({p.x, p.y}, {5, 3}, 150, true, "A", 2, true, room.soldiers[0]);
    }
    EXPECT_TRUE(hit);
    room.harness.step(2);
    for (size_t victim = 1; victim <= 2; ++victim) {
        const auto* log = room.hits(victim, 2);
        ASSERT_FALSE(log->hits.empty());
        EXPECT_EQ(log->hits.back().damage, 150);
        EXPECT_EQ(log->hits.back().kind, 2);
        EXPECT_TRUE(log->hits.back().critical);
    }
    EXPECT_EQ(room.hits(0, 2)->hits.size(), 0u);

    // Out of reach the punch misses.
    room.place(1, {-5, -1, 0});
    room.place(2, {-6, -1, 0});
    room.harness.stepSeconds(0.5);
    press(room, 0, {1, 0});
    room.harness.stepUntil([&] { return room.soldiers[0]->isAtack; }, 10);
    release(room, 0);
    room.harness.stepSeconds(0.6);
    EXPECT_FALSE(room.soldiers[0]->atackIsDone);
    AppScope s(room.app(1));
    const std::string& heard = room.copy(0, 1)->WeaponsShotsAS->lastOneShot();
    EXPECT_TRUE(heard == "gun0MissHit1" || heard == "gun0MissHit2") << heard;
}

// "Fire" makes a bullet on every peer from the same message: the receiver takes the speed and kind from its own
// weapon table and catches up on the call's travel time. The shot's effects play everywhere, the camera's only
// on the shooter's device.
TEST(Firing, AShotBecomesABulletOnEveryPeerThatCatchesUpOnItsLag) {
    CombatRoom room({.latency = 0.05});
    ASSERT_TRUE(room.setUp(2));
    room.place(0, {-10, -1, 0});
    room.place(1, {10, -3, 0});
    room.arm(0, 7);
    room.harness.stepSeconds(0.5);

    press(room, 0, {1, 0});
    ASSERT_TRUE(room.harness.stepUntil([&] { return !CombatRoom::bullets(room.app(0)).empty(); }, 30));
    release(room, 0);
    Bullet* mine = CombatRoom::bullets(room.app(0)).front();
    EXPECT_NEAR(mine->lag, 0, 1e-6);
    ASSERT_TRUE(room.harness.stepUntil([&] { return !CombatRoom::bullets(room.app(1)).empty(); }, 30));
    Bullet* theirs = CombatRoom::bullets(room.app(1)).front();
    const Weapon& w = weapon(room, 7);
    EXPECT_EQ(theirs->damage, mine->damage);
    EXPECT_EQ(theirs->isCritical, mine->isCritical);
    EXPECT_FLOAT_EQ(theirs->direction.x, mine->direction.x);
    EXPECT_FLOAT_EQ(theirs->direction.y, mine->direction.y);
    EXPECT_FLOAT_EQ(theirs->bulletSpeed, w.bulletSpeed);
    EXPECT_EQ(theirs->bulletType, w.typeBullet);
    EXPECT_EQ(theirs->NicknameOfOwnerHit, "A");
    EXPECT_EQ(theirs->teamID, 1);
    // Sent one way through the room: twice the one-way latency, give or take a frame.
    EXPECT_NEAR(theirs->lag, 0.1, room.frame() * 1.5);

    // The late copy flies faster until it has made up its lag.
    room.harness.stepSeconds(0.3);
    EXPECT_NEAR(theirs->transform().position().x, mine->transform().position().x, 0.05f + w.bulletSpeed * room.frame());

    for (size_t d = 0; d < 2; ++d) {
        SCOPED_TRACE(d);
        AppScope s(room.app(d));
        CharacterControl* shooter = room.copy(0, d);
        EXPECT_EQ(shooter->FlashPos->GetComponent<Animator>()->currentState(0), "Flash1");
        EXPECT_TRUE(shooter->BulletShellPS[0]->isPlaying());
        EXPECT_EQ(shooter->WeaponsShotsAS->lastOneShot(), "fire_07");
        auto* cam = CameraAnimations::of(*GameObject::Find("Main Camera"));
        EXPECT_EQ(cam->plays("Recoil7", 4), d == 0 ? 1 : 0);
        EXPECT_EQ(cam->plays("1Flashing", 5), d == 0 ? 1 : 0);
    }
}
