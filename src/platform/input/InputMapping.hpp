#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.hpp"

namespace bw {

class App;
class Joystick;

// Keys by our own codes, so the mapping stays free of any windowing library; the client translates.
enum class Key : uint16_t {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Up, Down, Left, Right,
    Space, Enter, Escape, Tab, Backspace, Insert, Delete, Home, End, PageUp, PageDown,
    LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
    Minus, Equals, LeftBracket, RightBracket, Backslash, Semicolon, Apostrophe, Grave, Comma, Period, Slash,
    Count
};

enum class PadButton : uint8_t {
    None, A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight, Count
};

// Stick axes as pads report them (y grows downward), triggers 0..1.
enum class PadAxis : uint8_t { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };

// What the player can ask for besides the two sticks.
enum class InputAction : uint8_t {
    MoveUp, MoveDown, MoveLeft, MoveRight, Fire, Skill, Reload, Context, TakeWeapon, Pause, Fullscreen, Count
};

enum class InputEventType : uint8_t {
    KeyDown, KeyUp,
    MouseMove, MouseButtonDown, MouseButtonUp, MouseLeave,
    TouchDown, TouchMove, TouchUp,
    PadAxisMotion, PadButtonDown, PadButtonUp, PadRemoved,
    FocusLost
};

// One input event in window pixels (y grows downward), as the client's window layer hands them over.
struct InputEvent {
    InputEventType type = InputEventType::FocusLost;
    Key key = Key::None;
    int mouseButton = 0;  // 1 left, 2 middle, 3 right
    int64_t pointerId = 0;  // finger of a touch
    Vector2 position{};
    PadButton padButton = PadButton::None;
    PadAxis padAxis = PadAxis::LeftX;
    float value = 0;  // axis value

    static InputEvent keyDown(Key k) { return {.type = InputEventType::KeyDown, .key = k}; }
    static InputEvent keyUp(Key k) { return {.type = InputEventType::KeyUp, .key = k}; }
    static InputEvent mouseMove(Vector2 p) { return {.type = InputEventType::MouseMove, .position = p}; }
    static InputEvent mouseDown(int button, Vector2 p) {
        return {.type = InputEventType::MouseButtonDown, .mouseButton = button, .position = p};
    }
    static InputEvent mouseUp(int button, Vector2 p) {
        return {.type = InputEventType::MouseButtonUp, .mouseButton = button, .position = p};
    }
    static InputEvent touch(InputEventType t, int64_t finger, Vector2 p) {
        return {.type = t, .pointerId = finger, .position = p};
    }
    static InputEvent padAxisMotion(PadAxis a, float v) {
        return {.type = InputEventType::PadAxisMotion, .padAxis = a, .value = v};
    }
    static InputEvent padDown(PadButton b) { return {.type = InputEventType::PadButtonDown, .padButton = b}; }
    static InputEvent padUp(PadButton b) { return {.type = InputEventType::PadButtonUp, .padButton = b}; }
    static InputEvent of(InputEventType t) { return {.type = t}; }
};

// Keys, pad buttons and tuning of the mapping; what the settings file stores.
struct InputBindings {
    std::array<std::vector<Key>, static_cast<size_t>(InputAction::Count)> keys;
    std::array<std::vector<PadButton>, static_cast<size_t>(InputAction::Count)> padButtons;
    int fireMouseButton = 1;
    PadAxis padFireAxis = PadAxis::TriggerRight;
    bool mouseAim = true;
    // Right-stick length while the mouse only aims: outside both dead zones (0.2 and 0.55), below the
    // 0.9 length at which the advanced scheme fires.
    float mouseAimMagnitude = 0.85f;
    float padStickThreshold = 0.25f;  // pad stick deflection that counts as touching the stick
    float padTriggerThreshold = 0.5f;
    float stickGrabScale = 1.5f;  // a touch this many radii from a stick's centre takes the stick

    static InputBindings defaults();
    const std::vector<Key>& keysOf(InputAction a) const { return keys[static_cast<size_t>(a)]; }
    const std::vector<PadButton>& padButtonsOf(InputAction a) const { return padButtons[static_cast<size_t>(a)]; }
};

// On-screen stick placement in window pixels; `shown` false when the interface hides it.
struct StickLayout {
    bool shown = false;
    Vector2 centre{};
    float radius = 0;
};

// What the mapping needs to know about the screen this frame.
struct InputContext {
    StickLayout left, right;
    bool hasSoldier = false;
    Vector2 soldierScreen{};  // where the local soldier is drawn, window pixels
    bool facingRight = true;
    bool advancedControl = true;
    // True when a window point lies on an on-screen button; such presses go to the interface, even over a
    // stick.
    std::function<bool(Vector2)> pointerOverButton;
};

// One stick's input this frame, before the stick's own dead zone and normalisation.
struct StickInput {
    bool held = false;
    Vector2 value{};
};

struct UiPointer {
    enum class Phase : uint8_t { Down, Move, Up };
    Phase phase;
    int64_t pointerId;  // -1 for the mouse
    Vector2 position;
};

struct InputFrame {
    StickInput left, right;
    bool fireHeld = false;
    std::bitset<static_cast<size_t>(InputAction::Count)> pressed;  // went down since the previous frame
    std::vector<UiPointer> uiPointers;  // presses, drags and releases meant for the interface
    bool wasPressed(InputAction a) const { return pressed.test(static_cast<size_t>(a)); }
};

// The presses of the frame being played, per App: where game code finds skill, reload, context and
// take-weapon requests that did not come through an on-screen button. Written by the client before each frame.
struct VirtualButtons {
    std::bitset<static_cast<size_t>(InputAction::Count)> pressed;
    bool fireHeld = false;
    bool wasPressed(InputAction a) const { return pressed.test(static_cast<size_t>(a)); }
    static VirtualButtons& Of(App& app);
};

// Turns keyboard, mouse, touch and gamepad events into the two virtual sticks and button presses.
// On-screen sticks follow the finger (or the mouse) that went down on them; otherwise the pad's sticks,
// then the movement keys and the mouse aim. Fire in the advanced scheme pushes the right stick to full
// length; in the simple scheme it touches the right stick inside its dead zone, which self-aims.
class InputMapping {
public:
    // Plays one frame's stick input into an on-screen stick: a touch begins, moves or ends.
    static void driveStick(Joystick& stick, const StickInput& in);

    explicit InputMapping(InputBindings bindings = InputBindings::defaults());

    void setBindings(InputBindings b);
    const InputBindings& bindings() const { return bindings_; }
    void setContext(InputContext ctx) { ctx_ = std::move(ctx); }
    const InputContext& context() const { return ctx_; }

    void handle(const InputEvent& e);
    // The state for this frame; presses and interface pointers are consumed.
    const InputFrame& frame();

    bool keyHeld(Key k) const { return k != Key::None && keysDown_.test(static_cast<size_t>(k)); }

    // Reads the "bindings" object of the settings file. Unknown names are logged and skipped, keeping the
    // defaults for that action; a broken document leaves `out` untouched and returns false.
    static bool parseBindings(std::string_view json, InputBindings& out, std::string& error);
    static std::string bindingsToJson(const InputBindings& b);

    static std::string_view keyName(Key k);
    static Key keyFromName(std::string_view name);
    static std::string_view padButtonName(PadButton b);
    static PadButton padButtonFromName(std::string_view name);
    static std::string_view actionName(InputAction a);

private:
    static constexpr int64_t kMouseId = -1;
    static constexpr int64_t kNoPointer = INT64_MIN;
    struct Grab {
        int64_t pointer = kNoPointer;
        Vector2 value{};
    };

    bool actionHeld(InputAction a) const;
    void press(InputAction a) { pendingPressed_.set(static_cast<size_t>(a)); }
    void onKey(Key k, bool down);
    void onPadButton(PadButton b, bool down);
    void pointerDown(int64_t id, Vector2 p);
    void pointerMove(int64_t id, Vector2 p);
    void toInterface(int64_t id, Vector2 p);
    void pointerUp(int64_t id, Vector2 p);
    void releaseAll();
    Vector2 stickValueAt(const StickLayout& s, Vector2 p) const;
    Vector2 aimDirection() const;
    StickInput rightFromDevices();

    InputBindings bindings_;
    InputContext ctx_;
    InputFrame frame_;
    std::bitset<static_cast<size_t>(InputAction::Count)> pendingPressed_;
    std::vector<UiPointer> pendingUi_;
    std::vector<int64_t> uiHeld_;  // pointers that went down on the interface and are still down
    std::bitset<static_cast<size_t>(Key::Count)> keysDown_;
    std::bitset<static_cast<size_t>(PadButton::Count)> padDown_;
    std::array<float, static_cast<size_t>(PadAxis::Count)> padAxes_{};
    bool padTriggerFiring_ = false;
    Grab leftGrab_, rightGrab_;
    bool mouseFire_ = false;   // the fire button went down away from sticks and buttons
    bool mouseInside_ = false;
    Vector2 mousePos_{};
    bool aimByMouse_ = true;   // the latest aim came from the mouse rather than the pad
    Vector2 lastPadAim_{1, 0};
    // The advanced scheme's skill gesture, a double tap of the right stick, played one step per frame.
    std::array<StickInput, 5> tapScript_{};
    int tapStep_ = -1;
};

}  // namespace bw
