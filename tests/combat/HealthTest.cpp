/*
 * Plays out hits, slow-downs, regeneration, deaths and respawns in simulated matches and checks
 * the resulting numbers on the devices' separate copies of a soldier. A test joins soldiers, sets
 * health or money, sends a hit from one device and steps frames so that the messages reach the
 * others. m.on(d, s) is soldier s as device d holds it: read straight after a hit it shows the
 * effect on the attacker's device, and after a few steps what the peers arrived at. The first
 * soldier's device is the master client, whose copy decides deaths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MatchRoom.hpp"
#include "arena/Shop.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/physics2d/Collider2D.hpp"
#include "platform/net/RoomCore.hpp"
#include "platform/ui/Text.hpp"

using namespace bw;

namespace {

constexpr uint8_t kPunch = 0;
constexpr uint8_t kBullet = 1;
constexpr uint8_t kFreezingBullet = 3;

// Counts the events the room keeps for late joiners under the key "view id:name". A result of 1
// after several calls means that each new call replaced the stored one instead of adding to it.
int storedCalls(test::MatchRoom& m, const CharacterControl& s, const std::string& name) {
    std::string key = std::to_string(s.pView->ViewID()) + ":" + name;
    int n = 0;
    for (auto& e : m.room.net.core().storedEvents("arena")) n += e == key;
    return n;
}

// The damage numbers shown in the arena's temporary group of a device.
std::vector<std::string> damageNumbers(App& a) {
    // The scope must be open before GameManager::inst(), which answers for the app currently in
    // scope.
    AppScope s(a);
    std::vector<std::string> out;
    GameObject* temp = GameManager::inst()->tempGroup;
    if (!temp) return out;
    for (auto& ch : temp->children())
        if (ch->alive() && ch->name == "DamageCount")
            if (Text* t = ch->GetComponent<Text>()) out.push_back(t->text);
    return out;
}

Animator* body(CharacterControl* s) { return s->currentBody()->GetComponent<Animator>(); }

}  // namespace

TEST(Health, FreezingBulletsSlowAndLoseHalfTheirDamageWhileTheSoldierIsFast) {
    struct Case {
        std::vector<int16_t> hits;
        float buffAfter;
        int loss;
    };
    // The speeds fit 0.9 - damage / 600 with a floor of 0.5: a hit of 90 leaves 0.75, while 300
    // would leave 0.4 and is held at 0.5. The loss is half the damage, rounded down (45 costs 22),
    // unless the hit leaves the speed below 0.55. In the last case the second 90 takes 0.75 to 0.5
    // and so costs its full 90.
    const std::vector<Case> cases = {
        {{90}, 0.75f, 45},
        {{45}, 0.825f, 22},
        {{150}, 0.65f, 75},
        {{300}, 0.5f, 300},         // slowed to the floor at once: full damage
        {{90, 90}, 0.5f, 45 + 90},  // the second finds it slowed below 0.55
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "first hit " << c.hits[0] << " of " << c.hits.size());
        test::MatchRoom m;
        m.join("A", 1, 0);
        CharacterControl* victim = m.join("B", 1, 1);
        m.setHP(1, 1000);
        for (int16_t d : c.hits) m.hit(0, 1, d, kFreezingBullet);
        // Already slowed, the recovery takes its first step at once.
        EXPECT_NEAR(m.on(0, 1)->multipleSpeedBuff, c.buffAfter, 0.01f);
        // Two frames carry the hits to the victim's device. Its copy has been recovering
        // meanwhile, hence the wider tolerance below.
        m.step(2);
        for (size_t d = 0; d < 2; ++d) EXPECT_EQ(1000 - m.on(d, 1)->HP(), c.loss) << "device " << d;
        EXPECT_NEAR(victim->multipleSpeedBuff, c.buffAfter, 0.03f);  // recovering since it arrived
        // Back to full speed within 60 physics steps.
        m.seconds(1.3);
        EXPECT_FLOAT_EQ(victim->multipleSpeedBuff, 1);
    }
}

TEST(Health, HeavyHitsSlowTheSoldierAndItRecovers) {
    struct Case {
        std::vector<std::pair<int16_t, bool>> hits;  // damage, critical
        float speedAfter;
        int recoverySteps;
    };
    // A hit slows by this rule only above 100, so 101 and 100 mark the two sides of the limit. The
    // first heavy hit sets 0.7; a second one lowers that to 0.3, or to 0 if it is critical.
    const std::vector<Case> cases = {
        {{{101, false}}, 0.7f, 25},
        {{{101, true}}, 0.7f, 25},  // not yet slowed: 0.7 whatever the hit
        {{{100, false}}, 1.0f, 0},
        {{{101, false}, {101, false}}, 0.3f, 50},
        {{{101, false}, {101, true}}, 0.0f, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hits.size() << " hits, first " << c.hits[0].first);
        test::MatchRoom m;
        m.join("A", 1, 0);
        CharacterControl* victim = m.join("B", 1, 1);
        m.setHP(1, 1000);
        {
            AppScope s(m.app(0));
            // The hits are sent back to back with no frame between them, so no recovery can creep
            // in and the check after the loop can be tight. RpcTarget::All has already run on the
            // sender's own copy by then.
            for (auto [damage, critical] : c.hits) {
                CharacterControl* t = m.on(0, 1);
                t->pView->RPC("Hit", RpcTarget::All, damage, std::string("A"), kBullet, critical);
            }
            EXPECT_NEAR(m.on(0, 1)->multipleSpeed, c.speedAfter, 1e-4f);
        }
        m.step(2);
        EXPECT_NEAR(victim->multipleSpeed, c.speedAfter, 0.1f);  // a frame of recovery may have passed
        if (c.recoverySteps == 0) continue;
        // Stops six physics steps of 0.02 s before the expected end: 25 steps give 0.38 s. The 0.3
        // s after that covers the remaining 0.12 s with room to spare.
        m.seconds((c.recoverySteps - 6) * 0.02);
        EXPECT_NE(victim->multipleSpeed, 1.0f);  // still recovering (it may pass 1 on the way)
        m.seconds(0.3);
        EXPECT_FLOAT_EQ(victim->multipleSpeed, 1);
    }
}

TEST(Health, RegenerationRatesByHealthInvisibilityAndApple) {
    // Each point waits x / 200 s (frames round every wait up by at most one frame).
    struct Stretch {
        int from, to;
        double perPoint;
    };
    // rest is the time in seconds after a hit during which no health comes back. The stretches
    // then follow one another upwards from start, each with its own wait per point.
    struct Case {
        const char* name;
        int16_t start;
        bool invisible, apple;
        double rest;
        std::vector<Stretch> stretches;
    };
    const std::vector<Case> cases = {
        {"low", 50, false, false, 0.8, {{50, 60, 0.05}, {60, 120, 0.1}, {120, 200, 0.275}}},
        {"normal", 150, false, false, 2, {{150, 200, 0.275}}},
        {"invisible", 150, true, false, 2, {{150, 200, 0.1}}},
        {"apple", 150, false, true, 2, {{150, 200, 0.05}}},
    };
    constexpr double kFrame = test::NetArena::kFrame;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::MatchRoom m;
        CharacterControl* me = m.join("A", 2, 0);
        m.setHP(0, c.start + 10);
        me->isInInviz = c.invisible;
        me->isUnderGoldenApple = c.apple;
        m.hit(0, 0, 10, kBullet);
        ASSERT_EQ(me->HP(), c.start);
        // Counts the frames on which the health was still too low. The comma expression adds one
        // and yields false, so stepping goes on, and a target already reached costs 0 frames. More
        // than 2400 frames fails the test.
        auto secondsUntil = [&](int hp) {
            int frames = 0;
            EXPECT_TRUE(m.stepUntil([&] { return me->HP() >= hp || (++frames, false); }, 60 * 40));
            return frames * kFrame;
        };
        // The first point takes the rest plus one ordinary wait, so the "low" case expects 0.8 +
        // 0.05 = 0.85 s.
        double firstPoint = secondsUntil(c.start + 1);
        EXPECT_GE(firstPoint, c.rest + c.stretches[0].perPoint - kFrame);
        EXPECT_LE(firstPoint, c.rest + c.stretches[0].perPoint + 2 * kFrame);
        for (const auto& st : c.stretches) {
            // The first point has already been timed together with the rest, so the first stretch
            // begins one higher: 51 to 60 is 9 points, or 0.45 s at 0.05 s each.
            int from = std::max(st.from, c.start + 1);
            if (me->HP() < from) secondsUntil(from);
            double took = secondsUntil(st.to);
            int points = st.to - from;
            EXPECT_GE(took, points * st.perPoint - kFrame) << st.from << " to " << st.to;
            // The upper bound allows one extra frame per point, because each wait can end only on
            // a frame and the rounding adds up over a stretch.
            EXPECT_LE(took, points * (st.perPoint + kFrame) + kFrame) << st.from << " to " << st.to;
        }
        m.seconds(5);
        EXPECT_EQ(me->HP(), 200);  // regeneration stops at 200
    }
}

TEST(Health, EveryNewHitStartsTheRestOver) {
    test::MatchRoom m;
    CharacterControl* me = m.join("A", 1, 0);
    m.setHP(0, 160);
    m.hit(0, 0, 10, kBullet);
    m.seconds(1.9);
    m.hit(0, 0, 10, kBullet);  // 140: two more seconds of rest
    // By now 3.8 s have passed since the first hit, so its own 2 s rest would be long over and
    // health would have risen. Staying at 140 proves the second hit restarted it.
    m.seconds(1.9);
    EXPECT_EQ(me->HP(), 140);
    // 2.3 s after the second hit: the 2 s rest and one wait of 0.275 s just fit, which gives the
    // first point.
    m.seconds(0.4);
    EXPECT_GT(me->HP(), 140);
}

namespace {

// A kills B with one hit decided on the master client; B carries two weapons worth 100 each and 500 money.
struct Kill {
    test::MatchRoom m;
    explicit Kill(GameMode mode) : m(mode) {}

    // Writes the weapons straight into each device's copy without a message, so whichever device
    // works out the drop finds the same ones.
    void arm(size_t s, int gunA, int gunB) {
        for (size_t d = 0; d < m.devices.size(); ++d) m.on(d, s)->plGuns = {gunA, gunB};
    }
    // Sets the money on the owner's device, then steps three frames so that the other devices
    // learn of it.
    void setMoney(size_t s, int money) {
        {
            AppScope scope(m.app(s));
            m.soldiers[s]->playerData->setMoney(money);
        }
        m.step(3);
    }
    // Soldier s's money as device d knows it; the two can differ until a broadcast arrives.
    int16_t money(size_t d, size_t s) const { return m.data(d, s)->Money(); }
};

}  // namespace

TEST(Health, ADeathmatchKillDropsTheSnatchAndTheCarriedWeaponsToTheKiller) {
    Kill k(GameMode::DM);
    k.m.join("A", 1, 0);
    CharacterControl* victim = k.m.join("B", 1, 1);
    k.m.seconds(1.5);
    int16_t price = 0;
    {
        AppScope s(k.m.app(0));
        price = Shop::inst()->priceOf(3);
    }
    // Pins the price the sums below rest on: two weapons of 100 make the carried 200.
    ASSERT_EQ(price, 100);
    k.arm(1, 3, 3);
    k.setMoney(1, 500);
    int16_t killerStart = k.money(0, 0);
    k.m.hit(0, 1, 400, kBullet);
    k.m.step(3);

    for (size_t d = 0; d < 2; ++d) {
        EXPECT_TRUE(k.m.on(d, 1)->isDead) << "device " << d;
        EXPECT_EQ(k.m.on(d, 1)->HP(), 0);
        // Integer division: 500 / 60 is 8, so the killer scores 18.
        EXPECT_EQ(k.m.data(d, 0)->Score(), 500 / 60 + 10) << "device " << d;
    }
    // 0.1 of 500 snatched, 0.7 of the carried 200, no bonus: 190 to the killer, on its own device first.
    EXPECT_EQ(k.money(0, 0), killerStart + 190);
    // The victim loses just the snatched 50. The 140 for its weapons does not come out of its
    // money.
    EXPECT_EQ(k.money(1, 1), 450);
    EXPECT_EQ(k.m.data(0, 0)->countOfPlayersKills, 1);
    k.m.step(3);
    EXPECT_EQ(k.money(1, 0), killerStart + 190);  // broadcast by the killer's device
    EXPECT_EQ(k.money(0, 1), 450);

    // The victim's owner brings it back about 3 s later at a free spot, stored for late joiners.
    k.m.seconds(2.8);
    EXPECT_TRUE(victim->isDead);
    k.m.seconds(0.4);
    for (size_t d = 0; d < 2; ++d) {
        EXPECT_FALSE(k.m.on(d, 1)->isDead) << "device " << d;
        EXPECT_EQ(k.m.on(d, 1)->HP(), 300 + victim->playerData->addHP);
    }
    // The respawn has taken the place of the stored entry spawn, so a late joiner replays a single
    // one.
    EXPECT_EQ(storedCalls(k.m, *victim, "Spawn"), 1);
    EXPECT_EQ(victim->plGun, 0);
    EXPECT_FALSE(victim->coll()->enabled());  // still protected
    k.m.seconds(1.6);
    EXPECT_TRUE(victim->coll()->enabled());

    // A late joiner places the soldier at its last spawn before the stream takes over.
    Vector3 spawnedAt = victim->transform().position();
    App& late = k.m.room.add("C");
    ASSERT_TRUE(k.m.room.join(late));
    CharacterControl* lateCopy = nullptr;
    // Stops on the first frame on which the copy exists, so the position comes from the stored
    // spawn.
    ASSERT_TRUE(k.m.stepUntil([&] { return (lateCopy = test::NetArena::copyOf(late, *victim)) != nullptr; }));
    EXPECT_FLOAT_EQ(lateCopy->transform().position().x, spawnedAt.x);
    EXPECT_FLOAT_EQ(lateCopy->transform().position().y, spawnedAt.y);
    EXPECT_FALSE(lateCopy->isDead);
}

TEST(Health, InWingmanTheKillerAndItsTeammateShareTheDrop) {
    Kill k(GameMode::Wingman);
    k.m.join("A", 1, 0);
    k.m.join("B", 1, 1);
    k.m.join("C", 1, 0);
    k.m.join("D", 1, 1);
    k.m.seconds(1.5);
    // Same drop as in the deathmatch, 50 + 140 = 190, here split into two shares of 95.
    k.arm(1, 3, 3);
    k.setMoney(1, 500);
    std::vector<int16_t> before;
    for (size_t s = 0; s < 4; ++s) before.push_back(k.money(s, s));
    k.m.hit(0, 1, 400, kBullet);
    k.m.step(3);
    EXPECT_EQ(k.money(0, 0), before[0] + 95);
    EXPECT_EQ(k.money(2, 2), before[2] + 95);  // on the teammate's own device
    EXPECT_EQ(k.money(1, 1), 450);
    EXPECT_EQ(k.money(3, 3), before[3]);  // the victim's teammate gets nothing
    k.m.step(3);
    // The teammate's share was credited on its own device first and has now been broadcast to the
    // rest.
    for (size_t d = 0; d < 4; ++d) EXPECT_EQ(k.money(d, 2), before[2] + 95) << "device " << d;
}

TEST(Health, OnlyTheMasterClientsCopyDeclaresADeath) {
    test::MatchRoom m;
    m.join("A", 1, 0);
    m.join("B", 1, 1);
    CharacterControl* victim = m.join("C", 1, 2);
    m.seconds(1.5);
    // B's copy has drifted low; only the master's copy decides.
    {
        AppScope s(m.app(1));
        m.on(1, 2)->setHP(10);
    }
    // Takes 50 off each copy: B's falls from 10 to below zero, while the master's goes from 300 to
    // 250. Nobody dies, because B's device may not declare it.
    m.hit(1, 2, 50, kPunch);  // a blow, decided on the non-master attacker's device
    m.step(3);
    EXPECT_EQ(m.on(0, 2)->HP(), 250);
    EXPECT_LE(m.on(1, 2)->HP(), 0);
    EXPECT_EQ(victim->HP(), 250);
    for (size_t d = 0; d < 3; ++d) EXPECT_FALSE(m.on(d, 2)->isDead) << "device " << d;

    // Now the master's copy reaches 0 and the death goes out to every device, which also brings
    // B's drifted copy to exactly 0.
    m.hit(1, 2, 250, kPunch);
    m.step(3);
    for (size_t d = 0; d < 3; ++d) {
        EXPECT_TRUE(m.on(d, 2)->isDead) << "device " << d;
        EXPECT_EQ(m.on(d, 2)->HP(), 0);
        AppScope s(m.app(d));
        EXPECT_EQ(GameManager::inst()->countOfDeads, 1) << "device " << d;  // declared once
    }
    AppScope s(m.app(2));
    EXPECT_FALSE(GameManager::inst()->playerIsImmortal);
    // Opened on top of the victim's scope, so the inst() below is the first device's.
    AppScope s0(m.app(0));
    EXPECT_TRUE(GameManager::inst()->playerIsImmortal);
}

TEST(Health, HitsDuringAFreezeLowerHealthAtOnceAndShowAfterIt) {
    test::MatchRoom m;
    m.join("A", 2, 0);
    CharacterControl* victim = m.join("B", 1, 1);
    ASSERT_TRUE(m.waitUntilReady(0));
    m.place(0, {0, -1});
    m.place(1, {2, -1});
    m.useSkill(0);
    m.step(2);
    // The victim must not be the freeze's owner, or the hit would not be held back as this test
    // needs.
    ASSERT_FALSE(m.on(0, 1)->OwnerOfFreeze);
    m.hit(0, 1, 120, kBullet, true);
    m.step(3);
    for (size_t d = 0; d < 2; ++d) {
        // 300 - 120: health drops at once, and the critical flag adds nothing to the damage sent.
        // The hit animation and the slow-down, which 120 would cause as a heavy hit, are still
        // waiting.
        EXPECT_EQ(m.on(d, 1)->HP(), 180) << "device " << d;
        EXPECT_NE(body(m.on(d, 1))->currentState(2), "Hit");
        EXPECT_FLOAT_EQ(m.on(d, 1)->multipleSpeed, 1);
    }
    EXPECT_TRUE(damageNumbers(m.app(0)).empty());
    // Longer than the 2 s a number lasts, so a number created at the moment of the hit would be
    // gone by now. Finding one shows that it was made when the freeze ended.
    m.seconds(3.2);
    for (size_t d = 0; d < 2; ++d) {
        EXPECT_EQ(body(m.on(d, 1))->currentState(2), "Hit") << "device " << d;
        EXPECT_LT(m.on(d, 1)->multipleSpeed, 1);  // the heavy hit's slow-down came after the freeze too
    }
    // The number is shown on the other peers only, and lasts 2 s.
    EXPECT_EQ(damageNumbers(m.app(0)), std::vector<std::string>{"120"});
    EXPECT_TRUE(damageNumbers(m.app(1)).empty());
    m.seconds(2.1);
    EXPECT_TRUE(damageNumbers(m.app(0)).empty());
    (void)victim;
}

TEST(Health, PunchesAndBulletsPlayTheirOwnHitSounds) {
    test::MatchRoom m;
    m.join("A", 1, 0);
    CharacterControl* victim = m.join("B", 1, 1);
    m.hit(0, 1, 10, kPunch);
    m.step(2);
    ASSERT_TRUE(victim->CharacterAS);
    // The punch comes first, so the sound has to change for the bullet's check to pass.
    EXPECT_EQ(victim->CharacterAS->lastOneShot(), victim->hits[1]);
    m.hit(0, 1, 10, kBullet);
    m.step(2);
    EXPECT_EQ(victim->CharacterAS->lastOneShot(), victim->hits[0]);
}

TEST(Health, TheDeathSequenceDependsOnTheMatch) {
    struct Case {
        GameMode mode;
        bool singleplay;
        bool respawns;
    };
    // Deathmatch and Wingman bring the soldier back; PVE and the single-player match leave it
    // dead, and only the latter ends the game at once.
    const std::vector<Case> cases = {{GameMode::DM, false, true},
                                     {GameMode::Wingman, false, true},
                                     {GameMode::PVE, false, false},
                                     {GameMode::Offline, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " single " << c.singleplay);
        test::MatchRoom m(c.mode);
        CharacterControl* me = m.join("A", 1, 0);
        {
            AppScope s(m.app(0));
            GameManager::inst()->singleplay = c.singleplay;
            GameManager::inst()->takeWeaponBtn = GameObject::Create("TakeWeapon");
        }
        m.seconds(1.5);
        m.hit(0, 0, 500, kBullet);
        m.step(2);
        ASSERT_TRUE(me->isDead);
        AppScope s(m.app(0));
        GameManager* gm = GameManager::inst();
        EXPECT_FALSE(gm->takeWeaponBtn->activeSelf());
        EXPECT_EQ(gm->endGameCalls, c.singleplay ? 1 : 0);
        // Outlasts the respawn wait of about 3 s, so a soldier still dead here is staying dead.
        m.seconds(3.3);
        EXPECT_EQ(me->isDead, !c.respawns);
        EXPECT_EQ(storedCalls(m, *me, "Spawn"), 1);  // the entry spawn, replaced by a respawn
    }
}
