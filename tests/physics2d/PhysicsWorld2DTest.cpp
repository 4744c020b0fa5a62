#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <bit>
#include <functional>
#include <limits>
#include <string>

#include "platform/engine/Random.hpp"
#include "platform/physics2d/PhysicsWorld2D.hpp"

namespace bw {
namespace {

constexpr float kEps = 1e-4f;
// Box casts stop within Box2D's touching distance.
constexpr float kCastEps = 2e-3f;

uint32_t bit(int layer) { return 1u << layer; }

Pose2D at(float x, float y, float rot = 0, Vector2 scale = {1, 1}) { return {{x, y}, rot, scale}; }

#define EXPECT_VEC_NEAR(v, ex, ey, tol) \
    do {                                 \
        EXPECT_NEAR((v).x, ex, tol);     \
        EXPECT_NEAR((v).y, ey, tol);     \
    } while (0)

TEST(PhysicsWorld2D, RaycastAllSortsByDistanceAndHonoursHighLayers) {
    PhysicsWorld2D w;
    // Along +x from the origin, created out of distance order, on layers above 15.
    ColliderId far = w.create(ColliderShape2D::Circle(0.5f), at(9, 0), 31);
    ColliderId nearBox = w.create(ColliderShape2D::Box({1, 2}), at(2, 0), 17);
    ColliderId capsule = w.create(ColliderShape2D::Capsule({1, 3}, CapsuleDirection2D::Horizontal), at(5, 0), 21);
    ColliderId masked = w.create(ColliderShape2D::Box({1, 1}), at(3.5f, 0), 9);
    ColliderId offRay = w.create(ColliderShape2D::Box({1, 1}), at(4, 3), 17);

    std::vector<RaycastHit2D> hits;
    uint32_t mask = bit(17) | bit(21) | bit(31);
    ASSERT_EQ(w.raycastAll({0, 0}, {2, 0}, 20, mask, hits), 3);
    EXPECT_EQ(hits[0].colliderId, nearBox);
    EXPECT_EQ(hits[1].colliderId, capsule);
    EXPECT_EQ(hits[2].colliderId, far);
    EXPECT_NEAR(hits[0].distance, 1.5f, kEps);
    EXPECT_NEAR(hits[1].distance, 3.5f, kEps);  // capsule 3 long lying along x: its left cap at x = 3.5
    EXPECT_NEAR(hits[2].distance, 8.5f, kEps);
    EXPECT_NEAR(hits[0].fraction, 1.5f / 20, kEps);
    for (const auto& h : hits) {
        EXPECT_VEC_NEAR(h.normal, -1, 0, kEps);
        EXPECT_VEC_NEAR(h.point, h.distance, 0, kEps);
        EXPECT_TRUE(h);
    }

    // Layer 31 is the sign bit of a 32-bit mask.
    ASSERT_EQ(w.raycastAll({0, 0}, {1, 0}, 20, bit(31), hits), 1);
    EXPECT_EQ(hits[0].colliderId, far);
    ASSERT_EQ(w.raycastAll({0, 0}, {1, 0}, 20, bit(9), hits), 1);
    EXPECT_EQ(hits[0].colliderId, masked);
    EXPECT_EQ(w.raycastAll({0, 0}, {1, 0}, 20, bit(16) | bit(18), hits), 0);

    // The single-hit cast takes the nearest of the mask; the length cuts the far ones off.
    EXPECT_EQ(w.raycast({0, 0}, {1, 0}, 20, mask).colliderId, nearBox);
    EXPECT_EQ(w.raycast({0, 0}, {1, 0}, 20, bit(31) | bit(21)).colliderId, capsule);
    EXPECT_EQ(w.raycastAll({0, 0}, {1, 0}, 4, mask, hits), 2);
    EXPECT_FALSE(w.raycast({0, 0}, {1, 0}, 1.4f, mask));
    EXPECT_EQ(w.raycast({0, 0}, {1, 0}, std::numeric_limits<float>::infinity(), bit(31)).colliderId, far);
    (void)offRay;
}

TEST(PhysicsWorld2D, DegenerateQueriesFindNothingInsteadOfAsserting) {
    // A soldier moved far out by a hostile peer or a broken scenario still probes the ground under it: there a
    // short ray has no length left in float steps. Such queries find nothing; they never reach Box2D's asserts.
    PhysicsWorld2D w;
    ColliderId farBox = w.create(ColliderShape2D::Box({4, 4}), at(1e7f, 0), 9);
    ColliderId home = w.create(ColliderShape2D::Box({2, 2}), at(0, 0), 9);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    struct Ray {
        const char* what;
        Vector2 origin, direction;
        float distance;
    };
    const Ray rays[] = {
        {"a short probe far out", {1e7f, 0.5f}, {0, -1}, 0.35f},
        {"far out on both axes", {1e8f, 1e8f}, {0, -1}, 0.35f},
        {"a short step along a far axis", {1e7f, 0}, {1, 0}, 0.35f},
        {"beyond the float range's reach", {3e38f, 0}, {1, 0}, 10},
        {"an infinite origin", {inf, 0}, {1, 0}, 10},
        {"a NaN origin", {nan, 0}, {1, 0}, 10},
        {"a NaN direction", {0, 5}, {nan, 1}, 10},
        {"a zero direction", {0, 5}, {0, 0}, 10},
        {"a zero length", {0, 5}, {0, -1}, 0},
    };
    std::vector<RaycastHit2D> hits;
    for (const auto& r : rays) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(w.raycast(r.origin, r.direction, r.distance, bit(9)));
        EXPECT_EQ(w.raycastAll(r.origin, r.direction, r.distance, bit(9), hits), 0);
        EXPECT_FALSE(w.boxCast(r.origin, {1, 1}, 0, r.direction, r.distance, bit(9)));
        EXPECT_FALSE(w.linecast(r.origin, r.origin + Vector2{0, -0.35f}, bit(9)));
    }
    std::vector<ColliderId> found;
    EXPECT_EQ(w.overlapPointAll({1e7f, 0}, bit(9), found), 0);
    EXPECT_EQ(w.overlapCircleAll({1e7f, 0}, 3, bit(9), found), 0);
    EXPECT_EQ(w.overlapBoxAll({0, 0}, {1e30f, 1e30f}, 0, bit(9), found), 0);
    EXPECT_EQ(w.overlapCapsuleAll({1e8f, 0}, {1, 2}, CapsuleDirection2D::Vertical, 0, bit(9), found), 0);
    // The arena itself still answers.
    EXPECT_EQ(w.raycast({0, 5}, {0, -1}, 10, bit(9)).colliderId, home);
    w.setPose(farBox, at(2e7f, 3e7f));
    EXPECT_EQ(w.overlapCircleAll({0, 0}, 0.5f, bit(9), found), 1);
}

TEST(PhysicsWorld2D, CastsStartingInsideAColliderHitItAtZero) {
    PhysicsWorld2D w;
    ColliderId zone = w.create(ColliderShape2D::Box({4, 4}), at(0, 0), 18);
    w.setTrigger(zone, true);
    ColliderId wall = w.create(ColliderShape2D::Box({1, 4}), at(3, 0), 18);

    std::vector<RaycastHit2D> hits;
    ASSERT_EQ(w.raycastAll({0.5f, 0}, {1, 0}, 10, bit(18), hits), 2);
    EXPECT_EQ(hits[0].colliderId, zone);
    EXPECT_EQ(hits[0].distance, 0);
    EXPECT_VEC_NEAR(hits[0].normal, -1, 0, kEps);
    EXPECT_VEC_NEAR(hits[0].point, 0.5f, 0, kEps);
    EXPECT_EQ(hits[1].colliderId, wall);
    EXPECT_NEAR(hits[1].distance, 2.0f, kEps);

    // A very short probe, and a probe with no direction at all, still find the zone they stand in.
    EXPECT_EQ(w.raycastAll({0, 0}, {0, 1}, 0.01f, bit(18), hits), 1);
    EXPECT_EQ(w.raycast({0, 0}, {0, 0}, 0, bit(18)).colliderId, zone);

    w.settings.queriesHitTriggers = false;
    EXPECT_EQ(w.raycast({0.5f, 0}, {1, 0}, 10, bit(18)).colliderId, wall);
    w.settings.queriesHitTriggers = true;
    w.settings.queriesStartInColliders = false;
    EXPECT_EQ(w.raycast({0.5f, 0}, {1, 0}, 10, bit(18)).colliderId, wall);
    EXPECT_FALSE(w.raycast({0, 0}, {0, 0}, 0, bit(18)));
}

// Every query, aimed at one collider standing at (0, 0); true when it reports that collider.
struct QueryCase {
    const char* name;
    std::function<bool(PhysicsWorld2D&, ColliderId)> finds;
};

std::vector<QueryCase> allQueries() {
    std::vector<RaycastHit2D> hits;
    std::vector<ColliderId> ids;
    auto has = [](const std::vector<ColliderId>& v, ColliderId id) {
        return std::find(v.begin(), v.end(), id) != v.end();
    };
    auto hasHit = [](const std::vector<RaycastHit2D>& v, ColliderId id) {
        for (auto& h : v)
            if (h.colliderId == id) return true;
        return false;
    };
    return {
        {"raycast", [](PhysicsWorld2D& w, ColliderId id) { return w.raycast({-5, 0}, {1, 0}, 10, kAllLayers).colliderId == id; }},
        {"raycastAll", [=](PhysicsWorld2D& w, ColliderId id) mutable { w.raycastAll({-5, 0}, {1, 0}, 10, kAllLayers, hits); return hasHit(hits, id); }},
        {"linecast", [](PhysicsWorld2D& w, ColliderId id) { return w.linecast({0, -5}, {0, 5}, kAllLayers).colliderId == id; }},
        {"overlapPoint", [=](PhysicsWorld2D& w, ColliderId id) mutable { w.overlapPointAll({0.1f, 0.1f}, kAllLayers, ids); return has(ids, id); }},
        {"overlapBox", [=](PhysicsWorld2D& w, ColliderId id) mutable { w.overlapBoxAll({0.9f, 0}, {1, 1}, 0, kAllLayers, ids); return has(ids, id); }},
        {"overlapCapsule", [=](PhysicsWorld2D& w, ColliderId id) mutable { w.overlapCapsuleAll({0, 1}, {0.5f, 2}, CapsuleDirection2D::Vertical, 0, kAllLayers, ids); return has(ids, id); }},
        {"overlapCircle", [=](PhysicsWorld2D& w, ColliderId id) mutable { w.overlapCircleAll({-1, 0}, 0.6f, kAllLayers, ids); return has(ids, id); }},
        {"boxCast", [](PhysicsWorld2D& w, ColliderId id) { return w.boxCast({0, -5}, {0.5f, 0.5f}, 0, {0, 1}, 10, kAllLayers).colliderId == id; }},
        {"boxCastAll", [=](PhysicsWorld2D& w, ColliderId id) mutable { w.boxCastAll({0, 0}, {0.5f, 0.5f}, 0, {0, 0}, 0, kAllLayers, hits); return hasHit(hits, id); }},
    };
}

TEST(PhysicsWorld2D, DisabledOrInactiveCollidersAreNeverHit) {
    const ColliderShape2D shapes[] = {
        ColliderShape2D::Box({1, 1}),
        ColliderShape2D::Circle(0.5f),
        ColliderShape2D::Capsule({1, 1.5f}, CapsuleDirection2D::Vertical),
        ColliderShape2D::Polygon({{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {0, 0.1f}, {-0.5f, 0.5f}}}),
    };
    for (const auto& shape : shapes) {
        PhysicsWorld2D w;
        ColliderId id = w.create(shape, at(0, 0), 31);
        for (const auto& q : allQueries()) {
            SCOPED_TRACE(std::string(q.name) + " shape " + std::to_string(static_cast<int>(shape.type)));
            EXPECT_TRUE(q.finds(w, id));
            w.setEnabled(id, false);
            EXPECT_FALSE(q.finds(w, id));
            w.setActive(id, false);
            w.setEnabled(id, true);
            EXPECT_FALSE(q.finds(w, id));
            // Moving while switched off must not bring it back.
            w.setPose(id, at(0.01f, 0));
            EXPECT_FALSE(q.finds(w, id));
            w.setActive(id, true);
            EXPECT_TRUE(q.finds(w, id));
            w.setPose(id, at(0, 0));
        }
    }
}

TEST(PhysicsWorld2D, OverlapsAreExactAtTheEdges) {
    PhysicsWorld2D w;
    ColliderId box = w.create(ColliderShape2D::Box({2, 2}), at(0, 0), 10);
    ColliderId circle = w.create(ColliderShape2D::Circle(1), at(5, 0), 10);
    ColliderId tilted = w.create(ColliderShape2D::Box({2, 2}), at(0, 5, 45), 9);
    std::vector<ColliderId> ids;

    struct Case {
        const char* what;
        std::function<int()> query;
        std::vector<ColliderId> expected;
    };
    const float r2 = std::sqrt(2.0f);
    std::vector<Case> cases = {
        {"point on the box edge", [&] { return w.overlapPointAll({1, 0.3f}, kAllLayers, ids); }, {box}},
        {"point just outside", [&] { return w.overlapPointAll({1.001f, 0}, kAllLayers, ids); }, {}},
        {"point in the tilted box's corner gap", [&] { return w.overlapPointAll({0.9f, 5.9f}, kAllLayers, ids); }, {}},
        {"point inside the tilted box's tip", [&] { return w.overlapPointAll({0, 5 + r2 - 0.01f}, kAllLayers, ids); }, {tilted}},
        {"box spanning two", [&] { return w.overlapBoxAll({2.5f, 0}, {3.2f, 0.5f}, 0, kAllLayers, ids); }, {box, circle}},
        {"box short of the circle", [&] { return w.overlapBoxAll({2.4f, 0}, {2.9f, 0.5f}, 0, kAllLayers, ids); }, {box}},
        {"box turned onto the circle", [&] { return w.overlapBoxAll({5, 1.6f}, {1, 1}, 45, kAllLayers, ids); }, {circle}},
        {"box unturned misses it", [&] { return w.overlapBoxAll({5.0f, 1.6f + 0.6f}, {1, 1}, 0, kAllLayers, ids); }, {}},
        {"box by layer", [&] { return w.overlapBoxAll({0, 2.5f}, {20, 20}, 0, bit(9), ids); }, {tilted}},
        {"capsule lying down", [&] { return w.overlapCapsuleAll({3, -1.2f}, {5, 1}, CapsuleDirection2D::Horizontal, 0, kAllLayers, ids); }, {box, circle}},
        {"capsule standing", [&] { return w.overlapCapsuleAll({5.9f, -2.5f}, {1, 5}, CapsuleDirection2D::Vertical, 0, kAllLayers, ids); }, {circle}},
        {"capsule lying there", [&] { return w.overlapCapsuleAll({5.9f, -2.5f}, {5, 1}, CapsuleDirection2D::Horizontal, 0, kAllLayers, ids); }, {}},
        {"capsule turned upright", [&] { return w.overlapCapsuleAll({2.5f, 0}, {3, 0.5f}, CapsuleDirection2D::Horizontal, 90, kAllLayers, ids); }, {}},
        // Tilted towards the box's corner, the round end clears it where a box of its size would not.
        {"capsule's round end clears the corner", [&] { return w.overlapCapsuleAll({2.2f, 2.2f}, {3, 1}, CapsuleDirection2D::Horizontal, 45, kAllLayers, ids); }, {}},
        {"capsule's round end on the corner", [&] { return w.overlapCapsuleAll({2, 2}, {3, 1}, CapsuleDirection2D::Horizontal, 45, kAllLayers, ids); }, {box}},
        {"small circle", [&] { return w.overlapCircleAll({2, 0}, 1.05f, kAllLayers, ids); }, {box}},
        {"large circle", [&] { return w.overlapCircleAll({2, 0}, 2.1f, kAllLayers, ids); }, {box, circle}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int n = c.query();
        EXPECT_EQ(n, static_cast<int>(c.expected.size()));
        EXPECT_EQ(ids, c.expected);
    }
}

TEST(PhysicsWorld2D, BoxCastStopsAtTheFirstFace) {
    PhysicsWorld2D w;
    ColliderId wall = w.create(ColliderShape2D::Box({1, 10}), at(5, 0), 13);
    ColliderId ball = w.create(ColliderShape2D::Circle(0.5f), at(8, 0.5f), 13);
    ColliderId under = w.create(ColliderShape2D::Box({1, 1}), at(0, -1.2f), 13);

    // A 1x1 box from the origin: its right face reaches the wall's left face (x = 4.5) after 4.
    RaycastHit2D hit = w.boxCast({0, 0}, {1, 1}, 0, {1, 0}, 10, bit(13));
    ASSERT_EQ(hit.colliderId, wall);
    EXPECT_NEAR(hit.distance, 4.0f, kCastEps);
    EXPECT_NEAR(hit.fraction, 0.4f, kCastEps);
    EXPECT_VEC_NEAR(hit.normal, -1, 0, kEps);
    EXPECT_NEAR(hit.point.x, 4.5f, kCastEps);
    EXPECT_LE(std::fabs(hit.point.y), 0.5f + kCastEps);
    EXPECT_VEC_NEAR(hit.centroid, 4.0f, 0, kCastEps);

    EXPECT_FALSE(w.boxCast({0, 0}, {1, 1}, 0, {1, 0}, 3.9f, bit(13)));
    EXPECT_FALSE(w.boxCast({0, 0}, {1, 1}, 0, {-1, 0}, 10, bit(13)));

    // Turned 45 degrees the box leads with a corner, sqrt(0.5) from its centre.
    hit = w.boxCast({0, 3}, {1, 1}, 45, {1, 0}, 10, bit(13));
    ASSERT_EQ(hit.colliderId, wall);
    EXPECT_NEAR(hit.distance, 4.5f - std::sqrt(0.5f), kCastEps);
    EXPECT_VEC_NEAR(hit.point, 4.5f, 3, kCastEps);

    // All hits along the way, nearest first; the box under the start already overlaps it.
    std::vector<RaycastHit2D> hits;
    ASSERT_EQ(w.boxCastAll({0, 0}, {1, 1.5f}, 0, {1, 0}, 20, bit(13), hits), 3);
    EXPECT_EQ(hits[0].colliderId, under);
    EXPECT_EQ(hits[0].distance, 0);
    EXPECT_VEC_NEAR(hits[0].normal, -1, 0, kEps);
    EXPECT_EQ(hits[1].colliderId, wall);
    EXPECT_NEAR(hits[1].distance, 4.0f, kCastEps);
    EXPECT_EQ(hits[2].colliderId, ball);  // behind the wall: casts do not stop at the first collider
    EXPECT_NEAR(hits[2].distance, 7.0f, kCastEps);

    // Above the wall's top the box reaches the ball instead: centre to centre 8, less both halves.
    hit = w.boxCast({0, 6}, {1, 1}, 0, {1, 0}, 20, bit(13));
    EXPECT_FALSE(hit);
    w.setPose(ball, at(8, 6));
    hit = w.boxCast({0, 6}, {1, 1}, 0, {1, 0}, 20, bit(13));
    ASSERT_EQ(hit.colliderId, ball);
    EXPECT_NEAR(hit.distance, 7.0f, kCastEps);
    EXPECT_VEC_NEAR(hit.normal, -1, 0, 1e-2f);

    // No direction: a plain overlap test that reports every collider the box covers.
    EXPECT_EQ(w.boxCastAll({0, 0}, {1, 1.5f}, 0, {0, 0}, 0, bit(13), hits), 1);
    EXPECT_EQ(w.boxCastAll({5, 0}, {12, 1.5f}, 0, {0, 0}, std::numeric_limits<float>::infinity(), bit(13), hits), 2);
}

TEST(PhysicsWorld2D, ClosestPointOnEachKindOfCollider) {
    PhysicsWorld2D w;
    ColliderId box = w.create(ColliderShape2D::Box({2, 2}, {1, 0}), at(0, 0), 0);
    ColliderId circle = w.create(ColliderShape2D::Circle(1), at(10, 0), 0);
    ColliderId capsule = w.create(ColliderShape2D::Capsule({1, 4}, CapsuleDirection2D::Vertical), at(0, 10), 0);
    // A U open at the top: the notch between x = -1 and 1 above y = 0 is outside.
    ColliderId cup = w.create(
        ColliderShape2D::Polygon({{{-2, -1}, {2, -1}, {2, 2}, {1, 2}, {1, 0}, {-1, 0}, {-1, 2}, {-2, 2}}}),
        at(20, 0), 0);

    struct Case {
        ColliderId id;
        Vector2 from, expected;
    };
    const Case cases[] = {
        {box, {5, 0.5f}, {2, 0.5f}},      // offset box spans x 0..2
        {box, {-3, 4}, {0, 1}},           // nearest corner
        {box, {1.5f, 0.2f}, {1.5f, 0.2f}},  // inside: the point itself
        {circle, {10, 5}, {10, 1}},
        {circle, {13, 4}, {10.6f, 0.8f}},
        {capsule, {3, 10.5f}, {0.5f, 10.5f}},  // along the straight side
        {capsule, {0, 20}, {0, 12}},           // over the round top
        {cup, {20, 0.5f}, {20, 0}},            // inside the notch: its floor, not the walls 1 away
        {cup, {20.9f, 1.5f}, {21, 1.5f}},
        {cup, {20, -3}, {20, -1}},
    };
    for (const auto& c : cases) {
        Vector2 p = w.closestPoint(c.id, c.from);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f) << c.from.x << "," << c.from.y;
        EXPECT_NEAR(p.y, c.expected.y, 1e-3f) << c.from.x << "," << c.from.y;
    }
}

TEST(PhysicsWorld2D, ConcavePolygonPathsAreSolidOnlyWhereDrawn) {
    PhysicsWorld2D w;
    // An L and, in the same collider, a separate triangle path; plus a self-crossing path to reject.
    std::vector<std::vector<Vector2>> paths = {
        {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}},
        {{6, 0}, {8, 0}, {7, 2}},
        {{10, 0}, {12, 2}, {12, 0}, {10, 2}},  // a bow tie
    };
    int rejected = -1;
    ColliderId id = w.create(ColliderShape2D::Polygon(paths), at(0, 0), 14, nullptr, nullptr, &rejected);
    EXPECT_EQ(rejected, 1);
    EXPECT_GE(w.pieceCount(id), 3);

    std::vector<ColliderId> ids;
    EXPECT_EQ(w.overlapPointAll({0.5f, 3.5f}, bit(14), ids), 1);  // up the L's stem
    EXPECT_EQ(w.overlapPointAll({3.5f, 0.5f}, bit(14), ids), 1);  // along its foot
    EXPECT_EQ(w.overlapPointAll({2.5f, 2.5f}, bit(14), ids), 0);  // in the crook: empty
    EXPECT_EQ(w.overlapPointAll({7, 1}, bit(14), ids), 1);
    EXPECT_EQ(w.overlapPointAll({11, 1.5f}, bit(14), ids), 0);    // the rejected path is not solid

    // A ray into the crook meets the inner wall of the stem, with that wall's normal.
    RaycastHit2D hit = w.raycast({3, 3}, {-1, 0}, 10, bit(14));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.distance, 2, kEps);
    EXPECT_VEC_NEAR(hit.normal, 1, 0, kEps);
    hit = w.raycast({3, 3}, {0, -1}, 10, bit(14));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.distance, 2, kEps);
    EXPECT_VEC_NEAR(hit.normal, 0, 1, kEps);
    // Crossing several pieces of one collider still gives one hit, at its entry.
    std::vector<RaycastHit2D> hits;
    ASSERT_EQ(w.raycastAll({-1, 0.5f}, {1, 0}, 20, bit(14), hits), 1);
    EXPECT_NEAR(hits[0].distance, 1, kEps);

    // A box dropped into the crook fits between the walls but lands on the foot.
    hit = w.boxCast({2.5f, 3}, {2.9f, 0.5f}, 0, {0, -1}, 10, bit(14));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.distance, 1.75f, kCastEps);

    // Clockwise paths and a closing point that repeats the first are accepted alike.
    ColliderId cw = w.create(ColliderShape2D::Polygon({{{30, 0}, {30, 2}, {32, 2}, {32, 0}, {30, 0}}}), at(0, 0), 14,
                             nullptr, nullptr, &rejected);
    EXPECT_EQ(rejected, 0);
    EXPECT_EQ(w.overlapPointAll({31, 1}, bit(14), ids), 1);
    EXPECT_EQ(ids[0], cw);

    // Replacing the path (a worn-down outline) takes effect at once.
    auto worn = ColliderShape2D::Polygon({{{0, 0}, {4, 0}, {4, 1}, {0, 1}}});
    EXPECT_EQ(w.setShape(id, worn), 0);
    EXPECT_EQ(w.overlapPointAll({0.5f, 3.5f}, bit(14), ids), 0);
    EXPECT_EQ(w.overlapPointAll({7, 1}, bit(14), ids), 0);
    EXPECT_EQ(w.overlapPointAll({3.5f, 0.5f}, bit(14), ids), 1);
}

TEST(PhysicsWorld2D, PoseChangesMoveTurnAndMirrorTheOutline) {
    PhysicsWorld2D w;
    // A box sitting to the right of its object, like a body collider with an offset.
    ColliderId id = w.create(ColliderShape2D::Box({1, 1}, {2, 0}), at(0, 0), 10);
    std::vector<ColliderId> ids;
    EXPECT_EQ(w.overlapPointAll({2, 0}, bit(10), ids), 1);

    // Facing left is a scale of -1 on x: the offset mirrors.
    w.setPose(id, at(0, 0, 0, {-1, 1}));
    EXPECT_EQ(w.overlapPointAll({2, 0}, bit(10), ids), 0);
    EXPECT_EQ(w.overlapPointAll({-2, 0}, bit(10), ids), 1);

    // Turned a quarter about z the offset points up.
    w.setPose(id, at(0, 0, 90));
    EXPECT_EQ(w.overlapPointAll({0, 2}, bit(10), ids), 1);

    // Jumping across the arena (a wrap) and back finds it at each place and only there.
    w.setPose(id, at(-40, 0));
    EXPECT_NEAR(w.raycast({-50, 0}, {1, 0}, 100, bit(10)).distance, 11.5f, kEps);
    EXPECT_EQ(w.overlapPointAll({0, 2}, bit(10), ids), 0);
    w.setPose(id, at(40, 0));
    EXPECT_NEAR(w.raycast({-50, 0}, {1, 0}, 100, bit(10)).distance, 91.5f, kEps);

    // Scale grows a circle by the larger axis; a polygon follows both axes.
    ColliderId ring = w.create(ColliderShape2D::Circle(1), at(0, 20, 0, {2, 0.5f}), 10);
    EXPECT_EQ(w.overlapPointAll({1.9f, 20}, bit(10), ids), 1);
    ColliderId tri = w.create(ColliderShape2D::Polygon({{{0, 0}, {1, 0}, {0, 1}}}), at(0, 30, 0, {-2, 3}), 10);
    EXPECT_EQ(w.overlapPointAll({-1.5f, 30.5f}, bit(10), ids), 1);
    EXPECT_EQ(w.overlapPointAll({1.5f, 30.5f}, bit(10), ids), 0);
    Bounds2D b = w.bounds(tri);
    EXPECT_VEC_NEAR(b.min, -2, 30, kEps);
    EXPECT_VEC_NEAR(b.max, 0, 33, kEps);

    // A zero scale leaves nothing to hit; a non-finite position is refused until it is sane again.
    w.setPose(ring, at(0, 20, 0, {0, 0}));
    EXPECT_EQ(w.pieceCount(ring), 0);
    EXPECT_EQ(w.overlapPointAll({0, 20}, bit(10), ids), 0);
    w.setPose(ring, at(std::numeric_limits<float>::quiet_NaN(), 20));
    std::vector<RaycastHit2D> hits;
    EXPECT_EQ(w.raycastAll({-100, 20}, {1, 0}, 200, bit(10), hits), 0);
    w.setPose(ring, at(0, 20));
    EXPECT_EQ(w.overlapPointAll({0, 20}, bit(10), ids), 1);
}

TEST(PhysicsWorld2D, DestroyedCollidersLeaveAndTheirSlotsAreReused) {
    PhysicsWorld2D w;
    std::vector<ColliderId> made;
    for (int i = 0; i < 50; ++i) made.push_back(w.create(ColliderShape2D::Box({0.5f, 0.5f}), at(float(i), 0), 9));
    for (int i = 0; i < 50; i += 2) w.destroy(made[static_cast<size_t>(i)]);
    EXPECT_EQ(w.colliderCount(), 25u);
    std::vector<RaycastHit2D> hits;
    ASSERT_EQ(w.raycastAll({-1, 0}, {1, 0}, 100, bit(9), hits), 25);
    for (size_t i = 0; i < hits.size(); ++i) EXPECT_EQ(hits[i].colliderId, made[2 * i + 1]);
    ColliderId again = w.create(ColliderShape2D::Circle(0.3f), at(0, 0), 9);
    EXPECT_TRUE(w.valid(again));
    EXPECT_EQ(w.raycast({-1, 0}, {1, 0}, 100, bit(9)).colliderId, again);
    w.destroy(again);
    w.destroy(again);  // twice is harmless
    EXPECT_FALSE(w.valid(again));
}

// A cast along a heading made once finds what the cast along its direction finds, field for field and bit for bit:
// bullets fly with the one while everything else casts with the other. Rays of every kind a flight makes (short
// steps of any heading, from inside colliders, grazing edges) and the odd ones (zero, tiny, -0, non-finite
// directions; zero, tiny, negative, NaN, infinite lengths), over colliders of every shape on two layers.
TEST(PhysicsWorld2D, CastsAlongAHeadingFindWhatCastsAlongItsDirectionFind) {
    PhysicsWorld2D w;
    Random rng(11);
    for (int i = 0; i < 60; ++i) {
        Pose2D p = at(rng.Range(-10.0f, 10.0f), rng.Range(-5.0f, 5.0f), rng.Range(0, 4) == 0 ? rng.Range(0.0f, 90.0f) : 0);
        int layer = rng.Range(0, 2) == 0 ? 10 : 21;
        switch (i % 4) {
            case 0: w.create(ColliderShape2D::Box({rng.Range(0.2f, 2.0f), rng.Range(0.2f, 2.0f)}), p, layer); break;
            case 1: w.create(ColliderShape2D::Circle(rng.Range(0.1f, 1.0f)), p, layer); break;
            case 2: w.create(ColliderShape2D::Capsule({0.6f, 1.8f}, CapsuleDirection2D::Vertical), p, layer); break;
            default: w.create(ColliderShape2D::Polygon({{{0, 0}, {2, 0}, {2, 2}, {1, 0.5f}, {0, 2}}}), p, layer); break;
        }
    }
    w.settings.queriesHitTriggers = true;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Ray {
        Vector2 origin, direction;
        float distance;
    };
    std::vector<Ray> rays = {
        {{0, 0}, {0, 0}, 1},       {{0, 0}, {1e-13f, 0}, 1}, {{0, 0}, {-0.0f, 1}, 1},   {{0, 0}, {1, -0.0f}, 3},
        {{0, 0}, {inf, 0}, 1},     {{0, 0}, {nan, 1}, 1},    {{0, 0}, {1, 0}, 0},       {{0, 0}, {1, 0}, 1e-8f},
        {{0, 0}, {1, 0}, -2},      {{0, 0}, {1, 0}, nan},    {{-20, 0}, {1, 0}, inf},   {{-20, 1}, {3, 4}, 2e6f},
        {{1e7f, 0}, {1, 0}, 1},    {{nan, 0}, {1, 0}, 1},
    };
    for (int i = 0; i < 3000; ++i) {
        Vector2 dir = rng.Range(0, 3) == 0 ? Vector2{rng.Range(0, 2) == 0 ? 1.0f : -1.0f, 0}
                                           : Vector2{rng.Range(-3.0f, 3.0f), rng.Range(-3.0f, 3.0f)};
        rays.push_back({{rng.Range(-12.0f, 12.0f), rng.Range(-6.0f, 6.0f)}, dir, rng.Range(0.0f, 3.0f)});
    }
    auto same = [](const RaycastHit2D& a, const RaycastHit2D& b) {
        auto bits = [](Vector2 v) { return std::bit_cast<uint64_t>(v); };
        return a.colliderId == b.colliderId && bits(a.point) == bits(b.point) && bits(a.normal) == bits(b.normal) &&
               bits(a.centroid) == bits(b.centroid) && std::bit_cast<uint32_t>(a.distance) == std::bit_cast<uint32_t>(b.distance) &&
               std::bit_cast<uint32_t>(a.fraction) == std::bit_cast<uint32_t>(b.fraction);
    };
    std::vector<RaycastHit2D> along, direct;
    size_t withHits = 0;
    for (bool startInside : {true, false}) {
        w.settings.queriesStartInColliders = startInside;
        for (const Ray& r : rays) {
            for (uint32_t mask : {bit(10), bit(10) | bit(21)}) {
                RayHeading2D heading = RayHeading2D::of(r.direction);
                int n = w.raycastAll(r.origin, heading, r.distance, mask, along);
                ASSERT_EQ(n, w.raycastAll(r.origin, r.direction, r.distance, mask, direct));
                ASSERT_EQ(along.size(), direct.size());
                for (size_t k = 0; k < along.size(); ++k)
                    ASSERT_TRUE(same(along[k], direct[k])) << "ray from " << r.origin.x << "," << r.origin.y << " along "
                                                           << r.direction.x << "," << r.direction.y << " hit " << k;
                withHits += n > 0;
            }
        }
    }
    EXPECT_GT(withHits, rays.size() / 4);  // the comparison met hits, not only misses
}

}  // namespace
}  // namespace bw
