/*
 * Compares Entity::placeAt with Transform::setPosition under four parents, and checks that
 * repeating a placement leaves the transform untouched. Under each parent two child objects walk
 * through the same places in step, one moved by each method. Their local positions must then match
 * exactly, with no tolerance.
 */
#include <gtest/gtest.h>

#include "combat/Entity.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"

using namespace bw;

namespace {

// Supplies the two team methods with empty answers so that the type can be added as a component.
// The using declaration lets the test call placeAt from outside.
struct Placed : Entity {
    int TeamID() const override { return 0; }
    void setTeamID(int) override {}
    using Entity::placeAt;
};

struct Parent {
    const char* what;
    bool parented;
    Vector3 position, scale;
    float rotation;
};

}  // namespace

// Placing an entity leaves it where Transform::setPosition would, under any parent, and a place it already
// stands at is not written again (the object is not marked moved).
TEST(EntityPlacement, LandsWhereSetPositionWouldAndSkipsTheSamePlace) {
    // The mirrored parent has a z scale of 0, which has no inverse. Both methods must still give
    // the same local z, and NaN would fail because it equals nothing.
    const Parent parents[] = {
        {"none", false, {}, {1, 1, 1}, 0},
        {"moved", true, {3.25f, -1.5f, 0}, {1, 1, 1}, 0},
        {"mirrored", true, {10, 0, 0}, {-1, 1, 0}, 0},
        {"turned and shrunk", true, {-2, 4, 0}, {0.5f, 0.75f, 1}, 30},
    };
    const Vector3 places[] = {{0, 0, 0}, {1.1f, -2.7f, 0}, {-18.3f, 5.55f, 0}, {123.456f, 0.001f, 0}};
    AppConfig cfg;
    cfg.name = "placement";
    cfg.echoLog = false;
    App app(cfg);
    AppScope scope(app);
    for (const Parent& p : parents) {
        GameObject* parent = nullptr;
        if (p.parented) {
            parent = GameObject::Create(std::string("parent ") + p.what);
            parent->transform().setPosition(p.position);
            parent->transform().setLocalScale(p.scale);
            parent->transform().setLocalRotationZ(p.rotation);
        }
        GameObject* byPlace = GameObject::Create("placed", parent);
        GameObject* bySet = GameObject::Create("set", parent);
        Placed* placed = byPlace->AddComponent<Placed>();
        for (const Vector3& w : places) {
            SCOPED_TRACE(testing::Message() << p.what << " at " << w.x << ", " << w.y);
            placed->placeAt(w);
            bySet->transform().setPosition(w);
            const Vector3 a = byPlace->transform().localPosition(), b = bySet->transform().localPosition();
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            EXPECT_EQ(a.z, b.z);
            // Read after the first placeAt, so the comparison covers the repeated call alone.
            const uint64_t version = byPlace->transform().version();
            placed->placeAt(w);
            EXPECT_EQ(byPlace->transform().version(), version);
        }
    }
}
