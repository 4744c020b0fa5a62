#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ArenaRoom.hpp"
#include "combat/MatchState.hpp"

using namespace bw;

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kSlack = kFrame + 1e-6;

// When a portal entered each state, as the master shows it: seconds since the test began.
struct PortalLog {
    double stage[6] = {-1, -1, -1, -1, -1, -1};
    double flashed = -1, closed = -1, recharged = -1;
    int lastStage = -1;
    bool lastFlashing = false, lastClosed = false;

    void watch(const WeaponsPortal& p, double t) {
        int s = p.stage();
        if (s != lastStage && s >= 0) {
            if (stage[s] < 0) stage[s] = t;
            else if (s == 0 && closed >= 0 && recharged < 0) recharged = t;
        }
        if (p.flashing() && !lastFlashing && flashed < 0) flashed = t;
        if (p.closed() && !lastClosed && closed < 0) closed = t;
        lastStage = s;
        lastFlashing = p.flashing();
        lastClosed = p.closed();
    }
};

}  // namespace

// A default portal charges in five equal steps of 1 to 15 s (a short draw becomes 0.2 s); an elite one in five
// of 16 s. A weapon nobody takes flashes after 7 s, is gone 8 s later, and the case charges again 2.5 s after.
TEST(Portals, ChargeOfferFlashCloseAndChargeAgain) {
    test::ArenaRoom m;
    m.join("Alpha", 1, 1);
    m.place(0, {-6, -1});  // away from every case
    WeaponsPortal* normal = m.portal(0, "Portal_0");
    WeaponsPortal* elite = m.portal(0, "Portal_1");
    ASSERT_TRUE(normal && elite);
    ASSERT_EQ(elite->TypeOfSpawner, WeaponsPortal::kElite);

    PortalLog n, e;
    double t = 0;
    for (int f = 0; f < 60 * 110 && (e.stage[5] < 0 || n.recharged < 0); ++f) {
        m.step();
        t += kFrame;
        n.watch(*normal, t);
        e.watch(*elite, t);
    }
    ASSERT_GE(n.recharged, 0) << "the default portal went round once";
    double step = n.stage[1] - n.stage[0];
    for (int k = 1; k <= 5; ++k) EXPECT_NEAR(n.stage[k] - n.stage[k - 1], step, kSlack) << "step " << k;
    double shown = n.stage[5] - n.stage[0];
    EXPECT_TRUE(std::fabs(shown - 1.0) <= 5 * kSlack || (shown > 7.5 && shown <= 75 + 5 * kSlack)) << shown;
    EXPECT_NEAR(n.flashed - n.stage[5], 7, kSlack);
    EXPECT_NEAR(n.closed - n.flashed, 8, 2 * kSlack);
    EXPECT_NEAR(n.recharged - n.closed, 2.5, 2 * kSlack);
    EXPECT_GE(normal->weapon(), 1);

    ASSERT_GE(e.stage[5], 0);
    EXPECT_NEAR(e.stage[5] - e.stage[0], 80, 5 * kSlack);
    EXPECT_TRUE(elite->weapon() == 5 || elite->weapon() == 15 || elite->weapon() == 17 || elite->weapon() == 18);
}

TEST(Portals, TimeFreezeHoldsTheCharge) {
    test::ArenaRoom m;
    m.join("Alpha", 1, 1);
    WeaponsPortal* elite = m.portal(0, "Portal_1");
    ASSERT_TRUE(m.stepUntil([&] { return elite->stage() == 1; }, 60 * 30));
    {
        AppScope s(m.app(0));
        MatchState::inst()->freezeTime = true;
    }
    m.seconds(40);
    EXPECT_EQ(elite->stage(), 1) << "charging waits while time is frozen";
    {
        AppScope s(m.app(0));
        MatchState::inst()->freezeTime = false;
    }
    EXPECT_TRUE(m.stepUntil([&] { return elite->stage() == 2; }, 60 * 3));
}

// Whoever joins late sees each case as the master shows it: the charge picture, the weapon on offer, and a case
// that closed because its weapon was taken.
TEST(Portals, LateJoinersSeeTheCurrentStateOfEveryCase) {
    test::ArenaRoom m;
    m.join("Alpha", 1, 1);
    m.place(0, {-6, -1});
    WeaponsPortal* master = m.portal(0, "Portal_1");
    ASSERT_TRUE(m.stepUntil([&] { return master->stage() == 2; }, 60 * 60));
    m.join("Bravo", 2, 2);
    WeaponsPortal* bravo = m.portal(1, "Portal_1");
    EXPECT_EQ(bravo->stage(), master->stage());
    EXPECT_EQ(bravo->weapon(), master->weapon());

    ASSERT_TRUE(m.stepUntil([&] { return master->stage() == WeaponsPortal::kShown; }, 60 * 60));
    m.join("Charlie", 3, 3);
    m.place(1, {-4, -1});
    m.place(2, {-2, -1});
    WeaponsPortal* charlie = m.portal(2, "Portal_1");
    EXPECT_EQ(charlie->stage(), WeaponsPortal::kShown);
    EXPECT_EQ(charlie->weapon(), master->weapon());
    EXPECT_TRUE(charlie->itemScript->showing());
    EXPECT_EQ(charlie->itemScript->itemID, master->weapon());

    // Bravo walks onto the case bare-handed and takes the weapon.
    uint8_t weapon = master->weapon();
    Vector3 at = master->transform().position();
    m.place(1, {at.x - 0.3f, at.y});
    ASSERT_TRUE(m.stepUntil([&] { return m.soldiers[1]->plGun == weapon; }, 30));
    m.step(10);
    for (size_t d = 0; d < 3; ++d) {
        WeaponsPortal* p = m.portal(d, "Portal_1");
        EXPECT_TRUE(p->closed()) << "device " << d;
        EXPECT_FALSE(p->itemScript->showing()) << "device " << d;
    }
    m.join("Delta", 4, 4);
    m.place(3, {-8, -1});
    WeaponsPortal* delta = m.portal(3, "Portal_1");
    EXPECT_TRUE(delta->closed());
    EXPECT_FALSE(delta->itemScript->showing());
}
