#include <gtest/gtest.h>

#include "ArenaRoom.hpp"
#include "EnemyRoom.hpp"

using namespace bw;

namespace {

// Where a soldier stands to have a pickup at `at` under its floor probe.
Vector2 over(Vector2 at) { return {at.x - 0.3f, at.y - 0.1f}; }

bool pickupEverywhere(test::MatchRoom& m, int view, bool shown) {
    for (size_t d = 0; d < m.devices.size(); ++d) {
        Items* it = test::ArenaRoom::byView<Items>(m.app(d), view);
        if (shown != (it && it->showing())) return false;
    }
    return true;
}

}  // namespace

// Bare hands take a weapon at once; an armed soldier is offered the take button and takes it with the button, the
// weapon in hand going to the empty slot; a bought weapon goes to its buyer without the button, and its holder
// is gone everywhere once it is taken.
TEST(Pickups, WhoTakesWhatAndHow) {
    test::ArenaRoom m;
    m.join("Alpha", 1, 1);
    m.join("Bravo", 2, 2);
    m.place(0, {-8, -1});
    m.place(1, {8, -1});

    // Bare hands.
    int first = m.drop(0, {-3, -1}, 9, false);
    ASSERT_TRUE(m.stepUntil([&] { return pickupEverywhere(m, first, true); }, 60));
    m.place(1, over({-3, -1}));
    EXPECT_EQ(m.soldiers[1]->plGun, 9);
    EXPECT_TRUE(m.stepUntil([&] { return pickupEverywhere(m, first, false); }, 60));
    EXPECT_TRUE(m.stepUntil([&] { return !test::ArenaRoom::byView<Items>(m.app(1), first); }, 60))
        << "the holder goes once its weapon is taken";

    // Armed: the button.
    m.place(1, {8, -1});
    int second = m.drop(0, {3, -1}, 11, false);
    ASSERT_TRUE(m.stepUntil([&] { return pickupEverywhere(m, second, true); }, 60));
    m.place(1, over({3, -1}));
    m.step(5);
    CharacterControl* bravo = m.soldiers[1];
    EXPECT_EQ(bravo->plGun, 9) << "an armed soldier does not take an ordinary weapon by walking over it";
    EXPECT_TRUE(bravo->takeItem);
    EXPECT_TRUE(pickupEverywhere(m, second, true));
    {
        AppScope s(m.app(1));
        bravo->TakeItemClick();
    }
    EXPECT_EQ(bravo->plGun, 11);
    EXPECT_EQ(bravo->inactiveSlotGun(), 9) << "the weapon in hand went to the empty slot";
    EXPECT_TRUE(m.stepUntil([&] { return pickupEverywhere(m, second, false); }, 60));
    m.step(5);
    EXPECT_FALSE(bravo->takeItem) << "nothing left under the soldier";

    // Bought: only the buyer's copy is marked, so the armed buyer takes it and the other armed soldier does not.
    m.arm(0, 7);
    m.place(0, {0, -2});
    m.place(1, over({0.6f, -2}));
    int bought = m.drop(0, {0.6f, -2}, 12, true);
    m.step();
    EXPECT_EQ(m.soldiers[0]->plGun, 12);
    EXPECT_EQ(m.soldiers[0]->inactiveSlotGun(), 7);
    EXPECT_EQ(bravo->plGun, 11);
    EXPECT_TRUE(m.stepUntil([&] { return !test::ArenaRoom::byView<Items>(m.app(1), bought); }, 60));
}

// An enemy of a gun-carrying kind that walks over a weapon takes it for everyone; a beast leaves it lying.
TEST(Pickups, GunnersTakeWeaponsTheyWalkOver) {
    for (int kind : {3, 6}) {
        SCOPED_TRACE(kind);
        test::EnemyRoom m(GameMode::PVE);
        m.join("Alpha", 1, 1);
        m.join("Bravo", 2, 1);
        m.place(0, {-16, -1});
        m.place(1, {-15, -1});
        EnemyAI* e = m.make();
        ASSERT_NE(e, nullptr);
        int view = test::dropWeapon(m, 1, {6.3f, -1.9f}, 13, false);
        ASSERT_TRUE(m.stepUntil([&] { return pickupEverywhere(m, view, true); }, 60));
        m.spawn(*e, kind, {6, -2});
        bool taken = m.stepUntil([&] { return pickupEverywhere(m, view, false); }, 120);
        EXPECT_EQ(taken, kind == 6);
        if (kind == 6) {
            EXPECT_EQ(m.copy(1, *e)->botGun, 13);
        }
    }
}
