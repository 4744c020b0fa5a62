#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/engine/Random.hpp"
#include "platform/physics2d/BroadPhase2D.hpp"

namespace bw {
namespace {

struct Mirror {
    bool live = false;
    Aabb2D box;
    uint32_t bits = 0;
};

// What the grid must answer: every live box with a bit in the mask that overlaps the query, each once.
std::vector<uint64_t> expected(const std::vector<Mirror>& all, const Aabb2D& q, uint32_t mask) {
    std::vector<uint64_t> out;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].live && (all[i].bits & mask) && all[i].box.overlaps(q)) out.push_back(i);
    return out;
}

std::vector<uint64_t> found(BroadPhase2D& bp, const Aabb2D& q, uint32_t mask) {
    std::vector<uint64_t> out;
    bp.query(q, mask, [&](uint64_t d) { out.push_back(d); });
    std::sort(out.begin(), out.end());
    return out;  // a box met twice shows up twice
}

Aabb2D around(Vector2 c, Vector2 half) { return {c - half, c + half}; }

// Boxes of every size the game makes (a bullet's, a soldier's, an arena-wide floor, a zone too wide for the
// grid), created, moved a little and across the arena, resized, relayered and destroyed at random, each step
// checked against every box by hand with queries of every shape: points, short and long rays' boxes, areas,
// areas too wide for the cells, and far-off and broken boxes.
TEST(BroadPhase2D, FindsExactlyTheBoxesABruteForceScanFinds) {
    Random rng(7);
    BroadPhase2D bp;
    std::vector<Mirror> mirror;  // indexed by the proxy's data
    std::vector<BroadPhase2D::ProxyId> ids;
    auto randomBox = [&]() {
        Vector2 c{rng.Range(-40.0f, 40.0f), rng.Range(-15.0f, 15.0f)};
        switch (rng.Range(0, 6)) {
            case 0: return around(c, {0.05f, 0.05f});
            case 1: return around({std::round(c.x), std::round(c.y)}, {1.0f, 1.0f});  // edges on cell lines
            case 2: return around(c, {26.0f, 0.5f});
            case 3: return around(c, {60.0f, 30.0f});  // listed apart
            case 4: return Aabb2D{c, c};
            default: return around(c, {rng.Range(0.0f, 3.0f), rng.Range(0.0f, 3.0f)});
        }
    };
    auto randomBits = [&]() { return 1u << rng.Range(0, 32); };
    auto check = [&](const Aabb2D& q, uint32_t mask) {
        std::vector<uint64_t> want = expected(mirror, q, mask);
        ASSERT_EQ(found(bp, q, mask), want)
            << "query " << q.lo.x << "," << q.lo.y << " .. " << q.hi.x << "," << q.hi.y << " mask " << mask;
        // The quick answer may only rule out what the query would not find.
        if (!want.empty()) {
            ASSERT_TRUE(bp.mayMeet(q, mask)) << "query " << q.lo.x << "," << q.lo.y << " mask " << mask;
        }
    };
    for (int step = 0; step < 400; ++step) {
        int op = rng.Range(0, 10);
        size_t pick = ids.empty() ? 0 : static_cast<size_t>(rng.Range(0, static_cast<int>(ids.size())));
        if (op < 3 || ids.empty()) {
            Aabb2D b = randomBox();
            uint32_t bits = randomBits();
            mirror.push_back({true, b, bits});
            ids.push_back(bp.create(b, bits, mirror.size() - 1));
        } else if (op < 6) {
            uint64_t d = bp.data(ids[pick]);
            Aabb2D b = mirror[d].box;
            Vector2 step2 = op == 3 ? Vector2{rng.Range(-0.3f, 0.3f), rng.Range(-0.3f, 0.3f)}
                                    : Vector2{rng.Range(-50.0f, 50.0f), rng.Range(-20.0f, 20.0f)};
            b = op == 5 ? randomBox() : Aabb2D{b.lo + step2, b.hi + step2};
            mirror[d].box = b;
            bp.move(ids[pick], b);
        } else if (op < 8) {
            uint64_t d = bp.data(ids[pick]);
            mirror[d].bits = randomBits();
            bp.setBits(ids[pick], mirror[d].bits);
        } else {
            mirror[bp.data(ids[pick])].live = false;
            bp.destroy(ids[pick]);
            ids.erase(ids.begin() + static_cast<long>(pick));
        }
        ASSERT_EQ(bp.count(), ids.size());
        for (int k = 0; k < 6; ++k) {
            // Every layer, a random few, or one (a layer alone in a cell must still be met).
            int kind = rng.Range(0, 4);
            uint32_t mask = kind == 0 ? 0xFFFFFFFFu : kind == 1 ? randomBits() : rng.nextU32();
            Vector2 p{rng.Range(-45.0f, 45.0f), rng.Range(-18.0f, 18.0f)};
            check({p, p}, mask);
            check(around(p, {rng.Range(0.0f, 3.0f), 0.001f}), mask);         // a bullet's ray
            check(around(p, {rng.Range(4.0f, 12.0f), rng.Range(0.0f, 8.0f)}), mask);  // a long one
            check(around(p, {80.0f, 40.0f}), mask);                          // more cells than it opens
        }
    }
    // Far off, infinite and broken queries.
    float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const Aabb2D& q : {around({3e7f, -3e7f}, {1, 1}), Aabb2D{{-inf, -inf}, {inf, inf}}, Aabb2D{{nan, 0}, {1, 1}},
                            Aabb2D{{1, 1}, {0, 0}}, Aabb2D{{-inf, 0}, {-inf, 0}}})
        check(q, 0xFFFFFFFFu);
}

TEST(BroadPhase2D, TouchingCountsAcrossCellLines) {
    struct Case {
        Aabb2D box, query;
        bool meets;
    };
    const Case cases[] = {
        {{{0, 0}, {2, 2}}, {{2, 2}, {3, 3}}, true},        // corner on a cell corner
        {{{-2, -1}, {0, 1}}, {{0, 0}, {0, 0}}, true},      // a point on the line between cells -1 and 0
        {{{-2, -1}, {-0.0f, 1}}, {{0, 0}, {1, 0}}, true},  // minus zero is zero
        {{{0, 0}, {2, 2}}, {{2.0001f, 0}, {3, 1}}, false},
        {{{-4, -4}, {-2, -2}}, {{-2, -6}, {-1, -4}}, true},
        {{{1e6f, 1e6f}, {1e6f + 1, 1e6f + 1}}, {{1e6f + 1, 1e6f}, {1e6f + 2, 1e6f}}, true},
        {{{-1e30f, 0}, {1e30f, 1}}, {{5, 1}, {5, 1}}, true},  // wider than the grid
    };
    for (const Case& c : cases) {
        BroadPhase2D bp;
        BroadPhase2D::ProxyId id = bp.create(c.box, 1, 42);
        EXPECT_EQ(found(bp, c.query, 1).size(), c.meets ? 1u : 0u) << c.box.lo.x << " " << c.query.lo.x;
        EXPECT_TRUE(found(bp, c.query, 2).empty());
        // The same after moving away and back, and after a change of bits.
        bp.move(id, {c.box.lo + Vector2{30, 30}, c.box.hi + Vector2{30, 30}});
        bp.move(id, c.box);
        bp.setBits(id, 2);
        EXPECT_EQ(found(bp, c.query, 2).size(), c.meets ? 1u : 0u);
        EXPECT_TRUE(found(bp, c.query, 1).empty());
    }
}

}  // namespace
}  // namespace bw
