/*
 * Drives a following camera through a small scene loaded from JSON and checks where it goes, how
 * it tilts and which far-side views are shown. The fixture gives each test a fresh App; a test
 * then moves the soldier and either jumps the camera with SetPosition or lets Step glide it by a
 * frame. A jump shows in the camera's position at once, while the target, the tilt and the views
 * are read after a Step.
 */
#include <gtest/gtest.h>

#include "combat/CyclicSpace.hpp"
#include "combat/CyclicSpaceView.hpp"
#include "combat/CameraAnimations.hpp"
#include "combat/CameraFollow.hpp"
#include "match/GameManager.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/render/Camera.hpp"

namespace bw {
namespace {

// An arena 40 units wide, a main camera that follows "Soldier", and the two pairs of far-side views.
const char* kArena = R"({"name":"CameraArena","objects":[
  {"name":"Edges","components":[{"type":"CyclicSpace","mapEdgeLeft":"Edges/Left","mapEdgeRight":"Edges/Right"},
                                {"type":"CyclicSpaceView","mainCamera":"Main Camera",
                                 "worldCamera_Left":"Views/WL","worldCameraEntities_Left":"Views/EL",
                                 "worldCamera_Right":"Views/WR","worldCameraEntities_Right":"Views/ER",
                                 "renderTextureRenderer_Left":"Views/HL","renderTextureRendererEntities_Left":"Views/HEL",
                                 "renderTextureRenderer_Right":"Views/HR","renderTextureRendererEntities_Right":"Views/HER"}],
   "children":[{"name":"Left","position":[-20,0]},{"name":"Right","position":[20,0]}]},
  {"name":"Views","children":[{"name":"WL"},{"name":"EL"},{"name":"HL"},{"name":"HEL"},
                              {"name":"WR"},{"name":"ER"},{"name":"HR"},{"name":"HER"}]},
  {"name":"Soldier","tag":"Player","position":[0,1]},
  {"name":"Main Camera","tag":"MainCamera","position":[0,3,-10],
   "components":[{"type":"Camera","orthographicSize":4},
                 {"type":"CameraFollow","player":"Soldier","damping":3,"offset":[2,0.5]}]}
]})";

class CameraRules : public ::testing::Test {
protected:
    void SetUp() override {
        AppConfig cfg;
        cfg.echoLog = false;
        // The names must equal the "type" strings in kArena, and registration has to come before
        // the scene is loaded.
        cfg.registerComponents = [](ComponentRegistry& r) {
            r.add<CyclicSpace>("CyclicSpace");
            r.add<CyclicSpaceView>("CyclicSpaceView");
            r.add<Camera>("Camera");
            r.add<CameraFollow>("CameraFollow");
        };
        app = std::make_unique<App>(cfg);
        scope = std::make_unique<AppScope>(*app);
        ASSERT_TRUE(app->scenes().loadSceneText(kArena, "CameraArena.json"));
        soldier = GameObject::Find("Soldier");
        cam = CameraFollow::inst();
        // A failed assertion in SetUp keeps the test body from running, so the tests can use cam
        // and soldier without checking them.
        ASSERT_NE(cam, nullptr);
        ASSERT_EQ(cam->player.get(), soldier);
    }
    Vector3 camPos() const { return cam->transform().position(); }
    // A negative x scale is what turns the soldier left, and with it the side on which the camera
    // looks ahead.
    void face(bool right) { soldier->transform().setLocalScale({right ? 1.0f : -1.0f, 1, 0}); }
    void place(float x, float y) { soldier->transform().setPosition({x, y, 0}); }
    // The views may be hidden, and hidden objects are found from their parent only.
    bool shown(const char* name) const { return app->scenes().find("Views")->FindChild(name)->activeSelf(); }

    std::unique_ptr<App> app;
    std::unique_ptr<AppScope> scope;
    GameObject* soldier = nullptr;
    CameraFollow* cam = nullptr;
};

// The pair named left shows near the right edge, and the other way round, since the arena wraps.
// The cases put the switch on the right between 4 and 6.6 units from the edge, and on the left
// between 4 and 8.
TEST_F(CameraRules, FarSideViewsAppearOnlyNearTheirEdge) {
    struct Case {
        float soldierX;
        bool leftPair, rightPair;
    };
    // The camera sits 2 units ahead of a soldier facing right (offset.x), so it is that much nearer the right edge.
    const Case cases[] = {
        {18, true, false},   // 2 units inside the right edge
        {0, false, false},   // mid-arena
        {-18, false, true},  // camera at -16: 4 units from the left edge
        {-14, false, false}, // camera at -12: 8 units from the left edge
        {14, true, false},   // camera at 16: 4 from the right
        {11.4f, false, false},  // camera at 13.4: 6.6 from the right
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.soldierX);
        place(c.soldierX, 1);
        // The jump matters: by gliding, one frame would cover only 3/60, or 5 percent, of the way
        // from the last case's place. The frame after it lets the view update its pairs.
        cam->SetPosition();
        app->Step(1.0f / 60.0f);
        auto* view = CyclicSpaceView::Instance();
        EXPECT_EQ(view->leftPairShown(), c.leftPair);
        EXPECT_EQ(view->rightPairShown(), c.rightPair);
        for (const char* p : {"WL", "EL", "HL", "HEL"}) EXPECT_EQ(shown(p), c.leftPair) << p;
        for (const char* p : {"WR", "ER", "HR", "HER"}) EXPECT_EQ(shown(p), c.rightPair) << p;
    }
}

TEST_F(CameraRules, TurningAroundMovesTheTargetByTwiceTheOffsetAndTheCameraGlides) {
    place(3, 2);
    face(true);
    cam->SetPosition();
    app->Step(1.0f / 60.0f);
    Vector2 before = cam->targetPos;
    EXPECT_FLOAT_EQ(before.x, 5.0f);
    EXPECT_FLOAT_EQ(before.y, 2.5f);

    // The target goes from 3 + 2 = 5 to 3 - 2 = 1, so it moves 4 units, while y is not mirrored.
    // The camera covers 3 x 0.05 = 0.15 of that in one frame and stands at 4.4.
    face(false);
    float x0 = camPos().x;
    const float dt = 0.05f;
    app->Step(dt);
    EXPECT_FLOAT_EQ(before.x - cam->targetPos.x, 2 * cam->offset.x);
    EXPECT_FLOAT_EQ(cam->targetPos.y, before.y);
    // One frame covers damping x dt of the remaining way.
    EXPECT_NEAR(camPos().x, x0 + (cam->targetPos.x - x0) * 3 * dt, 1e-4f);
    for (int i = 0; i < 200; ++i) app->Step(dt);
    EXPECT_NEAR(camPos().x, 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(camPos().z, -10.0f) << "depth is never touched";

    // A long frame cannot overshoot: the step is capped at the whole way.
    place(-10, 2);
    // Damping times dt is now 100 x 0.2 = 20; uncapped, the camera would fly far past -12, which
    // is -10 less the offset of 2.
    cam->damping = 100;
    app->Step(0.2f);
    EXPECT_NEAR(camPos().x, -12.0f, 1e-4f);
}

TEST_F(CameraRules, TheCameraNeverGoesBelowTheFloorLine) {
    place(0, -5);
    cam->SetPosition();
    EXPECT_FLOAT_EQ(camPos().y, CameraFollow::kFloorY);
    // The stick pulls down as far as it can while the soldier sinks by 0.1 a frame, so the limit
    // has to hold in each frame of the glide and not just at its end.
    cam->joystickOffset = {0, -CameraFollow::MaxJoystickOffsetY};
    for (int i = 0; i < 120; ++i) {
        place(0, -5.0f - i * 0.1f);
        app->Step(1.0f / 60.0f);
        ASSERT_GE(camPos().y, CameraFollow::kFloorY) << "frame " << i;
    }
    // The target itself is held at the line, so a later rise starts from there and not from the
    // soldier's depth.
    EXPECT_FLOAT_EQ(cam->targetPos.y, CameraFollow::kFloorY);
    // Above the floor the look-ahead and offsets add up as usual.
    place(0, 4);
    cam->addOffset = {0.5f, 0.25f};
    cam->joystickOffset = {0.7f, 0.3f};
    cam->SetPosition();
    EXPECT_FLOAT_EQ(camPos().x, 2 + 0.5f + 0.7f);
    EXPECT_FLOAT_EQ(camPos().y, 4 + 0.5f + 0.25f + 0.3f);
}

TEST_F(CameraRules, SetPositionIgnoresTheFacingWhileFollowingHonoursIt) {
    place(0, 2);
    face(false);
    cam->SetPosition();
    EXPECT_FLOAT_EQ(camPos().x, 2.0f) << "the jump adds the offset without the facing sign";
    app->Step(1.0f / 60.0f);
    // Read from targetPos, as the camera has covered only 5 percent of the way from 2 to -2 and is
    // still near 1.8.
    EXPECT_FLOAT_EQ(cam->targetPos.x, -2.0f);
}

TEST_F(CameraRules, TiltsFromAnimationsAreSummed) {
    cam->addZRotation0 = 1.5f;
    cam->addZRotation1 = -0.5f;
    cam->addZRotation2 = 2.0f;
    app->Step(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(cam->transform().rotationZ(), 3.0f);
    // A tilted camera still maps its own centre to the screen's centre.
    auto* c = cam->gameObject().GetComponent<Camera>();
    Vector2 screen{1280, 720};
    Vector2 mid = c->WorldToScreenPoint(cam->transform().position(), screen);
    EXPECT_NEAR(mid.x, 640, 1e-3f);
    EXPECT_NEAR(mid.y, 360, 1e-3f);
    // An off-centre point shows that the two mappings undo each other under tilt. With a half
    // height of 4 the view is 8 units high, so 720 pixels give 90 a unit.
    Vector2 w{3, 7};
    Vector2 back = c->ScreenToWorldPoint(c->WorldToScreenPoint(w, screen), screen);
    EXPECT_NEAR(back.x, w.x, 1e-4f);
    EXPECT_NEAR(back.y, w.y, 1e-4f);
    EXPECT_FLOAT_EQ(c->pixelsPerUnit(screen), 90.0f);
}

}  // namespace
}  // namespace bw

namespace bw {
namespace {

TEST_F(CameraRules, TheCameraHoldsWhileTimeIsFrozen) {
    auto* gm = app->scenes().createObject("GameManager")->AddComponent<GameManager>();
    bool& frozen = gm->freezeTime;
    place(0, 2);
    cam->SetPosition();
    app->Step(1.0f / 60.0f);
    Vector3 held = camPos();
    // Set before the freeze starts, so the tilt of 0 checked below shows that a frozen camera
    // ignores it; the 5 appears in the first frame after.
    cam->addZRotation0 = 5;
    frozen = true;
    // The soldier who froze time is exempt and keeps walking; the camera stays put and untilted.
    for (int i = 0; i < 30; ++i) {
        place(0.2f * i, 2 + 0.1f * i);
        app->Step(1.0f / 60.0f);
        ASSERT_EQ(camPos(), held) << "frame " << i;
    }
    EXPECT_FLOAT_EQ(cam->transform().rotationZ(), 0.0f);
    frozen = false;
    app->Step(1.0f / 60.0f);
    EXPECT_GT(camPos().x, held.x) << "following resumes when the freeze ends";
    EXPECT_FLOAT_EQ(cam->transform().rotationZ(), 5.0f);
}

}  // namespace
}  // namespace bw

namespace bw {
namespace {

TEST_F(CameraRules, CameraClipsDriveTheOffsetAndTiltsThenSettle) {
    auto* anims = CameraAnimations::of(cam->gameObject());
    place(0, 2);
    cam->SetPosition();
    app->Step(1.0f / 60.0f);
    EXPECT_EQ(cam->addOffset, Vector2{});

    anims->Play("Recoil7", 4);
    app->Step(1.0f / 60.0f);
    EXPECT_LT(cam->addOffset.x, 0.0f) << "recoil kicks the view back against the facing";
    EXPECT_GT(cam->addZRotation0, 0.0f);
    // The target already holds this frame's recoil, so within a frame the clips must be applied
    // before the camera follows.
    float x = cam->targetPos.x;
    EXPECT_NEAR(x, 0 + cam->offset.x + cam->addOffset.x, 1e-5f);

    anims->Play("Hit", 2);
    anims->Play("Blow", 3);
    app->StepFrames(3);
    EXPECT_NE(cam->addZRotation1, 0.0f);
    EXPECT_NE(cam->addZRotation2, 0.0f);
    EXPECT_FLOAT_EQ(cam->transform().rotationZ(), cam->addZRotation0 + cam->addZRotation1 + cam->addZRotation2);

    app->StepFrames(40);
    EXPECT_EQ(cam->addOffset, Vector2{}) << "every clip has ended";
    EXPECT_EQ(cam->addZRotation0 + cam->addZRotation1 + cam->addZRotation2, 0.0f);

    // "idle" cuts a clip short.
    anims->Play("Recoil3", 4);
    app->Step(1.0f / 60.0f);
    // The same number is passed as for Recoil3, and one frame is enough for the offset to return
    // to exactly zero.
    anims->Play("idle", 4);
    app->Step(1.0f / 60.0f);
    EXPECT_EQ(cam->addOffset, Vector2{});
}

}  // namespace
}  // namespace bw
