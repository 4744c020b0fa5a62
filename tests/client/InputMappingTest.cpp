/*
 * Checks how raw key, mouse, touch and gamepad events become the two stick values, button presses
 * and interface pointers of one frame. Events are fed through handle, the layout and control
 * scheme through setContext, and frame returns the result while using up the presses and pointer
 * events gathered since the last call. Held state such as keys, captured fingers and pad axes
 * lasts from frame to frame until a release, a lost focus or a removed pad clears it. Later tests
 * cover the JSON form of the bindings and play the output into a real Joystick.
 */
#include "platform/input/InputMapping.hpp"

#include <gtest/gtest.h>

#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/ui/Joystick.hpp"

namespace bw {
namespace {

using T = InputEventType;

constexpr float kEps = 1e-5f;

// Held and value are compared separately because a stick can be held at zero length: that is a
// touch inside the dead zone, not a release.
void expectStick(const StickInput& s, bool held, Vector2 v, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(s.held, held);
    EXPECT_NEAR(s.value.x, v.x, kEps);
    EXPECT_NEAR(s.value.y, v.y, kEps);
}

// A 1280x720 screen with the interface's two sticks in the lower corners and one button near the top.
InputContext screen(bool advanced = true) {
    // Screen y grows downward while stick y grows upward, so the expected values below have their
    // vertical sign flipped. Each stick is given as shown, centre and radius, and offsets are
    // divided by the radius of 100.
    InputContext c;
    c.left = {true, {200, 560}, 100};
    c.right = {true, {1080, 560}, 100};
    c.hasSoldier = true;
    c.soldierScreen = {640, 400};
    c.facingRight = true;
    c.advancedControl = advanced;
    c.pointerOverButton = [](Vector2 p) { return p.x > 1180 && p.y < 80; };
    return c;
}

TEST(InputMapping, MovementKeysDriveTheLeftStick) {
    struct Case {
        std::vector<Key> held;
        Vector2 expect;
    };
    // Diagonals are scaled to unit length, so two keys give about 0.707 on each axis and not (1,
    // 1).
    const float d = 1.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {{Key::W}, {0, 1}},          {{Key::S}, {0, -1}},         {{Key::A}, {-1, 0}},
        {{Key::Right}, {1, 0}},      {{Key::W, Key::D}, {d, d}},  {{Key::Up, Key::Left}, {-d, d}},
        {{Key::A, Key::D}, {0, 0}},  // opposite keys cancel
    };
    for (const auto& c : cases) {
        InputMapping m;
        m.setContext(screen());
        for (Key k : c.held) m.handle(InputEvent::keyDown(k));
        const auto& f = m.frame();
        // Cancelled keys must leave the stick released, not held at zero.
        bool moving = c.expect.sqrMagnitude() > 0;
        expectStick(f.left, moving, c.expect, InputMapping::keyName(c.held[0]).data());
        for (Key k : c.held) m.handle(InputEvent::keyUp(k));
        expectStick(m.frame().left, false, {}, "released");
    }
}

TEST(InputMapping, ButtonPressesAreReportedOnceAndIgnoreKeyRepeat) {
    InputMapping m;
    m.setContext(screen());
    m.handle(InputEvent::keyDown(Key::R));
    m.handle(InputEvent::keyDown(Key::R));  // auto-repeat while held
    m.handle(InputEvent::padDown(PadButton::B));
    m.handle(InputEvent::keyDown(Key::E));
    const auto& f = m.frame();
    // All three presses arrived between two frame calls, and one frame reports them together.
    EXPECT_TRUE(f.wasPressed(InputAction::Reload));
    EXPECT_TRUE(f.wasPressed(InputAction::Context));
    EXPECT_TRUE(f.wasPressed(InputAction::TakeWeapon));
    EXPECT_FALSE(f.wasPressed(InputAction::Skill));
    EXPECT_FALSE(m.frame().wasPressed(InputAction::Reload)) << "a press is consumed by the frame that saw it";
    m.handle(InputEvent::keyDown(Key::R));
    EXPECT_FALSE(m.frame().wasPressed(InputAction::Reload)) << "still held: no new press";
    // Only a release arms the key again; the next down then counts as a new press.
    m.handle(InputEvent::keyUp(Key::R));
    m.handle(InputEvent::keyDown(Key::R));
    EXPECT_TRUE(m.frame().wasPressed(InputAction::Reload));
}

TEST(InputMapping, TouchesTakeTheOnScreenSticksTheyLandOn) {
    InputMapping m;
    m.setContext(screen());
    // The finger lands 50 pixels right of the centre at x = 200, so the stick reads 50 / 100 =
    // 0.5.
    m.handle(InputEvent::touch(T::TouchDown, 7, {250, 560}));   // right of the left stick's centre
    // 80 pixels above the centre reads as +0.8.
    m.handle(InputEvent::touch(T::TouchDown, 8, {1080, 480}));  // above the right stick's centre
    // A touch that takes no stick is passed on as an interface pointer under its own finger id.
    m.handle(InputEvent::touch(T::TouchDown, 9, {640, 100}));   // empty screen
    auto f = m.frame();
    expectStick(f.left, true, {0.5f, 0}, "left by finger 7");
    expectStick(f.right, true, {0, 0.8f}, "right by finger 8");
    ASSERT_EQ(f.uiPointers.size(), 1u);
    EXPECT_EQ(f.uiPointers[0].pointerId, 9);

    // Dragging past the rim reports the raw length; the stick itself normalises.
    m.handle(InputEvent::touch(T::TouchMove, 7, {200, 760}));
    m.handle(InputEvent::touch(T::TouchUp, 9, {640, 100}));  // another finger lifting changes nothing
    f = m.frame();
    expectStick(f.left, true, {0, -2.0f}, "left dragged down");
    expectStick(f.right, true, {0, 0.8f}, "right untouched");

    // A finger that went down on the left stick keeps it even when it slides over the right one.
    m.handle(InputEvent::touch(T::TouchMove, 7, {1080, 560}));
    // The stick belongs to the finger id from touch down to touch up, wherever the finger goes in
    // between.
    EXPECT_TRUE(m.frame().left.held);
    m.handle(InputEvent::touch(T::TouchUp, 7, {1080, 560}));
    m.handle(InputEvent::touch(T::TouchUp, 8, {1080, 480}));
    f = m.frame();
    EXPECT_FALSE(f.left.held);
    EXPECT_FALSE(f.right.held);

    // Hidden sticks cannot be taken.
    InputContext hidden = screen();
    // The touch below lands exactly on the left stick's centre, so only the shown flag can keep it
    // from being taken.
    hidden.left.shown = false;
    m.setContext(hidden);
    m.handle(InputEvent::touch(T::TouchDown, 3, {200, 560}));
    EXPECT_FALSE(m.frame().left.held);
}

TEST(InputMapping, MouseDragsOnScreenSticksAndFiresElsewhere) {
    InputMapping m;
    m.setContext(screen());
    m.handle(InputEvent::mouseDown(1, {200, 510}));
    auto f = m.frame();
    expectStick(f.left, true, {0, 0.5f}, "mouse on the left stick");
    // A press that takes a stick must not also fire.
    EXPECT_FALSE(f.fireHeld);
    m.handle(InputEvent::mouseMove({150, 560}));
    expectStick(m.frame().left, true, {-0.5f, 0}, "dragged");
    m.handle(InputEvent::mouseUp(1, {150, 560}));
    EXPECT_FALSE(m.frame().left.held);

    // The point lies in the button area set up by screen(), x above 1180 and y below 80, so the
    // press goes to the interface instead of firing.
    m.handle(InputEvent::mouseDown(1, {1200, 40}));  // on the button
    f = m.frame();
    EXPECT_FALSE(f.fireHeld);
    ASSERT_EQ(f.uiPointers.size(), 1u);
    EXPECT_EQ(f.uiPointers[0].phase, UiPointer::Phase::Down);
    m.handle(InputEvent::mouseUp(1, {1200, 40}));
    f = m.frame();
    // The earlier Down was used up by the previous frame, leaving just the Up.
    ASSERT_EQ(f.uiPointers.size(), 1u);
    EXPECT_EQ(f.uiPointers[0].phase, UiPointer::Phase::Up);

    m.handle(InputEvent::mouseDown(1, {900, 400}));  // open ground
    f = m.frame();
    EXPECT_TRUE(f.fireHeld);
    EXPECT_TRUE(f.wasPressed(InputAction::Fire));
    // A press that fires is not offered to the interface as well.
    EXPECT_TRUE(f.uiPointers.empty());
    m.handle(InputEvent::mouseUp(1, {900, 400}));
    EXPECT_FALSE(m.frame().fireHeld);
}

TEST(InputMapping, MouseAimsTheRightStickFromTheSoldier) {
    InputMapping m;
    m.setContext(screen(true));
    m.handle(InputEvent::mouseMove({740, 300}));  // up and to the right of the soldier at (640, 400)
    const float d = 1.0f / std::sqrt(2.0f);
    auto f = m.frame();
    // The offset from the soldier is (100, -100) pixels, which flips to up-right and is normalised
    // to (d, d). Hovering then scales it to 0.85.
    expectStick(f.right, true, Vector2{d, d} * 0.85f, "aiming only");
    // 0.81 is 0.9 squared, and 0.85 squared is 0.7225, so hovering stays below the firing length.
    EXPECT_LT(f.right.value.sqrMagnitude(), 0.81f) << "aiming alone must not reach the fire length";
    EXPECT_GT(f.right.value.magnitude(), 0.55f) << "aiming must leave both dead zones";

    m.handle(InputEvent::mouseDown(1, {740, 300}));
    f = m.frame();
    expectStick(f.right, true, {d, d}, "firing pushes to full length");
    EXPECT_GT(f.right.value.sqrMagnitude(), 0.81f);

    // The simple scheme self-aims: hovering does nothing, firing touches the stick in its dead zone.
    m.handle(InputEvent::mouseUp(1, {740, 300}));
    m.setContext(screen(false));
    // The same mouse position aimed in the advanced scheme, so the change of context alone
    // releases the stick.
    expectStick(m.frame().right, false, {}, "simple, hovering");
    m.handle(InputEvent::mouseDown(1, {740, 300}));
    // Held with zero length: a touch that gives no direction.
    expectStick(m.frame().right, true, {}, "simple, firing");

    // The mouse leaving the window stops the aim.
    m.handle(InputEvent::mouseUp(1, {740, 300}));
    m.setContext(screen(true));
    m.handle(InputEvent::of(T::MouseLeave));
    EXPECT_FALSE(m.frame().right.held);
}

TEST(InputMapping, GamepadSticksTriggerAndFallback) {
    InputMapping m;
    m.setContext(screen(true));
    m.handle(InputEvent::padAxisMotion(PadAxis::LeftX, -0.6f));
    m.handle(InputEvent::padAxisMotion(PadAxis::LeftY, -0.8f));  // pads report up as negative
    m.handle(InputEvent::padAxisMotion(PadAxis::RightX, 0.5f));
    auto f = m.frame();
    // The raw (-0.6, -0.8) comes out as (-0.6, 0.8), with only y flipped.
    expectStick(f.left, true, {-0.6f, 0.8f}, "pad left stick");
    expectStick(f.right, true, {0.5f, 0}, "pad right stick, aiming");
    EXPECT_FALSE(f.fireHeld);

    m.handle(InputEvent::padAxisMotion(PadAxis::TriggerRight, 0.9f));
    f = m.frame();
    EXPECT_TRUE(f.fireHeld);
    EXPECT_TRUE(f.wasPressed(InputAction::Fire));
    // The trigger keeps the stick's direction and stretches its length from 0.5 to 1.
    expectStick(f.right, true, {1, 0}, "trigger pushes the aim to full length");

    // Trigger with the stick centred fires straight ahead, keeping the soldier's aim angle.
    m.handle(InputEvent::padAxisMotion(PadAxis::RightX, 0.05f));
    InputContext facingLeft = screen(true);
    facingLeft.facingRight = false;
    // Without a soldier on screen the direction can come only from facingRight, here false, which
    // gives -1.
    facingLeft.hasSoldier = false;
    m.setContext(facingLeft);
    expectStick(m.frame().right, true, {-1, 0}, "trigger, stick centred");

    // A resting pad stick leaves the keyboard in charge of movement.
    m.handle(InputEvent::padAxisMotion(PadAxis::LeftX, 0.1f));
    // LeftY still held -0.8 from the start of the test and has to be reset before the stick counts
    // as resting.
    m.handle(InputEvent::padAxisMotion(PadAxis::LeftY, 0.0f));
    m.handle(InputEvent::keyDown(Key::D));
    expectStick(m.frame().left, true, {1, 0}, "keyboard under a resting pad");

    m.handle(InputEvent::padAxisMotion(PadAxis::LeftX, 1.0f));
    // Removal has to clear the stored axes, because no further event will bring the trigger back
    // from 0.9. Key D is still down and keeps driving the movement.
    m.handle(InputEvent::of(T::PadRemoved));
    f = m.frame();
    EXPECT_FALSE(f.fireHeld) << "a pad pulled out mid-shot must not keep firing";
    expectStick(f.left, true, {1, 0}, "keyboard after the pad is gone");
}

TEST(InputMapping, SkillKeyDoubleTapsTheRightStickInTheAdvancedScheme) {
    InputMapping m;
    m.setContext(screen(true));
    m.handle(InputEvent::mouseMove({740, 400}));
    EXPECT_TRUE(m.frame().right.held);
    m.handle(InputEvent::keyDown(Key::Space));
    // One entry for each frame: a gap, a tap, a gap, a tap, a gap. The first gap ends the aiming
    // touch so that the taps count as touches of their own, and both taps have zero length so that
    // they give no aim.
    const StickInput expected[] = {{false, {}}, {true, {}}, {false, {}}, {true, {}}, {false, {}}};
    for (const auto& e : expected) {
        const auto& f = m.frame();
        expectStick(f.right, e.held, e.value, "gesture step");
    }
    // The mouse has not moved since (740, 400), 100 pixels right of the soldier, so the aim
    // returns as (0.85, 0).
    expectStick(m.frame().right, true, {0.85f, 0}, "aim resumes after the gesture");

    // The simple scheme has a skill button instead: the press is reported and the stick left alone.
    InputMapping s;
    s.setContext(screen(false));
    s.handle(InputEvent::keyDown(Key::Space));
    const auto& f = s.frame();
    EXPECT_TRUE(f.wasPressed(InputAction::Skill));
    EXPECT_FALSE(f.right.held);
}

TEST(InputMapping, LosingFocusReleasesEverything) {
    InputMapping m;
    m.setContext(screen());
    // One input from each of three devices is held down, so the loss of focus has to release them
    // all.
    m.handle(InputEvent::keyDown(Key::W));
    m.handle(InputEvent::touch(T::TouchDown, 1, {1080, 560}));
    m.handle(InputEvent::padAxisMotion(PadAxis::TriggerRight, 1.0f));
    m.handle(InputEvent::of(T::FocusLost));
    auto f = m.frame();
    EXPECT_FALSE(f.left.held);
    EXPECT_FALSE(f.fireHeld);
    m.handle(InputEvent::keyUp(Key::W));  // the release arrives after focus returns
    m.handle(InputEvent::keyDown(Key::W));
    EXPECT_TRUE(m.frame().left.held) << "a key lifted while unfocused can be pressed again";
}

// Members are built in order and destroyed in reverse, so the scope is opened after the app exists
// and closed before the app goes away. The tests need the app for its log and for creating
// objects.
class BindingsFile : public ::testing::Test {
protected:
    App app{[] {
        AppConfig c;
        c.echoLog = false;
        return c;
    }()};
    AppScope scope{app};
};

TEST_F(BindingsFile, RoundTripsAndRemapsKeys) {
    InputBindings b = InputBindings::defaults();
    b.keys[static_cast<size_t>(InputAction::Reload)] = {Key::T, Key::Num5};
    b.padButtons[static_cast<size_t>(InputAction::Skill)] = {PadButton::LeftShoulder};
    b.mouseAimMagnitude = 0.7f;
    std::string text = InputMapping::bindingsToJson(b);
    // Starting from the defaults means that the changed values checked below can only have come
    // from the text.
    InputBindings back = InputBindings::defaults();
    std::string err;
    ASSERT_TRUE(InputMapping::parseBindings(text, back, err)) << err;
    EXPECT_EQ(back.keysOf(InputAction::Reload), (std::vector<Key>{Key::T, Key::Num5}));
    EXPECT_EQ(back.padButtonsOf(InputAction::Skill), (std::vector<PadButton>{PadButton::LeftShoulder}));
    EXPECT_FLOAT_EQ(back.mouseAimMagnitude, 0.7f);

    InputMapping m(back);
    m.handle(InputEvent::keyDown(Key::R));
    // R is no longer bound, so the Reload press in this frame comes from T.
    m.handle(InputEvent::keyDown(Key::T));
    EXPECT_TRUE(m.frame().wasPressed(InputAction::Reload));
    m.handle(InputEvent::keyUp(Key::T));
    m.handle(InputEvent::keyDown(Key::R));
    m.handle(InputEvent::keyUp(Key::R));
    EXPECT_FALSE(m.frame().wasPressed(InputAction::Reload)) << "the old key is unbound";
}

TEST_F(BindingsFile, BadEntriesAreLoggedAndDropped) {
    InputBindings b = InputBindings::defaults();
    std::string err;
    // Parsing succeeds despite the bad entries: each is dropped by itself and the good ones beside
    // it still apply, here Q for Skill and 2 for the mouse button.
    ASSERT_TRUE(InputMapping::parseBindings(
        R"({"keys": {"Reload": ["Banana"], "Skill": ["Q"], "Jump": ["J"], "Pause": "Escape"},
            "mouseAimMagnitude": 3, "padFireAxis": "LeftX", "fireMouseButton": 2})",
        b, err));
    // The only key listed for Reload is unknown, so the action keeps its default keys rather than
    // ending up with none.
    EXPECT_EQ(b.keysOf(InputAction::Reload), InputBindings::defaults().keysOf(InputAction::Reload));
    EXPECT_EQ(b.keysOf(InputAction::Skill), std::vector<Key>{Key::Q});
    // "Escape" was given as a bare string where a list is expected, so Pause keeps its defaults
    // too.
    EXPECT_EQ(b.keysOf(InputAction::Pause), InputBindings::defaults().keysOf(InputAction::Pause));
    // 3 is out of range, so the value stays at 0.85.
    EXPECT_FLOAT_EQ(b.mouseAimMagnitude, 0.85f);
    EXPECT_EQ(b.padFireAxis, PadAxis::TriggerRight);
    EXPECT_EQ(b.fireMouseButton, 2);
    EXPECT_TRUE(app.log().contains("\"Banana\""));
    EXPECT_TRUE(app.log().contains("\"Jump\""));
    EXPECT_TRUE(app.log().contains("mouseAimMagnitude"));

    InputBindings untouched = b;
    // Text that is not complete JSON fails as a whole, fills err and leaves the Skill keys as they
    // were.
    EXPECT_FALSE(InputMapping::parseBindings("{\"keys\": [", b, err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(b.keysOf(InputAction::Skill), untouched.keysOf(InputAction::Skill));
    // This is valid JSON, but the top level has to be an object.
    EXPECT_FALSE(InputMapping::parseBindings("[1, 2]", b, err));
}

}  // namespace
}  // namespace bw

namespace bw {
namespace {

// The mapping's output played into real on-screen sticks, as the client does every frame.
TEST_F(BindingsFile, SkillGestureReachesTheStickAsTwoTapsInsideTheDeadZone) {
    GameObject* go = app.scenes().createObject("Right Joystick");
    auto* stick = go->AddComponent<Joystick>();
    stick->setDeadZone(0.2f);
    std::vector<float> downLengths, upLengths;
    // The listeners read the length at the moment of the event, since later frames change it.
    stick->PointerDowned.AddListener([&] { downLengths.push_back(stick->Direction().magnitude()); });
    stick->PointerUpped.AddListener([&] { upLengths.push_back(stick->Direction().magnitude()); });

    InputMapping m;
    m.setContext(screen(true));
    m.handle(InputEvent::mouseMove({740, 400}));
    // The aiming touch must reach the stick before the skill key is pressed, or there would be no
    // touch for the gesture to end.
    InputMapping::driveStick(*stick, m.frame().right);
    m.handle(InputEvent::keyDown(Key::Space));
    // Five frames play the gesture and the sixth brings the aim back.
    for (int i = 0; i < 6; ++i) InputMapping::driveStick(*stick, m.frame().right);

    // The aim touch, the two taps, and the aim touch again.
    ASSERT_EQ(downLengths.size(), 4u);
    EXPECT_NEAR(downLengths[0], 0.85f, 1e-5f);
    EXPECT_EQ(downLengths[1], 0.0f);
    EXPECT_EQ(downLengths[2], 0.0f);
    // The last aiming touch is still down, so there is one release fewer than there are presses.
    ASSERT_EQ(upLengths.size(), 3u);
    EXPECT_NEAR(upLengths[0], 0.85f, 1e-5f) << "the aim's release still reads its last input";
    EXPECT_EQ(upLengths[1], 0.0f);
    EXPECT_EQ(upLengths[2], 0.0f);
    EXPECT_TRUE(stick->InInteraction());
}

TEST(InputMapping, ButtonsWithinAStickReachTakeThePressAndItsDrags) {
    InputMapping m;
    InputContext c = screen();
    // A button inside the right stick's reach, and the mouse and a finger pressing it.
    c.pointerOverButton = [](Vector2 p) { return p.x > 1150 && p.x < 1230 && p.y > 420 && p.y < 480; };
    m.setContext(c);
    m.handle(InputEvent::touch(T::TouchDown, 4, {1160, 470}));
    EXPECT_FALSE(m.frame().right.held);  // the finger is the button's, not the stick's
    m.handle(InputEvent::touch(T::TouchUp, 4, {1160, 470}));
    // This frame uses up the finger's Up, which would otherwise appear among the pointers counted
    // below.
    m.frame();
    m.handle(InputEvent::mouseDown(1, {1170, 475}));  // the mouse only aims the stick; the click fires nothing
    m.handle(InputEvent::touch(T::TouchDown, 4, {1160, 470}));
    auto f = m.frame();
    EXPECT_FALSE(f.fireHeld);
    EXPECT_FALSE(f.wasPressed(InputAction::Fire));
    ASSERT_EQ(f.uiPointers.size(), 2u);
    // The mouse is reported as pointer -1, apart from the finger ids, and the two come in the
    // order they were pressed.
    EXPECT_EQ(f.uiPointers[0].pointerId, -1);
    EXPECT_EQ(f.uiPointers[1].pointerId, 4);

    // While held, their drags go to the interface too (a slider); other mouse moves do not.
    m.handle(InputEvent::mouseMove({1100, 520}));
    // The finger slides onto the right stick's centre, yet the button that took the press keeps
    // it.
    m.handle(InputEvent::touch(T::TouchMove, 4, {1080, 560}));
    f = m.frame();
    EXPECT_FALSE(f.fireHeld);
    ASSERT_EQ(f.uiPointers.size(), 2u);
    EXPECT_EQ(f.uiPointers[0].phase, UiPointer::Phase::Move);
    EXPECT_EQ(f.uiPointers[1].phase, UiPointer::Phase::Move);
    EXPECT_EQ(f.uiPointers[1].position, (Vector2{1080, 560}));
    m.handle(InputEvent::mouseUp(1, {1100, 520}));
    m.handle(InputEvent::mouseMove({1000, 500}));
    f = m.frame();
    // The mouse move after the release adds nothing, and finger 4 had no event in this frame.
    ASSERT_EQ(f.uiPointers.size(), 1u);
    EXPECT_EQ(f.uiPointers[0].phase, UiPointer::Phase::Up);

    // Losing focus lets go of the finger still held, off every widget.
    m.handle(InputEvent::of(T::FocusLost));
    f = m.frame();
    ASSERT_EQ(f.uiPointers.size(), 1u);
    EXPECT_EQ(f.uiPointers[0].pointerId, 4);
    EXPECT_EQ(f.uiPointers[0].phase, UiPointer::Phase::Up);
    // The finger was already let go by the loss of focus, so its later moves are ignored.
    m.handle(InputEvent::touch(T::TouchMove, 4, {1080, 560}));
    EXPECT_TRUE(m.frame().uiPointers.empty());
}

}  // namespace
}  // namespace bw
