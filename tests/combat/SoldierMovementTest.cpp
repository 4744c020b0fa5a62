#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ArenaFixture.hpp"
#include "combat/CameraFollow.hpp"
#include "driver/Arena.hpp"
#include "platform/physics2d/BoxCollider2D.hpp"
#include "progression/SaveSystem.hpp"

using namespace bw;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// One device alone in the first arena with its soldier; no room, so the soldier is this device's own.
struct SoloArena : ::testing::Test {
    App app{test::arenaConfig("solo")};
    AppScope scope{app};
    test::ArenaHandles h;
    CharacterControl* soldier = nullptr;

    void SetUp() override {
        ASSERT_TRUE(app.scenes().loadSceneNow("Game map_0"));
        driver::removeMatchManager(app);
        h.find();
        ASSERT_TRUE(h.left && h.right && h.space && h.camera);
        GameObject* g = app.scenes().Instantiate("Player", {-4, -1, 0});
        ASSERT_NE(g, nullptr);
        soldier = g->GetComponent<CharacterControl>();
        ASSERT_NE(soldier, nullptr);
        app.Step(kFrame);
    }
    Vector3 pos() const { return soldier->transform().position(); }
    void place(Vector2 p) { soldier->transform().setPosition({p.x, p.y, 0}); }
    GameObject* wall(Vector2 center, Vector2 size, int layer) {
        GameObject* w = GameObject::Create("TestWall");
        w->setLayer(layer);
        w->transform().setPosition({center.x, center.y, 0});
        w->AddComponent<BoxCollider2D>()->setSize(size);
        return w;
    }
};

}  // namespace

TEST_F(SoloArena, WalksForwardAtItsSpeedAndBackwardSlower) {
    soldier->speedConst = 3.0f;
    soldier->multipleBackwardSpeed = 0.67f;

    // Forward: facing right, stick right. Let the smoothing settle, then measure one second.
    h.left->press({1, 0});
    app.StepFrames(60);
    EXPECT_TRUE(soldier->facingRight);
    float x0 = pos().x;
    app.StepFrames(60);
    EXPECT_NEAR(pos().x - x0, 3.0f, 0.01f);
    EXPECT_EQ(h.left->gameObject().name, "Left Joystick");

    // Backward: the right stick holds the facing to the right while the left stick walks left.
    h.right->press({1, 0});
    h.left->move({-1, 0});
    app.StepFrames(90);
    EXPECT_TRUE(soldier->facingRight);
    x0 = pos().x;
    app.StepFrames(60);
    EXPECT_NEAR(x0 - pos().x, 3.0f * 0.75f * 0.67f, 0.02f);
    h.left->release();
    h.right->release();

    // Let go: the soldier glides to a stop and stands.
    app.StepFrames(60);
    float rest = pos().x;
    app.StepFrames(10);
    EXPECT_EQ(pos().x, rest);
    EXPECT_EQ(soldier->moveDirection, Vector2{});
}

TEST_F(SoloArena, FiringWithWeaponTwelveSlowsToATenth) {
    soldier->speedConst = 3.0f;
    soldier->isAtack = true;
    soldier->plGun = 12;
    soldier->plChar = 1;
    h.left->press({1, 0});
    app.StepFrames(60);
    float x0 = pos().x;
    app.StepFrames(60);
    EXPECT_NEAR(pos().x - x0, 0.3f, 0.005f);
}

TEST_F(SoloArena, LeftStickTurnsTheSoldierUnlessFlipsAreLocked) {
    h.left->press({-0.7f, 0});
    app.StepFrames(3);
    EXPECT_FALSE(soldier->facingRight);
    EXPECT_EQ(soldier->facingRightInt, -1);
    EXPECT_EQ(soldier->transform().localScale().x, -1.0f);
    soldier->isCanFlip = false;
    h.left->move({0.7f, 0});
    app.StepFrames(3);
    EXPECT_FALSE(soldier->facingRight);
    soldier->Flip(true, true);  // rules ignored
    EXPECT_TRUE(soldier->facingRight);
}

namespace {
struct BlockCase {
    const char* what;
    Vector2 wallMin, wallMax;  // relative to the soldier
    Vector2 stick;
    bool xBlocked, yBlocked;
};
}  // namespace

// Short frames in these cases stretch the corner probes (as long as the frame time) beyond Box2D's margins.
TEST_F(SoloArena, WallsBlockOnlyTheAxisTheyStand) {
    const float dt = 0.2f;
    const std::vector<BlockCase> cases = {
        {"wall ahead, sliding up", {0.2f, -1}, {1, 1}, {1, 0.5f}, true, false},
        {"no wall", {5, 5}, {6, 6}, {1, -1}, false, false},
        {"upper-right corner, moving down", {0.06f, 0.02f}, {1, 1}, {1, -1}, true, false},
        {"lower-right corner, moving up", {0.06f, -1}, {1, -0.02f}, {1, 1}, true, false},
        {"lower-left corner, moving up", {-1, -1}, {-0.06f, -0.02f}, {-1, 1}, true, false},
        {"floor below, out of the corner probes' reach", {-1, -1}, {1, -0.1f}, {1, -1}, false, true},
        {"floor just below: the lower corner probe holds x too", {-1, -1}, {1, -0.03f}, {1, -1}, true, true},
        {"upper-left corner, moving up and right", {-1, 0.02f}, {-0.06f, 1}, {1, 1}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector2 at{-4, -1};
        place(at);
        soldier->Flip(c.stick.x >= 0, true);
        GameObject* w = wall(at + (c.wallMin + c.wallMax) * 0.5f, c.wallMax - c.wallMin, 16);
        h.left->press(c.stick);
        soldier->moveHorizontal = h.left->Horizontal();  // already at speed: no smoothing in this frame
        soldier->moveVertical = h.left->Vertical();
        app.Step(dt);
        Vector3 p = pos();
        EXPECT_EQ(p.x == at.x, c.xBlocked) << "moved x by " << p.x - at.x;
        EXPECT_EQ(p.y == at.y, c.yBlocked) << "moved y by " << p.y - at.y;
        EXPECT_EQ(soldier->x, c.xBlocked ? 0.0f : 1.0f);
        EXPECT_EQ(soldier->y, c.yBlocked ? 0.0f : 1.0f);
        h.left->release();
        Destroy(w);
        app.Step(kFrame);
    }
}

TEST_F(SoloArena, WallsOnOtherLayersDoNotBlock) {
    place({-4, -1});
    GameObject* w = wall({-3.8f, -1}, {0.2f, 2}, 14);  // a bullet obstacle
    h.left->press({1, 0});
    app.StepFrames(30);
    EXPECT_GT(pos().x, -3.5f);
    Destroy(w);
}

TEST_F(SoloArena, ArenaWallStopsAWalkAndTheSoldierSlidesAlongIt) {
    // The pillar at x = 6 (left face 5.65): walk into it diagonally.
    place({4.5f, -0.8f});
    h.left->press({1, 0.3f});
    app.StepFrames(120);
    Vector3 p = pos();
    EXPECT_LT(p.x, 5.65f);
    EXPECT_GT(p.x, 5.65f - 0.32f);
    EXPECT_GT(p.y, -0.8f + 0.3f);  // kept climbing along the wall
}

namespace {
struct WrapCase {
    const char* what;
    float offset;  // how far beyond the edge the soldier stands
    bool right;
};
}  // namespace

TEST_F(SoloArena, WrapsAtBothEdgesAndTheCameraJumpsAlong) {
    const std::vector<WrapCase> cases = {
        {"past the right edge", 0.3f, true},
        {"past the left edge", 0.3f, false},
        {"just past the right edge", 0.001f, true},
    };
    // The arena's camera follows the soldier too; held still, what moves it is the wrap alone.
    h.camera->GetComponent<CameraFollow>()->setEnabled(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        float left = h.space->leftX(), right = h.space->rightX();
        float from = c.right ? right + c.offset : left - c.offset;
        float to = c.right ? left + c.offset : right - c.offset;
        place({from, -1});
        float cam0 = h.camera->transform().position().x;
        app.Step(kFrame);
        EXPECT_NEAR(pos().x, to, 1e-4f);
        EXPECT_EQ(pos().y, -1.0f);
        EXPECT_NEAR(h.camera->transform().position().x - cam0, to - from, 1e-4f);
    }
    // Standing exactly on an edge is inside.
    place({h.space->rightX(), -1});
    app.Step(kFrame);
    EXPECT_EQ(pos().x, h.space->rightX());
}

TEST_F(SoloArena, WalkingAcrossTheRightEdgeComesInAtTheLeft) {
    place({h.space->rightX() - 1, -1});
    h.left->press({1, 0});
    app.StepFrames(60);
    EXPECT_LT(pos().x, h.space->leftX() + 3);
    EXPECT_GT(pos().x, h.space->leftX());
}

TEST_F(SoloArena, LocalSoldierTakesTheSticksByControlSchemeAndLetsGoWhenDestroyed) {
    // Simple control (the default record): a wide dead zone, the handle springs back, no skill ring.
    EXPECT_EQ(h.right->DeadZone(), 0.55f);
    EXPECT_FALSE(h.right->withStaticHandle);
    EXPECT_EQ(h.right->PointerDowned.listenerCount(), 1u);
    EXPECT_EQ(h.right->PointerUpped.listenerCount(), 1u);
    EXPECT_FALSE(soldier->skillHandleImgR->activeSelf());
    EXPECT_EQ(soldier->handleImgR.get(), GameObject::Find("Canvas/Right Joystick/Background/Handle"));

    Destroy(&soldier->gameObject());
    app.Step(kFrame);
    EXPECT_EQ(h.right->PointerDowned.listenerCount(), 0u);
    EXPECT_EQ(h.right->PointerUpped.listenerCount(), 0u);

    SaveSystem::sv().advancedControl = true;
    GameObject* g = app.scenes().Instantiate("Player", {0, -1, 0});
    EXPECT_EQ(h.right->DeadZone(), 0.2f);
    EXPECT_TRUE(h.right->withStaticHandle);
    EXPECT_TRUE(g->GetComponent<CharacterControl>()->skillHandleImgR->activeSelf());
}

TEST_F(SoloArena, RightStickSetsTheAimAngleAndTheWeaponsFollowSmoothly) {
    h.right->press({0, 0.8f});
    app.Step(kFrame);
    EXPECT_EQ(soldier->verticalStick, 72);
    h.right->release();  // a released stick keeps the last angle
    app.StepFrames(20);
    EXPECT_EQ(soldier->verticalStick, 72);
    GameObject* pivot = soldier->currentBody()->FindChild("Weapons");
    EXPECT_NEAR(pivot->transform().localRotationZ(), 72.0f, 1e-3f);
    h.right->press({0, -1});
    app.Step(kFrame);
    EXPECT_EQ(soldier->verticalStick, -90);
    EXPECT_NEAR(pivot->transform().localRotationZ(), 72.0f, 1e-3f);  // the weapons turn from the next frame on
    app.Step(kFrame);
    EXPECT_NEAR(pivot->transform().localRotationZ(), 72.0f + (-90.0f - 72.0f) * 0.65f, 1e-3f);
}
