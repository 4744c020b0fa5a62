/*
 * Checks that a wrapping arena shows its left end beyond its right edge when the camera comes near
 * it. A small scene and one rectangle of art are parsed from text, CyclicSpaceView turns the
 * camera's x into a list of horizontal shifts, and SceneDrawer draws the world with them.
 * updateVisibility runs before farSideShifts because it takes in the camera position the shifts
 * depend on.
 */
#include <gtest/gtest.h>

#include "combat/CyclicSpace.hpp"
#include "combat/CyclicSpaceView.hpp"
#include "platform/anim/SpriteRenderer.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/SceneDrawer.hpp"

namespace bw {
namespace {

// A crate just inside the left edge of a 40-unit arena, and a camera close to the right edge.
const char* kScene = R"({"name":"Seam","objects":[
  {"name":"Edges","components":[{"type":"CyclicSpace","mapEdgeLeft":"Edges/L","mapEdgeRight":"Edges/R"},
                                {"type":"CyclicSpaceView","mainCamera":"Cam"}],
   "children":[{"name":"L","position":[-20,0]},{"name":"R","position":[20,0]}]},
  {"name":"Crate","position":[-19.5,0],"components":[{"type":"SpriteRenderer","sprite":"crate"}]},
  {"name":"Cam","position":[18,0,-10],"components":[{"type":"Camera","orthographicSize":4}]}
]})";

const char* kArt = R"({"sprites":{"crate":{"parts":[{"rect":[[-0.5,-0.5],[0.5,0.5]],"color":"#a0713a"}]}}})";

TEST(FarSide, TheLeftEndIsDrawnJustPastTheRightEdge) {
    AppConfig cfg;
    cfg.echoLog = false;
    // The scene text names its component types by these strings, so they are registered before it
    // is loaded.
    cfg.registerComponents = [](ComponentRegistry& r) {
        r.add<CyclicSpace>("CyclicSpace");
        r.add<CyclicSpaceView>("CyclicSpaceView");
        r.add<Camera>("Camera");
        r.add<SpriteRenderer>("SpriteRenderer");
    };
    App app(cfg);
    AppScope scope(app);
    ASSERT_TRUE(app.scenes().loadSceneText(kScene, "Seam.json"));
    PlaceholderArt art;
    std::string err;
    ASSERT_TRUE(art.parse(kArt, "art", err)) << err;
    SceneDrawer drawer(art);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    auto* view = CyclicSpaceView::Instance();
    const Vector2 screen{1280, 720};

    std::vector<float> shifts;
    view->updateVisibility(cam->transform().position().x);
    view->farSideShifts(shifts);
    // Half the view is 4 * 1280 / 720, about 7.1 units, so a camera at 18 sees to about 25.1, past
    // the edge at 20. The second shift is the arena's width, 20 - (-20) = 40.
    EXPECT_EQ(shifts, (std::vector<float>{0, 40}));

    DrawList list;
    drawer.drawWorld(app, {screen, cam, shifts}, list);
    ASSERT_EQ(drawer.drawnSprites(), 1u) << "only the far-side copy of the crate is on screen";
    // 90 pixels per unit: the copy at x = 20.5 sits 2.5 units right of the camera.
    float minX = 1e9f, maxX = -1e9f;
    for (const auto& cmd : list.commands())
        for (uint32_t i = 0; i < cmd.count && cmd.kind == DrawList::Kind::Rect; ++i) {
            minX = std::min(minX, list.vertices()[cmd.first + i].position.x);
            maxX = std::max(maxX, list.vertices()[cmd.first + i].position.x);
        }
    // The crate is one unit wide, so its copy spans x = 20 to 21, which is 2 to 3 units right of
    // the camera: pixels 820 to 910.
    EXPECT_NEAR(minX, 640 + 2.0f * 90, 0.5f);
    EXPECT_NEAR(maxX, 640 + 3.0f * 90, 0.5f);

    // Mid-arena nothing is drawn twice, and the crate is far off screen.
    cam->transform().setPosition({0, 0, -10});
    view->updateVisibility(0);
    view->farSideShifts(shifts);
    // The vector still held {0, 40}, so this also shows that farSideShifts replaces the old
    // contents.
    EXPECT_EQ(shifts, std::vector<float>{0});
    list.clear();
    drawer.drawWorld(app, {screen, cam, shifts}, list);
    EXPECT_EQ(drawer.drawnSprites(), 0u);
}

}  // namespace
}  // namespace bw
