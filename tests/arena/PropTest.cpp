#include <gtest/gtest.h>

#include <string>

#include "ArenaRoom.hpp"
#include "arena/Object.hpp"
#include "combat/MatchHud.hpp"
#include "platform/anim/SpriteRenderer.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/net/RoomCore.hpp"
#include "platform/physics2d/PolygonCollider2D.hpp"
#include "progression/QuestHooks.hpp"
#include "progression/SaveSystem.hpp"

using namespace bw;
using Prop = arena::Object;

namespace {

Prop* prop(test::ArenaRoom& m, size_t d, const std::string& name) {
    return test::ArenaRoom::find<Prop>(m.app(d), "Props/" + name);
}

int stored(test::ArenaRoom& m, int view, const std::string& call) {
    std::string key = std::to_string(view) + ":" + call;
    int n = 0;
    for (auto& e : m.room.net.core().storedEvents("arena")) n += e == key;
    return n;
}

}  // namespace

// The starting wear comes from the room's seed, so every peer, a late joiner too, shows the same obstacle; without
// a seed the master draws it.
TEST(Props, StartingWearIsTheSameOnEveryPeer) {
    for (bool seeded : {true, false}) {
        SCOPED_TRACE(seeded ? "room seed" : "no seed");
        test::ArenaRoom m;
        m.roomSeed = seeded ? 123456 : -1;
        m.join("Alpha", 1, 1);
        m.join("Bravo", 2, 2);
        m.step(5);
        int hp = prop(m, 0, "Crate_1")->HP;
        EXPECT_LE(hp, 500);
        EXPECT_GT(hp, 500 - 250);
        // Without a seed only the peers in the room at the master's start hear its draw.
        if (!seeded) continue;
        EXPECT_EQ(prop(m, 1, "Crate_1")->HP, hp);
        m.join("Charlie", 3, 3);
        m.step(5);
        EXPECT_EQ(prop(m, 2, "Crate_1")->HP, hp) << "a late joiner wears its copy alike";
    }
}

TEST(Props, WearPicturesAndOutlines) {
    struct Case {
        int damage;
        int stage;
    };
    // From 500: the stages change below 450, 350, 200 and at 0.
    const Case cases[] = {{40, 0}, {100, 1}, {200, 2}, {350, 3}, {500, 4}, {900, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        test::ArenaRoom m;
        m.join("Alpha", 1, 1);
        AppScope s(m.app(0));
        Prop* crate = prop(m, 0, "Crate_1");
        crate->HP = 500;
        const std::vector<Vector2> before = crate->polygonCollider2D->GetPath(0);
        crate->Hit(static_cast<int16_t>(c.damage));
        EXPECT_EQ(crate->wearStage(), c.stage);
        EXPECT_EQ(crate->spriteRenderer->sprite, crate->statesOfObstacle1[static_cast<size_t>(c.stage)]);
        const auto& path = crate->polygonCollider2D->GetPath(0);
        if (c.stage >= 2) {
            const auto& want = c.stage == 2 ? crate->stateOfObstacle2
                               : c.stage == 3 ? crate->stateOfObstacle3 : crate->stateOfObstacle4;
            EXPECT_EQ(path.size(), want.size());
            EXPECT_EQ(path.at(2).y, want.at(2).y);
        } else {
            EXPECT_EQ(path.size(), before.size()) << "the outline stays";
            EXPECT_EQ(path.at(2).y, before.at(2).y) << "the outline stays";
        }
    }
}

// The eraser's level is the master's on every peer and for late joiners; a full one refuses and sends nothing.
TEST(Props, EraserFillsUpToFiveAndThenRefuses) {
    test::ArenaRoom m;
    m.join("Alpha", 1, 1);
    m.join("Bravo", 2, 2);
    m.step(5);
    Prop* master = prop(m, 0, "Eraser");
    EXPECT_EQ(prop(m, 1, "Eraser")->stateOfEraser, master->stateOfEraser);
    EXPECT_LE(master->stateOfEraser, 4);
    int view = master->pView->ViewID();
    {
        AppScope s(m.app(1));
        Prop* e = prop(m, 1, "Eraser");
        while (e->stateOfEraser < Prop::kEraserFull) ASSERT_TRUE(e->ThrowOut());
        EXPECT_FALSE(e->ThrowOut());
    }
    m.step(5);
    EXPECT_EQ(master->stateOfEraser, 5);
    EXPECT_EQ(master->spriteRenderer->sprite, "eraser_5");
    EXPECT_EQ(stored(m, view, "ThrowOutRPC"), 1) << "only the last level is kept";
    m.join("Charlie", 3, 3);
    EXPECT_EQ(prop(m, 2, "Eraser")->stateOfEraser, 5);
}

// Two soldiers in one door's trigger hold it open; it closes one physics step after the last has left.
TEST(Props, DoorHeldOpenByTwoBodies) {
    test::ArenaRoom m;
    m.join("Alpha", 1, 1);
    m.join("Bravo", 2, 2);
    Prop* door = prop(m, 0, "Door_0");
    Vector3 at = door->transform().position();
    Vector2 inside{at.x - 1.0f, at.y + 0.3f};  // the probe point (0.3 ahead, 0.5 up) lies in the trigger
    m.place(0, {-6, -1});
    m.place(1, {-2, -1});
    EXPECT_FALSE(door->isOpen);

    m.place(0, inside);
    m.place(1, {inside.x - 0.2f, inside.y});
    m.step(10);
    for (size_t d = 0; d < 2; ++d) EXPECT_TRUE(prop(m, d, "Door_0")->isOpen) << "device " << d;
    EXPECT_FALSE(door->doorBody->activeSelf());

    m.place(0, {-6, -1});
    m.step(10);
    EXPECT_TRUE(m.stepUntil([&] { return prop(m, 0, "Door_0")->isOpen && prop(m, 1, "Door_0")->isOpen; }, 10))
        << "the one still inside holds it open";

    m.place(1, {-2, -1});
    EXPECT_TRUE(m.stepUntil([&] { return !prop(m, 0, "Door_0")->isOpen && !prop(m, 1, "Door_0")->isOpen; }, 10));
    m.step(10);
    EXPECT_FALSE(door->isOpen);
    EXPECT_TRUE(door->doorBody->activeSelf());
}

// A practice target answers a hit with the match's target sound at a slightly varied pitch; other props ignore it.
TEST(Props, PracticeTargetSoundsOnHitObj) {
    test::ArenaRoom m;
    m.join("Alpha", 1, 1);
    AppScope s(m.app(0));
    MatchHud* hud = MatchHud::inst();
    AudioSource* as = hud->audioSource.get();
    if (!as) hud->audioSource = as = GameObject::Find("GameManager")->AddComponent<AudioSource>();
    Prop* crate = prop(m, 0, "Crate_1");
    int before = as->oneShotCount();
    crate->HitObj();
    EXPECT_EQ(as->oneShotCount(), before) << "only practice targets sound";
    crate->verObject = Prop::kPracticeTarget;
    crate->HitObj();
    EXPECT_EQ(as->oneShotCount(), before + 1);
    EXPECT_EQ(as->lastOneShot(), MatchHud::inst()->audioBulletHitTarget);
    EXPECT_GE(as->pitch, 0.985f);
    EXPECT_LE(as->pitch, 1.015f);
}

// At the eraser the context button throws the weapon in hand away for 0.8 of its price, 0.5 with the reserve
// spent; a full eraser refuses it and nothing changes.
TEST(Props, TheEraserBuysTheWeaponInHandBack) {
    struct Case {
        const char* what;
        bool spentReserve, full;
        int refund;
    };
    const Case cases[] = {{"reserve left", false, false, 120}, {"reserve spent", true, false, 75},
                          {"eraser full", false, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ArenaRoom m;
        m.join("Alpha", 1, 1);
        m.arm(0, 7);
        App& a = m.app(0);
        Prop* eraser = prop(m, 0, "Eraser");
        Vector3 at = eraser->transform().position();
        m.place(0, {at.x - 0.3f, at.y});
        CharacterControl* cc = m.soldiers[0];
        {
            AppScope s(a);
            if (c.spentReserve) cc->activeMaxAmmo() = 0;
            if (c.full) eraser->ThrowOutRPC(Prop::kEraserFull);
            cc->playerData->setMoney(0);
            SaveSystem::sv().curQuests = {5};  // throw weapons away: 14 a weapon
            SaveSystem::sv().curAmountsForQuests = {266};
        }
        m.step(3);
        AppScope s(a);
        GameManager* gm = GameManager::inst();
        ASSERT_EQ(gm->stateOfButton, 3) << "the context button offers the throw";
        int level = eraser->stateOfEraser;
        gm->OnVeryFuncBtn();
        EXPECT_EQ(cc->playerData->Money(), c.refund);
        EXPECT_EQ(cc->plGun, c.full ? 7 : 0);
        EXPECT_EQ(eraser->stateOfEraser, c.full ? level : level + 1);
        EXPECT_EQ(QuestHooks::amount(5), c.full ? 266.0f : 280.0f);
        EXPECT_EQ(test::questLines(), c.full ? 0 : 1) << "completion is announced once";
    }
}
