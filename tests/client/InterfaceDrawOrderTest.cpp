/*
 * Checks the order in which interface parts are painted, using the list of draw commands instead
 * of pixels. A scene with two canvases is loaded from text and drawn once; the test then finds the
 * button and the panel by their colours and the stick by its kind of command. A later command
 * paints over an earlier one, so comparing positions in the list shows what covers what.
 */
#include <gtest/gtest.h>

#include "platform/engine/App.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/render/SceneDrawer.hpp"
#include "platform/ui/UiComponents.hpp"

namespace bw {
namespace {

// The arena's canvas with a stick and a button, and a shop panel on a canvas above it that covers the screen.
const char* kScene = R"({"name":"Shop","objects":[
  {"name":"Canvas","components":[{"type":"Canvas","sortingOrder":0}],"children":[
    {"name":"Stick","components":[{"type":"Joystick","screenCenter":[200,520],"handleRange":110}]},
    {"name":"Button","components":[{"type":"RectTransform","anchor":[0.5,0.5],"sizeDelta":[100,100]},
                                   {"type":"Image","color":[1,0,0,1]}]}]},
  {"name":"ShopPanel","components":[{"type":"Canvas","sortingOrder":2}],"children":[
    {"name":"Panel","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1]},
                                  {"type":"Image","color":[0,0,1,1]}]}]}
]})";

// Which of the three is drawn last: the panel must cover the stick, the stick the arena's own button.
TEST(InterfaceDrawOrder, SticksGoOverTheirCanvasAndUnderTheCanvasesAbove) {
    AppConfig cfg;
    cfg.echoLog = false;
    cfg.registerComponents = [](ComponentRegistry& r) { registerUiComponents(r); };
    App app(cfg);
    AppScope scope(app);
    ASSERT_TRUE(app.scenes().loadSceneText(kScene, "Shop.json"));
    PlaceholderArt art;
    SceneDrawer drawer(art);
    DrawList list;
    drawer.drawInterface(app, {1280, 720}, list);

    const auto& cmds = list.commands();
    ASSERT_FALSE(cmds.empty());
    // The list's size stands for "not found", as no command can have that index.
    size_t red = cmds.size(), blue = cmds.size(), firstStick = cmds.size(), lastStick = 0;
    for (size_t i = 0; i < cmds.size(); ++i) {
        const DrawList::Command& c = cmds[i];
        if (c.kind == DrawList::Kind::Rect) {
            // The vertices of a rectangle share the list's vertex array, and the first one is
            // enough to tell pure red from pure blue.
            Rgba8 col = list.vertices()[c.first].color;
            if (col.r == 255 && col.b == 0) red = i;
            if (col.b == 255 && col.r == 0) blue = i;
        } else if (c.kind == DrawList::Kind::Geometry) {
            // The stick is drawn as geometry, the button and the panel as rectangles. It may take
            // several commands, so both ends of its range are kept.
            firstStick = std::min(firstStick, i);
            lastStick = i;
        }
    }
    ASSERT_LT(red, cmds.size()) << "the button is drawn";
    // Presence has to be settled first: a missing panel would leave blue at the list's size, and
    // the order check below would pass without it.
    ASSERT_LT(blue, cmds.size()) << "the panel is drawn";
    ASSERT_LT(firstStick, cmds.size()) << "the stick is drawn";
    EXPECT_LT(red, firstStick) << "the stick is above its own canvas's button";
    EXPECT_LT(lastStick, blue) << "the shop panel is above the stick";
}

}  // namespace
}  // namespace bw
