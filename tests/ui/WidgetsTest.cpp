/*
 * Loads small scenes from JSON text and checks where widgets lie, which control takes a touch, and
 * how buttons, sliders, toggles, groups, images and clips respond. Most tests go through
 * UiFixture: load puts a scene in place, at and get find its objects by path, and finger events
 * come from tap or UiInput. A test has an App of its own, so clicks and changed values do not
 * reach the next one. The last test stands outside the fixture because it needs asset directories
 * that it writes itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/anim/Animator.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/CanvasGroup.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Toggle.hpp"
#include "platform/ui/UiClips.hpp"
#include "platform/ui/UiComponents.hpp"
#include "platform/ui/WidgetAnimation.hpp"
#include "platform/ui/Widgets.hpp"

using namespace bw;

namespace {

// The assets directory is a parameter so that the clip table test can point an App at tables of
// its own. The UI component types are registered through the config, since the scenes name them as
// text.
AppConfig uiConfig(std::filesystem::path assets = BW_ASSETS_DIR) {
    AppConfig c;
    c.echoLog = false;
    c.assetsDir = std::move(assets);
    c.registerComponents = registerUiComponents;
    return c;
}

// The scope is declared after the App it refers to, so it is built later and destroyed earlier.
struct UiFixture : ::testing::Test {
    App app{uiConfig()};
    AppScope scope{app};

    // Takes the objects as a comma-separated list without outer brackets and wraps them in a
    // scene. ASSERT_TRUE works only in a function that returns void, so this one cannot hand back
    // a result.
    void load(const std::string& objects) {
        ASSERT_TRUE(app.scenes().loadSceneText(R"({"name":"Ui","objects":[)" + objects + "]}", "ui test"));
    }
    // Pass only paths that exist: a reference is returned, so there is no way to report a missing
    // object to the caller. The path is printed with the failure.
    GameObject& at(std::string_view path) {
        GameObject* o = GameObject::Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    template <class T>
    T& get(std::string_view path) {
        T* c = at(path).GetComponent<T>();
        EXPECT_NE(c, nullptr) << path;
        return *c;
    }
    // The screen size is a parameter because the same scene is laid out for several screens
    // without loading it again.
    UiRect rectOf(std::string_view path, Vector2 screen) {
        UiRect r;
        EXPECT_TRUE(Widgets::screenRect(app, at(path), screen, r)) << path;
        return r;
    }
    // One finger going down and up at the same point.
    void tap(Vector2 p, int64_t finger = 1) {
        UiInput::pointerDown(app, finger, p);
        UiInput::pointerUp(app, finger, p);
    }
};

// The tolerance of 0.01 pixels leaves room for expected values rounded to three decimals, such as
// 46.933 for 44 × 768 / 720.
void expectRect(const UiRect& r, UiRect e, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(r.min.x, e.min.x, 0.01f);
    EXPECT_NEAR(r.min.y, e.min.y, 0.01f);
    EXPECT_NEAR(r.max.x, e.max.x, 0.01f);
    EXPECT_NEAR(r.max.y, e.max.y, 0.01f);
}

// A health bar pinned to the top-left with its fill inset, a button pinned to the bottom-right, a bar
// stretched across the top; and a second canvas that keeps the reference width instead of the height.
constexpr const char* kAnchored = R"(
{"name":"Canvas","components":[{"type":"Canvas","referenceResolution":[1280,720],"matchWidthOrHeight":1}],
 "children":[
  {"name":"HP","components":[{"type":"RectTransform","anchor":[0,0],"pivot":[0,0],"anchoredPosition":[24,44],
                              "sizeDelta":[260,18]}],
   "children":[{"name":"Fill","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],
                                             "sizeDelta":[-4,-4]}]}]},
  {"name":"Pause","scale":[0.5,0.5],
   "components":[{"type":"RectTransform","anchor":[1,1],"pivot":[1,1],"anchoredPosition":[-20,-20],
                  "sizeDelta":[100,100]}]},
  {"name":"Top","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,0],"pivot":[0.5,0],
                               "sizeDelta":[0,40]}]}
 ]},
{"name":"Wide","components":[{"type":"Canvas","matchWidthOrHeight":0}],
 "children":[{"name":"Centre","components":[{"type":"RectTransform","sizeDelta":[200,100]}]}]}
)";

}  // namespace

// The first canvas scales by screen height / 720 and the second by screen width / 1280. At
// 2400x1080 the health bar starts at 24 × 1.5 = 36 and ends at 284 × 1.5 = 426. At 1024x768 the
// centred box scales by 0.8, so it is 160 wide and runs from 512 - 80 = 432 to 592.
TEST_F(UiFixture, WidgetsKeepTheirEdgesOnDesktopAndPhoneScreens) {
    load(kAnchored);
    // Rectangles are in screen pixels, corner to corner, with y growing downwards. At the
    // reference size the fill, stretched with a size of -4, lies 2 units inside the bar on each
    // side. The pause button's far edge is 1280 - 20 = 1260 and, at half scale, its near edge is
    // 1260 - 50 = 1210.
    struct Case {
        Vector2 screen;
        UiRect hp, fill, pause, top, centre;
    };
    // 16:9 desktop at the reference size; a 20:9 phone (1.5 pixels per unit, a canvas 1600 units wide);
    // a 4:3 tablet (a canvas 960 wide). The pause button keeps 20 units from the corner and shrinks about
    // that corner to half; the wide canvas keeps 1280 units across.
    const Case cases[] = {
        {{1280, 720}, {{24, 44}, {284, 62}}, {{26, 46}, {282, 60}}, {{1210, 650}, {1260, 700}}, {{0, 0}, {1280, 40}},
         {{540, 310}, {740, 410}}},
        {{2400, 1080}, {{36, 66}, {426, 93}}, {{39, 69}, {423, 90}}, {{2295, 975}, {2370, 1050}},
         {{0, 0}, {2400, 60}}, {{1012.5f, 446.25f}, {1387.5f, 633.75f}}},
        {{1024, 768}, {{25.6f, 46.933f}, {302.933f, 66.133f}}, {{27.733f, 49.067f}, {300.8f, 64}},
         {{949.333f, 693.333f}, {1002.667f, 746.667f}}, {{0, 0}, {1024, 42.667f}}, {{432, 344}, {592, 424}}},
    };
    for (const Case& c : cases) {
        // Names the screen size in the failure text, since the same five widgets are checked for
        // each size.
        std::string s = std::to_string(int(c.screen.x)) + "x" + std::to_string(int(c.screen.y));
        expectRect(rectOf("Canvas/HP", c.screen), c.hp, s + " health bar");
        expectRect(rectOf("Canvas/HP/Fill", c.screen), c.fill, s + " its fill");
        expectRect(rectOf("Canvas/Pause", c.screen), c.pause, s + " pause button");
        expectRect(rectOf("Canvas/Top", c.screen), c.top, s + " top bar");
        expectRect(rectOf("Wide/Centre", c.screen), c.centre, s + " centre of the width-matched canvas");
    }
    // Hidden widgets have no place on the screen.
    GameObject& pause = at("Canvas/Pause");
    pause.SetActive(false);
    // Left at its default: the test looks at the returned false and not at the rectangle.
    UiRect r;
    EXPECT_FALSE(Widgets::screenRect(app, pause, {1280, 720}, r));
}

namespace {

// Overlapping controls. Later siblings are drawn on top; the "Over" canvas sorts above "Canvas" although
// it comes first in the file.
constexpr const char* kStack = R"(
{"name":"Over","components":[{"type":"Canvas","sortingOrder":5}],
 "children":[{"name":"Corner","components":[
    {"type":"RectTransform","anchor":[0,0],"pivot":[0,0],"sizeDelta":[100,100]},{"type":"Image"},{"type":"Button"}]}]},
{"name":"Canvas","components":[{"type":"Canvas"}],
 "children":[
  {"name":"Corner","components":[
    {"type":"RectTransform","anchor":[0,0],"pivot":[0,0],"sizeDelta":[200,200]},{"type":"Image"},{"type":"Button"}]},
  {"name":"Back","components":[
    {"type":"RectTransform","anchoredPosition":[0,0],"sizeDelta":[200,200]},{"type":"Image"},{"type":"Button"}]},
  {"name":"Front","components":[
    {"type":"RectTransform","anchoredPosition":[50,0],"sizeDelta":[100,100]},{"type":"Image"}],
   "children":[{"name":"Label","components":[{"type":"Text","text":"Go"}]}]},
  {"name":"Ghost Under","components":[
    {"type":"RectTransform","anchoredPosition":[-300,0],"sizeDelta":[100,100]},{"type":"Image"},{"type":"Button"}]},
  {"name":"Faded","components":[{"type":"CanvasGroup","alpha":0},
                                {"type":"RectTransform","anchoredPosition":[-300,0],"sizeDelta":[100,100]}],
   "children":[{"name":"Ghost","components":[{"type":"Image"},{"type":"Button"}]}]},
  {"name":"Hidden Under","components":[
    {"type":"RectTransform","anchoredPosition":[300,0],"sizeDelta":[100,100]},{"type":"Image"},{"type":"Button"}]},
  {"name":"Hidden","active":false,"components":[
    {"type":"RectTransform","anchoredPosition":[300,0],"sizeDelta":[100,100]},{"type":"Image"},{"type":"Button"}]},
  {"name":"Off Under","components":[
    {"type":"RectTransform","anchoredPosition":[0,200],"sizeDelta":[100,100]},{"type":"Image"},{"type":"Button"}]},
  {"name":"Off","components":[
    {"type":"RectTransform","anchoredPosition":[0,200],"sizeDelta":[100,100]},{"type":"Image"},
    {"type":"Button","interactable":false}]},
  {"name":"Glass Under","components":[
    {"type":"RectTransform","anchoredPosition":[0,-200],"sizeDelta":[100,100]},{"type":"Image"},{"type":"Button"}]},
  {"name":"Glass","components":[
    {"type":"RectTransform","anchoredPosition":[0,-200],"sizeDelta":[100,100]},
    {"type":"Image","raycastTarget":false},{"type":"Button"}]},
  {"name":"Clear","components":[
    {"type":"RectTransform","anchoredPosition":[300,-200],"sizeDelta":[100,100]},{"type":"Image","color":[1,1,1,0]},
    {"type":"Button"}]},
  {"name":"Wide Touch","components":[
    {"type":"RectTransform","anchoredPosition":[-300,-200],"sizeDelta":[100,100]},
    {"type":"Image","raycastPadding":[-20,0,0,0]},{"type":"Button"}]},
  {"name":"Narrow Touch","components":[
    {"type":"RectTransform","anchoredPosition":[-300,200],"sizeDelta":[100,100]},
    {"type":"Image","raycastPadding":[0,0,30,0]},{"type":"Button"}]},
  {"name":"Stick Under","components":[
    {"type":"RectTransform","anchoredPosition":[300,200],"sizeDelta":[100,100]},{"type":"Image"},{"type":"Button"}]},
  {"name":"Stick","components":[
    {"type":"RectTransform","anchoredPosition":[300,200],"sizeDelta":[100,100]},{"type":"Joystick"}],
   "children":[{"name":"Background","components":[{"type":"Image"}],
     "children":[{"name":"Handle","components":[{"type":"RectTransform","sizeDelta":[40,40]},{"type":"Image"}]}]}]},
  {"name":"Bare Stick","components":[
    {"type":"RectTransform","anchoredPosition":[-460,200],"sizeDelta":[100,100]},{"type":"Joystick"}],
   "children":[{"name":"Background","components":[{"type":"Image"}]}]}
 ]}
)";

}  // namespace

// At 1280x720 one canvas unit is one pixel and the centre is (640, 360), so an anchored position
// of (-300, 0) puts a widget's middle at (340, 360). The "Under" buttons share the place of the
// widget drawn after them, which shows whether that widget lets the touch through.
TEST_F(UiFixture, TheTopmostShownControlTakesTheTouch) {
    load(kStack);
    // A touch can be over the interface without hitting a control, so the two results are listed
    // separately.
    struct Case {
        Vector2 p;
        const char* widget;  // path of the control hit, "" for none
        bool overInterface;
    };
    // Wide Touch spans x 290 to 390, and -20 of padding moves its left edge to 270, so 275 hits.
    // Narrow Touch has the same span, and 30 of padding brings its right edge in to 360: a touch
    // at 360 still hits, and one at 380 does not. Bare Stick is centred on (180, 560) with no
    // button beneath it, while Stick at (940, 560) has one.
    const Case cases[] = {
        {{50, 50}, "Over/Corner", true},         // the higher canvas, though first in the file
        {{150, 150}, "Canvas/Corner", true},     // outside the higher canvas's smaller button
        {{600, 360}, "Canvas/Back", true},       // left of the front image
        {{700, 360}, "", true},                  // the front image with its text stops the touch and has no control
        {{340, 360}, "Canvas/Ghost Under", true},  // a group faded to 0 catches nothing
        {{940, 360}, "Canvas/Hidden Under", true},  // a hidden control catches nothing
        {{640, 560}, "", true},                  // a disabled control on top stops the touch for the one below
        {{640, 160}, "Canvas/Glass Under", true},  // a graphic that is no touch target lets it through
        {{940, 160}, "Canvas/Clear", true},      // a transparent image is a touch area
        {{1200, 700}, "", false},                // bare screen
        {{275, 160}, "Canvas/Wide Touch", true},  // padding below zero widens the touch area beyond the image
        {{380, 560}, "", false},                 // padding above zero narrows it
        {{360, 560}, "Canvas/Narrow Touch", true},
        // A stick's own pictures are the stick's: they neither catch the touch nor hide a control beneath.
        {{180, 560}, "", false},
        {{940, 560}, "Canvas/Stick Under", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        // hitTest is told the screen size and UiInput is not, yet both have to agree about the
        // same point.
        Widgets::Hit h = Widgets::hitTest(app, c.p, {1280, 720});
        EXPECT_EQ(h.overInterface(), c.overInterface);
        EXPECT_EQ(UiInput::overInterface(app, c.p), c.overInterface);
        // An empty path begins with the terminating zero, which selects the branch that expects no
        // control.
        if (*c.widget) {
            ASSERT_NE(h.widget, nullptr);
            EXPECT_EQ(h.widget->gameObject().path(), c.widget);
        } else {
            EXPECT_EQ(h.widget, nullptr);
        }
    }
}

// The click count runs on through the whole test, so each expected number includes the clicks of
// the steps before it. A press is tied to the finger that made it and is decided when that finger
// lifts.
TEST_F(UiFixture, AClickIsAPressAndAReleaseOnTheSameButton) {
    load(kStack);
    auto& back = get<Button>("Canvas/Back");
    int clicks = 0;
    back.onClick.AddListener([&] { ++clicks; });
    // The first point is on Back to the left of Front, which covers x from 640 to 740. The second
    // is bare screen.
    const Vector2 on{600, 360}, off{1200, 700};

    UiInput::pointerDown(app, 1, on);
    EXPECT_TRUE(back.isPressed());
    EXPECT_EQ(back.currentState(), Selectable::State::Pressed);
    // The image's drawn colour follows the button's state without a frame being stepped.
    EXPECT_EQ(get<Image>("Canvas/Back").drawColor(), back.pressedColor);
    EXPECT_EQ(clicks, 0);  // nothing on the way down
    UiInput::pointerUp(app, 1, on);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(back.isPressed());
    EXPECT_EQ(get<Image>("Canvas/Back").drawColor(), Color::white());

    // Released away from the button: no click.
    UiInput::pointerDown(app, 1, on);
    UiInput::pointerUp(app, 1, off);
    EXPECT_EQ(clicks, 1);
    // Dragged off and back on before the release: a click.
    UiInput::pointerDown(app, 1, on);
    // Moving off the button does not cancel the press; what counts is where the finger lifts.
    UiInput::pointerMove(app, 1, off);
    UiInput::pointerUp(app, 1, on);
    EXPECT_EQ(clicks, 2);
    // Another finger lifting does not release this one.
    UiInput::pointerDown(app, 1, on);
    // Finger 2 never went down, so its release has to leave the press of finger 1 in place.
    UiInput::pointerUp(app, 2, on);
    EXPECT_TRUE(back.isPressed());
    UiInput::pointerUp(app, 1, on);
    EXPECT_EQ(clicks, 3);

    // Disabled or hidden while held: the release clicks nothing.
    UiInput::pointerDown(app, 1, on);
    // The button is still disabled when the finger lifts and is enabled again only afterwards,
    // ready for the next step.
    back.setInteractable(false);
    EXPECT_EQ(back.currentState(), Selectable::State::Disabled);
    UiInput::pointerUp(app, 1, on);
    back.setInteractable(true);
    UiInput::pointerDown(app, 1, on);
    // The button is visible again by the time the finger lifts, and still no click follows. Hiding
    // it therefore has to drop the press at once; a check made at release would find nothing
    // wrong.
    back.gameObject().SetActive(false);
    EXPECT_FALSE(back.isPressed());
    back.gameObject().SetActive(true);
    UiInput::pointerUp(app, 1, on);
    EXPECT_EQ(clicks, 3);

    // A disabled button takes no press and shows its disabled colour.
    auto& offBtn = get<Button>("Canvas/Off");
    // The disabled button lies over Off Under at this point. Neither may count a click: the upper
    // one refuses the touch and also keeps it from the lower one.
    tap({640, 560});
    EXPECT_EQ(offBtn.clicks(), 0);
    EXPECT_EQ(get<Button>("Canvas/Off Under").clicks(), 0);
    EXPECT_EQ(get<Image>("Canvas/Off").drawColor(), offBtn.disabledColor);
}

// Pressing by path has no screen point, so overlap plays no part; what matters is that the object
// is shown, is a control and accepts presses. Each refusal logs its own reason, which tells the
// cases apart.
TEST_F(UiFixture, PressingByPathClicksOnlyControlsThatTakePresses) {
    load(kStack);
    struct Case {
        const char* path;
        bool pressed;
        // A fragment of the expected log text; an empty one skips the log check.
        const char* logged;
    };
    const Case cases[] = {
        {"Canvas/Back", true, ""},
        {"Canvas/Front/Label", false, "it is no control"},
        {"Canvas/Off", false, "takes no press now"},
        {"Canvas/Faded/Ghost", false, "takes no press now"},
        {"Canvas/Hidden", false, "nothing is shown there"},
        {"Canvas/Nowhere", false, "nothing is shown there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each row, because two refusals share a text and an earlier message would
        // satisfy a later row.
        app.log().clear();
        EXPECT_EQ(pressWidget(app, c.path), c.pressed);
        if (*c.logged) {
            EXPECT_TRUE(app.log().contains(c.logged));
        }
    }
    // The single successful row gives one click, and the refused controls must not have counted
    // theirs.
    EXPECT_EQ(get<Button>("Canvas/Back").clicks(), 1);
    EXPECT_EQ(get<Button>("Canvas/Faded/Ghost").clicks(), 0);
    EXPECT_EQ(get<Button>("Canvas/Off").clicks(), 0);

    // What a trace reports as shown: active, on a canvas and not faded out.
    const std::pair<const char*, bool> shown[] = {
        {"Canvas/Back", true}, {"Canvas/Off", true}, {"Canvas/Faded/Ghost", false}, {"Canvas/Hidden", false},
        {"Canvas/Nowhere", false},
    };
    // Off is shown although it refused the press above: being disabled does not hide a control,
    // while a fade to 0 or an inactive object does.
    for (auto [path, expect] : shown) EXPECT_EQ(widgetShown(app, path), expect) << path;
}

namespace {

// Volume covers x 100 to 500 and y 100 to 140, which the finger positions in the slider test rely
// on. Steps gives its minimum above its maximum, for the check that the range is turned round. The
// slider and the toggle name their fill, handle and mark by full path, so renaming one of those
// objects means changing the reference too.
constexpr const char* kControls = R"(
{"name":"Canvas","components":[{"type":"Canvas"}],
 "children":[
  {"name":"Volume","components":[{"type":"RectTransform","anchor":[0,0],"pivot":[0,0],"anchoredPosition":[100,100],
                                  "sizeDelta":[400,40]},
                                 {"type":"Image"},
                                 {"type":"Slider","minValue":0,"maxValue":1,"value":0.5,
                                  "fillRect":"Canvas/Volume/Fill","handleRect":"Canvas/Volume/Handle"}],
   "children":[{"name":"Fill","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                            {"type":"Image","raycastTarget":false}]},
               {"name":"Handle","components":[{"type":"RectTransform","sizeDelta":[30,50]},{"type":"Image"}]}]},
  {"name":"Steps","components":[{"type":"Slider","minValue":10,"maxValue":0,"wholeNumbers":true}]},
  {"name":"Music","components":[{"type":"RectTransform","anchor":[0,0],"pivot":[0,0],"anchoredPosition":[100,200],
                                 "sizeDelta":[60,60]},{"type":"Image"},
                                {"type":"Toggle","isOn":true,"graphic":"Canvas/Music/Mark"}],
   "children":[{"name":"Mark","components":[{"type":"Image","sprite":"Checkmark"}]}]}
 ]}
)";

}  // namespace

// The slider shows its value by moving anchors: the right anchor of the fill and the left anchor
// of the handle equal the normalized value. Listeners are told the clamped value, and only when it
// differs from the one before.
TEST_F(UiFixture, SlidersClampTheirValueAndReportEachChangeOnce) {
    load(kControls);
    auto& volume = get<Slider>("Canvas/Volume");
    std::vector<float> heard;
    volume.onValueChanged.AddListener([&](float v) { heard.push_back(v); });
    // Holds before any value is set in code, so loading the scene has already placed the fill at
    // 0.5.
    EXPECT_FLOAT_EQ(get<RectTransform>("Canvas/Volume/Fill").anchorMax.x, 0.5f);

    struct Case {
        float set;
        float value;
        bool heard;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows depend on their order, since each starts from the value the previous one left.
    // After 1.5 has been clamped to 1, asking for 7 changes nothing. Infinity comes when the value
    // is 0 and leaves it there, so it is ignored like not-a-number and not clamped to 1.
    const Case cases[] = {
        {0.25f, 0.25f, true}, {0.25f, 0.25f, false},  // the same value again is no change
        {1.5f, 1.0f, true},   {7.0f, 1.0f, false},    // clamped at the top, and no change past it
        {-2.0f, 0.0f, true},  {nan, 0.0f, false},     // not a number: kept
        {std::numeric_limits<float>::infinity(), 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // Emptied for each row, so the size tells whether this one call was reported.
        heard.clear();
        volume.setValue(c.set);
        EXPECT_FLOAT_EQ(volume.value(), c.value);
        EXPECT_EQ(heard.size(), c.heard ? 1u : 0u);
        if (c.heard) {
            EXPECT_FLOAT_EQ(heard[0], c.value);
        }
        EXPECT_FLOAT_EQ(get<RectTransform>("Canvas/Volume/Fill").anchorMax.x, volume.normalizedValue());
        EXPECT_FLOAT_EQ(get<RectTransform>("Canvas/Volume/Handle").anchorMin.x, volume.normalizedValue());
    }
    heard.clear();
    // The value changes as with setValue; only the listeners are left out.
    volume.SetValueWithoutNotify(0.75f);
    EXPECT_FLOAT_EQ(volume.value(), 0.75f);
    EXPECT_TRUE(heard.empty());

    // A range given the wrong way round is turned about; whole numbers round.
    auto& steps = get<Slider>("Canvas/Steps");
    EXPECT_EQ(steps.minValue(), 0);
    EXPECT_EQ(steps.maxValue(), 10);
    // 3.4 goes down to 3 and 3.6 up to 4, so the value is rounded to the nearest whole number and
    // not cut off.
    steps.setValue(3.4f);
    EXPECT_EQ(steps.value(), 3);
    steps.setValue(3.6f);
    EXPECT_EQ(steps.value(), 4);

    // A finger sets the value where it lands along the slider and drags it; past the end it stays at the end.
    heard.clear();
    UiInput::pointerDown(app, 1, {200, 120});  // a quarter of the way along 100..500
    EXPECT_FLOAT_EQ(volume.value(), 0.25f);
    // (400 - 100) / 400 gives 0.75. At y 300 the finger is well below the slider, so the drag
    // belongs to the finger that pressed and not to whatever lies under it.
    UiInput::pointerMove(app, 1, {400, 300});  // drags along x wherever the finger goes
    EXPECT_FLOAT_EQ(volume.value(), 0.75f);
    // (900 - 100) / 400 would be 2, which is clamped to 1.
    UiInput::pointerMove(app, 1, {900, 120});
    EXPECT_FLOAT_EQ(volume.value(), 1.0f);
    UiInput::pointerUp(app, 1, {900, 120});
    // The press itself reports a value, then one more comes per move; lifting the finger at the
    // same spot adds none.
    EXPECT_EQ(heard, (std::vector<float>{0.25f, 0.75f, 1.0f}));
    UiInput::pointerMove(app, 1, {100, 120});  // after the release the finger moves nothing
    EXPECT_FLOAT_EQ(volume.value(), 1.0f);

    // A scenario slides it by path; only sliders slide.
    EXPECT_TRUE(slideWidget(app, "Canvas/Volume", 0.3f));
    EXPECT_NEAR(volume.value(), 0.3f, 1e-5f);
    // An amount past the end still counts as a slide and stops at the maximum, whereas
    // not-a-number is refused with false.
    EXPECT_TRUE(slideWidget(app, "Canvas/Volume", 4));
    EXPECT_FLOAT_EQ(volume.value(), 1.0f);
    EXPECT_FALSE(slideWidget(app, "Canvas/Volume", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(slideWidget(app, "Canvas/Music", 0.5f));
    EXPECT_TRUE(app.log().contains("it is no slider"));
    // A disabled slider refuses the slide by path and keeps its value, as a disabled button
    // refuses a press.
    volume.setInteractable(false);
    EXPECT_FALSE(slideWidget(app, "Canvas/Volume", 0.5f));
    EXPECT_FLOAT_EQ(volume.value(), 1.0f);
}

// A tap and a press by path both flip the toggle, and the mark object is switched on and off with
// it. Listeners hear real changes made with notification.
TEST_F(UiFixture, TogglesFlipOnAClickAndShowTheirMarkWhileOn) {
    load(kControls);
    auto& music = get<Toggle>("Canvas/Music");
    // Looked up once while the mark is active; the pointer stays in use while the mark is hidden
    // and shown again.
    GameObject* mark = app.scenes().find("Canvas/Music/Mark");
    EXPECT_TRUE(music.isOn());
    EXPECT_TRUE(mark->activeSelf());
    std::vector<bool> heard;
    music.onValueChanged.AddListener([&](bool on) { heard.push_back(on); });
    // The middle of the toggle: it starts at (100, 200) and is 60 by 60.
    tap({130, 230});
    EXPECT_FALSE(music.isOn());
    EXPECT_FALSE(mark->activeSelf());
    EXPECT_TRUE(pressWidget(app, "Canvas/Music"));
    EXPECT_TRUE(music.isOn());
    EXPECT_TRUE(mark->activeSelf());
    music.setIsOn(true);  // no change, no event
    music.SetIsOnWithoutNotify(false);
    EXPECT_FALSE(mark->activeSelf());
    // One entry from the tap and one from the press. The two setter calls after them add nothing:
    // the first changes no value and the second is silent.
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

// Group alphas multiply on the way down, so Panel and its button get 0.5 × 0.5 = 0.25. Own ignores
// its parents, so it and its label get 0.8 and not 0.25 × 0.8 = 0.2.
TEST_F(UiFixture, CanvasGroupsFadeAndLockEverythingUnderThem) {
    load(R"(
{"name":"Canvas","components":[{"type":"Canvas"},{"type":"CanvasGroup","alpha":0.5}],
 "children":[{"name":"Panel","components":[{"type":"CanvasGroup","alpha":0.5}],
   "children":[{"name":"Button","components":[{"type":"Image"},{"type":"Button"}]},
               {"name":"Own","components":[{"type":"CanvasGroup","alpha":0.8,"ignoreParentGroups":true}],
                "children":[{"name":"Label","components":[{"type":"Text","text":"x"}]}]}]}]}
)");
    // Returns the alpha the layout walk reports for a path. It starts at -1, which no expected
    // alpha equals, so a widget the walk does not visit fails the check and is not taken for one
    // faded to 0.
    auto alphaSeen = [&](std::string_view path) {
        float a = -1;
        Widgets::forEach(app, {1280, 720}, [&](const WidgetVisit& v) {
            if (v.object.path() == path) a = v.alpha;
        });
        return a;
    };
    struct Case {
        const char* path;
        float alpha;
    };
    const Case cases[] = {
        {"Canvas", 0.5f}, {"Canvas/Panel", 0.25f}, {"Canvas/Panel/Button", 0.25f},
        {"Canvas/Panel/Own", 0.8f}, {"Canvas/Panel/Own/Label", 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The alpha worked out for a single object and the one gathered by the walk over the whole
        // layout must agree.
        EXPECT_FLOAT_EQ(CanvasGroup::effectOn(at(c.path)).alpha, c.alpha);
        EXPECT_FLOAT_EQ(alphaSeen(c.path), c.alpha);
    }

    auto& panel = get<CanvasGroup>("Canvas/Panel");
    auto& button = get<Button>("Canvas/Panel/Button");
    // Nothing is called on the button itself: its state has to follow from the group above it when
    // asked.
    panel.interactable = false;
    EXPECT_EQ(button.currentState(), Selectable::State::Disabled);
    EXPECT_FALSE(pressWidget(app, "Canvas/Panel/Button"));
    panel.interactable = true;
    panel.setEnabled(false);  // a disabled group does nothing
    // With Panel's group out of play, the canvas's own 0.5 is what remains.
    EXPECT_FLOAT_EQ(alphaSeen("Canvas/Panel/Button"), 0.5f);
    panel.setEnabled(true);
    // 3 is clamped to 1, and not-a-number then leaves that 1 in place.
    panel.setAlpha(3);
    EXPECT_FLOAT_EQ(panel.alpha(), 1.0f);
    panel.setAlpha(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(panel.alpha(), 1.0f);
    // The earlier lock must leave no trace once the group is interactable and enabled again.
    EXPECT_TRUE(pressWidget(app, "Canvas/Panel/Button"));
}

// The file gives three colour numbers, and alpha then defaults to 1.
TEST_F(UiFixture, ImageFillIsClampedAndKeptFromTheFile) {
    load(R"({"name":"Canvas","children":[{"name":"HP","components":[
        {"type":"Image","imageType":"Filled","fillMethod":"Horizontal","fillAmount":0.3667,"color":[1,0.1833,0.1833],
         "sprite":"HpBar"}]}]})");
    auto& hp = get<Image>("Canvas/HP");
    EXPECT_EQ(hp.type, Image::Type::Filled);
    EXPECT_EQ(hp.sprite, "HpBar");
    EXPECT_FLOAT_EQ(hp.fillAmount(), 0.3667f);
    EXPECT_EQ(hp.color, (Color{1, 0.1833f, 0.1833f, 1}));
    // Not-a-number comes last, after 0.5, so reading 0.5 again shows that the previous amount was
    // kept and not replaced by 0 or 1.
    const float cases[][2] = {{1.4f, 1}, {-0.2f, 0}, {0.5f, 0.5f}, {std::numeric_limits<float>::quiet_NaN(), 0.5f}};
    for (auto [set, expect] : cases) {
        hp.setFillAmount(set);
        EXPECT_FLOAT_EQ(hp.fillAmount(), expect) << set;
    }
}

// Reads the table directly as JSON and compares it with what UiClips reports, so the expected
// lengths follow the asset and are not repeated here.
TEST_F(UiFixture, ClipLengthsComeFromTheAssetTable) {
    std::ifstream in(std::filesystem::path(BW_ASSETS_DIR) / "data/ui_clips.json");
    nlohmann::json doc = nlohmann::json::parse(in);
    // Guards the loop below, which would pass without checking anything if the table were empty.
    ASSERT_GE(doc["clips"].size(), 10u);
    for (auto& [name, clip] : doc["clips"].items())
        EXPECT_FLOAT_EQ(UiClips::length(app, name), clip["length"].get<float>()) << name;
    // The clips the match interface plays by name are all there.
    for (const char* name : {"MoneyMuch", "MoneyWasted", "MoneyInvestitation", "NewPlayerTopOne", "TextAppear", "idle",
                             "TimerOuting", "DifficultyChange1", "FadeInPanelBG Tutorial", "FadingImageSkillR_Tutorial",
                             "TutorOut", "TutorIn"})
        EXPECT_NE(UiClips::find(app, name), nullptr) << name;
    // Emptied so that the line count below belongs to the unknown clip alone.
    app.log().clear();
    EXPECT_EQ(UiClips::length(app, "NoSuchClip"), 0.0f);
    EXPECT_EQ(UiClips::length(app, "NoSuchClip"), 0.0f);
    EXPECT_EQ(app.log().lines().size(), 1u);  // warned once
}

// Follows one widget through a played clip, a queued clip, a looping clip and an unknown one, then
// hands the fading to an Animator. Time advances only through the stepped frames, at 60 per
// second.
TEST_F(UiFixture, WidgetClipsPlayForTheirLengthInRealTime) {
    load(R"({"name":"Canvas","children":[{"name":"Money","components":[
        {"type":"RectTransform","sizeDelta":[100,40]},{"type":"Text","text":"£100"},{"type":"WidgetAnimation"}]}]})");
    auto& anim = get<WidgetAnimation>("Canvas/Money");
    const float appear = UiClips::length(app, "TextAppear");
    // A clip of almost no length would make the frame count below meaningless.
    ASSERT_GT(appear, 0.1f);
    app.time().timeScale = 0;  // a paused game does not hold the interface's clips
    anim.Play("TextAppear");
    anim.PlayQueued("MoneyMuch");
    EXPECT_TRUE(anim.IsPlaying("TextAppear"));
    EXPECT_FLOAT_EQ(anim.look().alpha, 0);  // fades in from nothing
    int frames = 0;
    // The limit of 600 frames, ten seconds, ends the loop even if the clip does not finish.
    while (anim.IsPlaying("TextAppear") && frames < 600) {
        app.Step(1.0f / 60.0f);
        ++frames;
    }
    // A clip can be seen to end only on a frame boundary, so the count may be off by about a
    // frame; one and a half frames are allowed.
    EXPECT_NEAR(frames / 60.0f, appear, 1.5f / 60.0f);
    EXPECT_TRUE(anim.IsPlaying("MoneyMuch"));
    EXPECT_NEAR(anim.time(), 0, 1.5f / 60.0f);  // the queued clip started where the first ended
    // Rounds the length up to whole frames and adds one for the clip's offset within its first
    // frame: a length of 0.75 would give 45 + 1 = 46.
    app.StepFrames(static_cast<int>(std::ceil(UiClips::length(app, "MoneyMuch") * 60)) + 1);
    EXPECT_FALSE(anim.isPlaying());
    // Stopping puts the look back to its neutral scale of 1, whatever the clip last showed.
    anim.Stop();
    EXPECT_FLOAT_EQ(anim.look().scale, 1);

    // A looping clip plays until stopped; a clip the table lacks never plays.
    anim.Play("VeryFuncBtnAttention");
    // Five seconds of frames, with the loop still running at the end.
    app.StepFrames(300);
    EXPECT_TRUE(anim.isPlaying());
    // Asking for an unknown clip also ends the looping clip that was playing.
    anim.Play("NoSuchClip");
    EXPECT_FALSE(anim.isPlaying());
    EXPECT_TRUE(app.log().contains("no clip \"NoSuchClip\""));

    // An animator on a widget plays the same clips by state name: the fade shows in the layout.
    auto* animator = at("Canvas/Money").AddComponent<Animator>();
    // The widget's own animation is stopped first, so the alpha read below comes from the
    // Animator.
    anim.Stop();
    app.time().timeScale = 1;
    animator->Play("FadeOutPanelBG Tutorial");
    // Both start at -1, so a walk that misses the widget cannot pass for a faded one.
    float before = -1, after = -1;
    // Taken after Play but before a frame is stepped, so it catches the start of the fade at full
    // alpha. The second walk, 60 frames later, finds it at 0.
    Widgets::forEach(app, {1280, 720}, [&](const WidgetVisit& v) {
        if (v.object.name == "Money") before = v.alpha;
    });
    app.StepFrames(60);
    Widgets::forEach(app, {1280, 720}, [&](const WidgetVisit& v) {
        if (v.object.name == "Money") after = v.alpha;
    });
    EXPECT_FLOAT_EQ(before, 1);
    EXPECT_FLOAT_EQ(after, 0);
}

// Gives Apps damaged tables, and finally no table, and checks both the logged reason and the
// lengths. Damage to one entry costs that entry alone; text that is not JSON costs the whole
// table.
TEST(UiClipTable, ABrokenTableIsLoggedAndEveryClipHasLengthZero) {
    auto dir = std::filesystem::path(BW_TEST_BINARY_DIR) / "ui_clip_tables";
    struct Case {
        const char* file;
        const char* logged;
        float okLength;  // length of the clip "ok" afterwards
    };
    // In the second table "ok" keeps its 0.5 although its two neighbours are rejected. In the
    // third "ok" has a valid length, but a loop value of the wrong type rejects the entry, so its
    // length reads 0.
    const Case cases[] = {
        {"{ not json", "ui_clips.json: malformed JSON, parse error at line 1", 0},
        {R"({"clips": {"ok": {"length": 0.5}, "bad": {"length": -1}, "worse": {"length": 1, "alpha": ["x"]}}})",
         "\"bad\" needs a length", 0.5f},
        {R"({"clips": {"ok": {"length": 0.5, "loop": 3}}})", "\"ok\" needs a length", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::create_directories(dir / "data");
        // The stream is a temporary that closes at the end of this statement, so the text is in
        // the file before the App below is built.
        std::ofstream(dir / "data/ui_clips.json") << c.file;
        App app(uiConfig(dir));
        AppScope scope(app);
        EXPECT_FLOAT_EQ(UiClips::length(app, "ok"), c.okLength);
        EXPECT_EQ(UiClips::length(app, "bad"), 0.0f);
        EXPECT_TRUE(app.log().contains(c.logged));
    }
    // The directory is removed before the next App is built, so that App meets a missing file and
    // not a damaged one.
    std::filesystem::remove_all(dir);
    App missing(uiConfig(dir));
    AppScope scope(missing);
    EXPECT_EQ(UiClips::length(missing, "TextAppear"), 0.0f);
    EXPECT_TRUE(missing.log().contains("cannot be read"));
}
