/*
 * Exercises collider components the way game code uses them: objects are created, moved,
 * reparented, relayered or switched by plain calls, and static Physics2D queries then have to
 * report the new state. Those calls act on the app whose AppScope is alive, so a test needs a
 * makeApp app and a scope on it before it touches an object. Time passes only through App::Step,
 * so whatever happens between two Steps belongs to one frame, and destroyed objects leave at a
 * Step. Expected distances run from the ray's origin to the near edge of the shape, worked out
 * from position, size, offset and scale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "core/Utils.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/physics2d/BoxCollider2D.hpp"
#include "platform/physics2d/CapsuleCollider2D.hpp"
#include "platform/physics2d/CircleCollider2D.hpp"
#include "platform/physics2d/Physics2D.hpp"
#include "platform/physics2d/Physics2DComponents.hpp"
#include "platform/physics2d/PhysicsScene2D.hpp"
#include "platform/physics2d/PolygonCollider2D.hpp"

namespace bw {
namespace {

// Each call gives a separate app with the physics components registered and log echo off. The log
// itself can still be read through log(), which two tests below search for messages.
std::unique_ptr<App> makeApp(const char* name = "phys") {
    AppConfig cfg;
    cfg.name = name;
    cfg.echoLog = false;
    cfg.registerComponents = registerPhysics2DComponents;
    return std::make_unique<App>(cfg);
}

// Layer, tag and position are set before the collider is added, so the component starts on an
// object already in place. The position goes through setPosition even under a parent; callers who
// want a local position set it afterwards. The shape keeps its defaults until the caller changes
// it, and for a box that is 1 x 1: a wall at x = 3 is met at 2.5.
template <class T>
T* addCollider(const char* name, Vector2 at, int layer, const char* tag = "Untagged", GameObject* parent = nullptr) {
    GameObject* g = GameObject::Create(name, parent);
    g->setLayer(layer);
    g->tag = tag;
    g->transform().setPosition({at.x, at.y, 0});
    return g->AddComponent<T>();
}

class ColliderComponents : public ::testing::Test {
protected:
    std::unique_ptr<App> app = makeApp();
    // Declared after app because members are destroyed in reverse order: the scope has to end
    // while the app it refers to still exists.
    AppScope scope{*app};
    std::vector<RaycastHit2D> hits;
    std::vector<Collider2D*> found;
};

TEST_F(ColliderComponents, QueriesSeeObjectsWhereGameCodeJustPutThem) {
    auto* wall = addCollider<BoxCollider2D>("Wall", {3, 0}, 13, "WallForBullets");
    wall->setSize({1, 4});
    auto* bot = addCollider<CircleCollider2D>("Mob_1", {6, 0}, 10, "Bot");
    bot->setRadius(0.5f);

    // Both layers are in the mask and both shapes lie on the ray, so the nearer one must win: the
    // wall is 1 wide at x = 3 and starts at 2.5, while the circle starts at 5.5.
    RaycastHit2D hit = Physics2D::Raycast({0, 0}, {1, 0}, 20, (1u << 13) | (1u << 10));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, wall);
    EXPECT_EQ(hit.gameObject, &wall->gameObject());
    EXPECT_EQ(hit.transform(), &wall->transform());
    EXPECT_TRUE(hit.collider->CompareTag("WallForBullets"));
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);

    // Moved, resized, relayered and turned by plain assignments, with no frame in between.
    wall->transform().setPosition({-3, 0, 0});
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}, 20, 1u << 10).collider, bot);
    bot->transform().setPosition({10, 0, 0});
    EXPECT_NEAR(Physics2D::Raycast({0, 0}, {1, 0}, 20, 1u << 10).distance, 9.5f, 1e-4f);
    bot->setRadius(1);
    EXPECT_NEAR(Physics2D::Raycast({0, 0}, {1, 0}, 20, 1u << 10).distance, 9.0f, 1e-4f);
    bot->gameObject().setLayer(21);
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 20, 1u << 10));
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}, 20, 1u << 21).collider, bot);
    wall->transform().setRotationZ(90);  // 1 x 4 upright becomes 4 x 1 lying
    // Lying down, the wall reaches 2 to each side of x = -3, so its left end is at -5, 5 from the
    // ray's start. Left upright it would be met at 6.5.
    EXPECT_NEAR(Physics2D::Raycast({-10, 0}, {1, 0}, 20, 1u << 13).distance, 5.0f, 1e-4f);

    // The default mask leaves out layer 2 only.
    bot->gameObject().setLayer(2);
    // With layer 2 masked out nothing is left to the right of the origin, as the wall now spans x
    // = -5 to -1.
    EXPECT_NE(Physics2D::Raycast({0, 0}, {1, 0}).collider, bot);
    bot->gameObject().setLayer(31);
    // The ray runs from x = -20 to 20 and crosses the wall and then the bot. Layer 31 is the top
    // bit of the mask and has to count like the others.
    EXPECT_EQ(Physics2D::RaycastAll({-20, 0}, {1, 0}, 40, kDefaultRaycastLayers, hits), 2);
}

TEST_F(ColliderComponents, OffOrGoneCollidersAreNeverFound) {
    auto* body = addCollider<CapsuleCollider2D>("Soldier", {0, 0}, 9, "Player");
    body->setSize({0.5f, 1.5f});
    auto* child = addCollider<BoxCollider2D>("Zone", {0, 0}, 18, "DeadZone", &body->gameObject());
    child->setIsTrigger(true);
    // The point (0, 0.6) is inside the capsule, which is 1.5 high, but above the zone's 1 x 1 box.
    // Both helpers look at the starting place only, so checks after the move to x = 5 spell out
    // their own point.
    auto findsBody = [&] { return Physics2D::OverlapPoint({0, 0.6f}, 1u << 9) == body; };
    auto findsZone = [&] { return Physics2D::OverlapPointAll({0, 0}, 1u << 18, found) == 1; };
    ASSERT_TRUE(findsBody());
    ASSERT_TRUE(findsZone());

    body->setEnabled(false);
    EXPECT_FALSE(findsBody());
    EXPECT_TRUE(findsZone()) << "switching one collider off leaves its neighbours";
    body->setEnabled(true);
    body->gameObject().SetActive(false);  // the parent: its child goes inactive too
    EXPECT_FALSE(findsBody());
    EXPECT_FALSE(findsZone());
    body->transform().setPosition({5, 0, 0});  // moved while hidden
    body->gameObject().SetActive(true);
    // The old place must stay empty: coming back on has to use the position set while the object
    // was off, not the one last seen by a query.
    EXPECT_FALSE(findsBody());
    EXPECT_EQ(Physics2D::OverlapPoint({5, 0.6f}, 1u << 9), body);
    EXPECT_EQ(Physics2D::OverlapPointAll({5, 0}, 1u << 18, found), 1) << "the child follows its parent";

    Physics2D::setQueriesHitTriggers(false);
    EXPECT_EQ(Physics2D::OverlapPointAll({5, 0}, 1u << 18, found), 0);
    // Triggers must be hit again before the destroy checks, since the zone is a trigger and would
    // otherwise be missing from the results whether or not it was destroyed.
    Physics2D::setQueriesHitTriggers(true);

    size_t before = Physics2D::scene().colliderCount();
    Destroy(&child->gameObject());
    EXPECT_EQ(Physics2D::OverlapPointAll({5, 0}, 1u << 18, found), 1) << "a destroy waits for the end of the frame";
    app->Step(1.0f / 60);
    EXPECT_EQ(Physics2D::OverlapPointAll({5, 0}, 1u << 18, found), 0);
    EXPECT_EQ(Physics2D::scene().colliderCount(), before - 1);
    // Destroying the component takes away the collider and leaves its object. The count drops by
    // one more, to two below the start.
    Destroy(body);  // the component alone
    app->Step(1.0f / 60);
    EXPECT_EQ(Physics2D::OverlapPoint({5, 0.6f}, 1u << 9), nullptr);
    EXPECT_EQ(Physics2D::scene().colliderCount(), before - 2);
}

TEST_F(ColliderComponents, ChangesBetweenQueriesOfOtherLayersReachTheNextQueryOfTheirOwn) {
    // All within one frame: each query pushes only the changes on the layers it asks for.
    GameObject* rig = GameObject::Create("Rig");
    auto* bot = addCollider<CircleCollider2D>("Bot", {2, 0}, 10, "Bot", rig);
    bot->setRadius(0.5f);
    auto* wall = addCollider<BoxCollider2D>("Wall", {-4, 0}, 13, "WallForBullets");
    auto* other = GameObject::Create("Other");
    other->transform().setPosition({0, 10, 0});
    auto ray = [](uint32_t mask) { return Physics2D::Raycast({0, 0}, {1, 0}, 30, mask); };
    ASSERT_NEAR(ray(1u << 10).distance, 1.5f, 1e-4f);

    rig->transform().setPosition({5, 0, 0});  // the parent, which has no collider of its own
    // The wall is behind the ray, so this finds nothing. It is here to run a query on layer 13
    // while the bot's move on layer 10 is still pending; that move must survive it.
    EXPECT_FALSE(ray(1u << 13));
    // The rig at 5 plus the bot's local 2 puts the centre at x = 7, and the radius of 0.5 brings
    // the hit to 6.5.
    EXPECT_NEAR(ray(1u << 10).distance, 6.5f, 1e-4f);

    // Passing false keeps the local position, so the bot jumps to (2, 10), off the ray.
    bot->gameObject().SetParent(other, false);  // local (2, 0) under a parent at (0, 10)
    EXPECT_FALSE(ray(1u << 10));
    other->transform().setPosition({8, 0, 0});
    wall->transform().setPosition({20, 0, 0});
    // Two changes on different layers are waiting here. The query on 13 must take the wall's and
    // leave the bot's for the next line, where the bot stands at 8 + 2 = 10 and is hit at 9.5.
    EXPECT_NEAR(ray(1u << 13).distance, 19.5f, 1e-4f);
    EXPECT_NEAR(ray(1u << 10).distance, 9.5f, 1e-4f);

    bot->gameObject().setLayer(21);
    // Asked between the relayering and the queries on the old and new layers, so the change has to
    // reach both of those after a query that concerns neither.
    EXPECT_NEAR(ray(1u << 13).distance, 19.5f, 1e-4f);
    EXPECT_FALSE(ray(1u << 10)) << "gone from its old layer";
    EXPECT_NEAR(ray(1u << 21).distance, 9.5f, 1e-4f);
    other->SetActive(false);
    EXPECT_NEAR(ray(1u << 13).distance, 19.5f, 1e-4f);
    EXPECT_FALSE(ray(1u << 21));
    other->SetActive(true);
    bot->setEnabled(false);
    // The parent came on and the collider went off with no query in between, so only the final
    // state may count. The mask holds the old layer as well, to catch a leftover there.
    EXPECT_FALSE(ray((1u << 21) | (1u << 10)));
    bot->setEnabled(true);
    EXPECT_EQ(ray((1u << 21) | (1u << 13)).collider, bot);
}

TEST_F(ColliderComponents, ChangesAfterAFramesLastQueryReachTheNextFramesFirst) {
    // Each change comes after the last query of a frame, with frames between it and the next query.
    GameObject* rig = GameObject::Create("Rig");
    auto* bot = addCollider<CircleCollider2D>("Bot", {2, 0}, 10, "Bot", rig);
    bot->setRadius(0.5f);
    // One change and what a ray along +x must then report on the given layers.
    struct Case {
        const char* change;
        std::function<void()> apply;
        uint32_t mask;
        float distance;  // below 0: nothing is hit
    };
    // The cases build on each other, so their order matters. Scaling the rig at 5 by 2 puts the
    // bot at 5 + 2 * 2 = 9 with radius 1, hit at 8. Radius 2 then counts as 4, giving 5, and the
    // offset of 1 counts as 2, giving 11 - 4 = 7. Reparenting in place leaves the object at 9 but
    // drops the scale, so the centre is 10, the radius 2 and the hit at 8 again.
    const Case cases[] = {
        {"parent moved", [&] { rig->transform().setPosition({5, 0, 0}); }, 1u << 10, 6.5f},
        {"parent scaled", [&] { rig->transform().setLocalScale({2, 2, 1}); }, 1u << 10, 8.0f},
        {"relayered", [&] { bot->gameObject().setLayer(21); }, 1u << 10, -1},
        {"on its new layer", [] {}, 1u << 21, 8.0f},
        {"parent off", [&] { rig->SetActive(false); }, 1u << 21, -1},
        {"parent on, collider off", [&] { rig->SetActive(true); bot->setEnabled(false); }, 1u << 21, -1},
        {"collider on, reshaped", [&] { bot->setEnabled(true); bot->setRadius(2); }, 1u << 21, 5.0f},
        {"offset", [&] { bot->setOffset({1, 0}); }, 1u << 21, 7.0f},
        {"reparented: in place, unscaled", [&] { bot->gameObject().SetParent(nullptr, true); }, 1u << 21, 8.0f},
        {"a trigger, triggers not hit", [&] { bot->setIsTrigger(true); Physics2D::setQueriesHitTriggers(false); },
         1u << 21, -1},
    };
    // Gives the scene a first answer with the bot in its starting place, so that the first case is
    // a change to something already queried.
    ASSERT_NEAR(Physics2D::Raycast({0, 0}, {1, 0}, 30, 1u << 10).distance, 1.5f, 1e-4f);
    for (const Case& c : cases) {
        c.apply();
        app->Step(1.0f / 60);
        // A second Step puts a whole frame without any query between the change and the ray, so a
        // change must not be lost when a frame ends unasked.
        app->Step(1.0f / 60);
        RaycastHit2D hit = Physics2D::Raycast({0, 0}, {1, 0}, 30, c.mask);
        if (c.distance < 0) {
            EXPECT_FALSE(hit) << c.change;
        } else {
            EXPECT_EQ(hit.collider, bot) << c.change;
            EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.change;
        }
    }
    Physics2D::setQueriesHitTriggers(true);
}

TEST(ColliderTrees, CollidersFollowAnObjectMovedAfterTheTreeBelowItChanged) {
    // Two rigs that have moved and been queried once already (so the scene knows what lies below them), and one
    // that never moved: A (own box on 13) with an empty child C; B with M and below it L (circle on 10); N with K.
    struct Rig {
        // The objects belong to the app of the current case; these are plain pointers, and l must
        // not be used once a case has destroyed it and stepped the app.
        GameObject *a, *c, *b, *m, *n;
        Collider2D *l, *k;
    };
    // addCollider places the object through setPosition, so the local position under the parent is
    // set afterwards.
    auto circle = [](const char* name, Vector2 at, GameObject* parent) {
        auto* c = addCollider<CircleCollider2D>(name, {0, 0}, 10, "Untagged", parent);
        c->transform().setLocalPosition({at.x, at.y, 0});
        c->setRadius(0.5f);
        return c;
    };
    // Makes the scene take in pending changes on every layer. The ray is 1 long and starts at x =
    // -50, far from every rig, so its result does not matter.
    auto query = [] { Physics2D::Raycast({-50, 0}, {1, 0}, 1, ~0u); };
    struct Case {
        const char* change;
        std::function<Collider2D*(Rig&, App&)> apply;  // the collider to find afterwards, or none
        Vector2 at;
        uint32_t mask;
    };
    // When a case starts, A is at (1, 20), B at (1, 10), C at (4, 20), L at (3, 5) and K at (2,
    // 30). Moving A or B to x = 6 shifts what hangs below it by 5, so L belongs at (8, 5), K at
    // (7, 30) and C at (9, 20). Where a case calls query() before that move, the change to the
    // tree has already been taken in, and the root's move alone must carry the right colliders
    // along.
    const Case cases[] = {
        {"a known object moved under another, which then moves",
         [&](Rig& r, App&) {
             r.m->SetParent(r.a, true);
             query();
             r.a->transform().setPosition({6, 20, 0});
             return r.l;
         },
         {8, 5}, 1u << 10},
        {"an object never moved before put under a known one, which then moves",
         [&](Rig& r, App&) {
             r.n->SetParent(r.a, true);
             query();
             r.a->transform().setPosition({6, 20, 0});
             return r.k;
         },
         {7, 30}, 1u << 10},
        {"a collider added below a known object, which then moves",
         [&](Rig& r, App&) {
             r.c->setLayer(10);
             auto* added = r.c->AddComponent<CircleCollider2D>();
             added->setRadius(0.5f);
             query();
             r.a->transform().setPosition({6, 20, 0});
             return added;
         },
         {9, 20}, 1u << 10},
        {"taken from under a known object, which then moves",
         [&](Rig& r, App&) {
             // M keeps its world position when released, so L must stay at (3, 5) while B goes on
             // without it.
             r.m->SetParent(nullptr, true);
             query();
             r.b->transform().setPosition({6, 10, 0});
             return r.l;
         },
         {3, 5}, 1u << 10},
        {"its root off, moved, and on again",
         [&](Rig& r, App&) {
             r.b->SetActive(false);
             query();
             r.b->transform().setPosition({6, 10, 0});
             EXPECT_EQ(Physics2D::OverlapPoint({8, 5}, 1u << 10), nullptr);
             r.b->SetActive(true);
             return r.l;
         },
         {8, 5}, 1u << 10},
        {"relayered, then its root moves",
         [&](Rig& r, App&) {
             r.l->gameObject().setLayer(21);
             // This query asks for the old layer only, so the change of layer is seen there before
             // layer 21 is ever asked for.
             EXPECT_EQ(Physics2D::OverlapPoint({3, 5}, 1u << 10), nullptr);
             r.b->transform().setPosition({6, 10, 0});
             return r.l;
         },
         {8, 5}, 1u << 21},
        {"destroyed this frame, then its root moves",
         [&](Rig& r, App&) {
             Destroy(&r.l->gameObject());
             query();
             r.b->transform().setPosition({6, 10, 0});
             return r.l;  // found until the frame ends
         },
         {8, 5}, 1u << 10},
        {"destroyed last frame, then its root moves",
         [&](Rig& r, App& app) -> Collider2D* {
             Destroy(&r.l->gameObject());
             app.Step(1.0f / 60);
             r.b->transform().setPosition({6, 10, 0});
             // The Step has ended L, so the pointer in the rig may not be returned or compared.
             // The move of B must find nothing left below M.
             return nullptr;
         },
         {8, 5}, 1u << 10},
        {"replaced by a new one, then its root moves",
         [&](Rig& r, App& app) -> Collider2D* {
             Destroy(&r.l->gameObject());
             app.Step(1.0f / 60);
             // Takes the same local place under M that the destroyed circle had, so a hit at (8,
             // 5) has to be the new collider.
             Collider2D* again = circle("L2", {2, -5}, r.m);
             query();
             r.b->transform().setPosition({6, 10, 0});
             return again;
         },
         {8, 5}, 1u << 10},
    };
    for (const Case& c : cases) {
        // A fresh app for each case, because the cases rearrange and destroy parts of the rig.
        auto app = makeApp();
        AppScope scope(*app);
        Rig r{};
        r.a = GameObject::Create("A");
        r.a->setLayer(13);
        r.a->AddComponent<BoxCollider2D>();
        r.a->transform().setPosition({0, 20, 0});
        r.c = GameObject::Create("C", r.a);
        r.c->transform().setLocalPosition({3, 0, 0});
        r.b = GameObject::Create("B");
        r.b->transform().setPosition({0, 10, 0});
        r.m = GameObject::Create("M", r.b);
        r.l = circle("L", {2, -5}, r.m);
        r.n = GameObject::Create("N");
        r.n->transform().setPosition({0, 30, 0});
        r.k = circle("K", {2, 0}, r.n);
        // The first query makes the rigs known where they stand, the moves of A and B follow, and
        // the second query takes those in. N is left alone on purpose: it is the object that has
        // not moved since it was first seen.
        query();
        r.a->transform().setPosition({1, 20, 0});
        r.b->transform().setPosition({1, 10, 0});
        query();
        ASSERT_EQ(Physics2D::OverlapPoint({3, 5}, 1u << 10), r.l);

        Collider2D* expected = c.apply(r, *app);
        EXPECT_EQ(Physics2D::OverlapPoint(c.at, c.mask), expected) << c.change;
    }
}

TEST_F(ColliderComponents, FacingLeftMirrorsTheBodyOffset) {
    auto* body = addCollider<BoxCollider2D>("Mob_2", {0, 0}, 10, "Bot");
    body->setSize({0.647f, 0.324f});
    body->setOffset({0.5f, 0.258f});
    EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 0.258f}, 1u << 10), body);
    // The negative x scale turns the offset from 0.5 to -0.5, so the box spans about x = -0.82 to
    // -0.18. The z scale of 0 must not flatten it, as only x and y count here.
    body->transform().setLocalScale({-1, 1, 0});
    EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 0.258f}, 1u << 10), nullptr);
    EXPECT_EQ(Physics2D::OverlapPoint({-0.5f, 0.258f}, 1u << 10), body);
    Bounds2D b = body->bounds();
    EXPECT_NEAR(b.center().x, -0.5f, 1e-4f);
    // The size has to stay positive although the scale is negative.
    EXPECT_NEAR(b.size().x, 0.647f, 1e-4f);
}

TEST_F(ColliderComponents, ClosestDistanceMeasuresFromEachObjectsPosition) {
    auto* a = addCollider<BoxCollider2D>("A", {0, 0}, 0);
    a->setSize({2, 2});
    auto* b = addCollider<BoxCollider2D>("B", {5, 0}, 0);
    b->setSize({2, 2});
    // The facing sides are at x = 1 and x = 4, and swapping the arguments must not change the
    // result.
    EXPECT_NEAR(Utils::ClosestDistance(*a, *b), 3.0f, 1e-4f);
    EXPECT_NEAR(Utils::ClosestDistance(*b, *a), 3.0f, 1e-4f);

    // With B's outline lifted above its object, A measures to B's position (5, 0) and B measures from A's
    // position: (1, 0) to (4, 2), not the gap between the outlines.
    b->setOffset({0, 3});
    EXPECT_NEAR(Utils::ClosestDistance(*a, *b), std::sqrt(13.0f), 1e-4f);

    // Overlapping outlines: A's position lies inside B, so B answers it unchanged.
    b->setOffset({0, 0});
    b->transform().setPosition({0.5f, 0, 0});
    // B's position is inside A as well, so both points come back unchanged and the result is the
    // 0.5 between the two objects, not 0.
    EXPECT_NEAR(Utils::ClosestDistance(*a, *b), 0.5f, 1e-4f);

    auto* c = addCollider<CircleCollider2D>("C", {0, 10}, 0);
    c->setRadius(1);
    EXPECT_NEAR(Utils::ClosestDistance(*a, *c), 10 - 1 - 1, 1e-4f);
}

TEST_F(ColliderComponents, PolygonOutlinesCanBeReplacedAtRunTime) {
    auto* rock = addCollider<PolygonCollider2D>("Obstacle", {10, 0}, 14, "Objects");
    rock->setPoints({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    EXPECT_NEAR(Physics2D::Raycast({0, 0.5f}, {1, 0}, 20, 1u << 14).distance, 9.0f, 1e-4f);
    // A worn outline with a bite out of its upper left.
    rock->SetPath(0, {{-1, -1}, {1, -1}, {1, 1}, {0.5f, 1}, {0.5f, 0}, {-1, 0}});
    // At y = 0.5 the ray now passes through the bite and stops at the inner wall, local x = 0.5.
    // Below the bite, at y = -0.5, the left side is still met at 9.
    EXPECT_NEAR(Physics2D::Raycast({0, 0.5f}, {1, 0}, 20, 1u << 14).distance, 10.5f, 1e-4f);
    EXPECT_NEAR(Physics2D::Raycast({0, -0.5f}, {1, 0}, 20, 1u << 14).distance, 9.0f, 1e-4f);

    rock->SetPath(2, {{3, 0}, {4, 0}, {4, 1}});  // path 1 stays empty and counts for nothing
    EXPECT_EQ(rock->pathCount(), 3);
    // In local terms this is (3.9, 0.5), inside the triangle of path 2, whose slanted side is at x
    // = 3.5 on that height.
    EXPECT_EQ(Physics2D::OverlapPoint({13.9f, 0.5f}, 1u << 14), rock);
    rock->SetPath(1, {{0, 0}, {1, 1}});  // no area
    EXPECT_EQ(Physics2D::OverlapPoint({13.9f, 0.5f}, 1u << 14), rock) << "the good paths stay";
    // Only the two-point path is reported; the empty path from before is not part of the count.
    EXPECT_TRUE(app->log().contains("Collider on 'Obstacle': 1 outline(s) without area"));
}

TEST_F(ColliderComponents, SceneFilesAuthorEveryKindOfCollider) {
    // Covers each collider type with its own fields, plus two special objects: one that is
    // disabled and one with a direction that does not exist.
    const char* scene = R"({"name":"Arena","buildIndex":1,"objects":[
      {"name":"Floor","layer":13,"position":[0,-2],"components":[{"type":"BoxCollider2D","size":[20,1],"offset":[0,0.5]}]},
      {"name":"Pickup","layer":12,"position":[2,0],"components":[{"type":"CircleCollider2D","radius":0.25,"isTrigger":true}]},
      {"name":"Body","layer":9,"position":[-2,0],"components":[
        {"type":"CapsuleCollider2D","size":[3,1],"direction":"Horizontal"}]},
      {"name":"Door","layer":18,"tag":"ObstaclePunk","position":[6,0],"components":[
        {"type":"PolygonCollider2D","path0":[[0,0],[2,0],[2,2],[1,1],[0,2]],"path1":[[5,0],[6,0],[5,1]]}]},
      {"name":"Off","layer":9,"position":[0,5],"components":[{"type":"BoxCollider2D","enabled":false}]},
      {"name":"Odd","layer":9,"position":[0,8],"components":[{"type":"CapsuleCollider2D","direction":"Sideways"}]}
    ]})";
    // The unknown direction on Odd must not fail the load; it shows up as a log message, checked
    // at the end.
    ASSERT_TRUE(app->scenes().loadSceneText(scene, "inline.json"));

    // The floor's centre is at -2 + 0.5 = -1.5 and it is 1 high, so its top is 1 below the origin.
    EXPECT_NEAR(Physics2D::Raycast({0, 0}, {0, -1}, 10, 1u << 13).distance, 1.0f, 1e-4f);  // top at -1
    Collider2D* pickup = Physics2D::OverlapPoint({2.2f, 0}, 1u << 12);
    ASSERT_NE(pickup, nullptr);
    EXPECT_TRUE(pickup->isTrigger());
    // The capsule is 3 long around x = -2 and so reaches x = -3.5. Standing upright it would not
    // cover this point but would cover (-2, 0.6), which the next check expects to be empty.
    EXPECT_NE(Physics2D::OverlapPoint({-3.4f, 0}, 1u << 9), nullptr) << "the capsule lies along x";
    EXPECT_EQ(Physics2D::OverlapPoint({-2, 0.6f}, 1u << 9), nullptr);
    EXPECT_EQ(Physics2D::OverlapPoint({7, 1.5f}, 1u << 18), nullptr) << "the notch of the door's first path";
    // Inside the second path, which starts at 6 + 5 = 11: both outlines belong to one collider.
    Collider2D* door = Physics2D::OverlapPoint({11.2f, 0.2f}, 1u << 18);
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->CompareTag("ObstaclePunk"));
    EXPECT_EQ(Physics2D::OverlapPoint({0, 5}, 1u << 9), nullptr);
    EXPECT_TRUE(app->log().contains("direction 'Sideways' is neither Vertical nor Horizontal"));
}

TEST(ColliderApps, EachAppQueriesOnlyItsOwnColliders) {
    auto a = makeApp("a");
    auto b = makeApp("b");
    {
        // The block ends this scope before the next one opens, so each wall is created in the app
        // meant for it.
        AppScope s(*a);
        addCollider<BoxCollider2D>("Wall", {3, 0}, 13);
    }
    {
        AppScope s(*b);
        // The first app's wall would be hit at 2.5 if the two shared their colliders.
        EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 10, 1u << 13));
        addCollider<BoxCollider2D>("Wall", {5, 0}, 13);
        EXPECT_NEAR(Physics2D::Raycast({0, 0}, {1, 0}, 10, 1u << 13).distance, 4.5f, 1e-4f);
    }
    AppScope s(*a);
    // Back in the first app, its wall is still at x = 3 after all that was done in the second.
    EXPECT_NEAR(Physics2D::Raycast({0, 0}, {1, 0}, 10, 1u << 13).distance, 2.5f, 1e-4f);
}

}  // namespace
}  // namespace bw
