/*
 * Turns SDL events into the client's own input events. translate is the way in: it sends keys
 * through keyOf and controller parts through padButtonOf and padAxisOf, and whatever has no
 * counterpart comes back empty so the caller can skip it. Mouse and finger positions both leave
 * here in drawable pixels, though SDL reports them in different units. keyCodeOf is a separate
 * step from Key to KeyCode that translate does not use.
 */
#include "SdlInput.hpp"

namespace bw {

// Scancodes name the physical key and not the letter printed on it, so a binding keeps its place
// on the keyboard under another layout. The range tests need Key to list its letters, digits and
// function keys in SDL's order without gaps: scancode C is 2 past A, so it becomes Key::A + 2.
Key SdlInput::keyOf(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        // SDL places 0 after 9, outside the range handled above, so it needs a case of its own.
        case SDL_SCANCODE_0: return Key::Num0;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        case SDL_SCANCODE_SPACE: return Key::Space;
        // Both Enter keys become one Key, so a binding on Enter answers to either.
        case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return Key::Enter;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_INSERT: return Key::Insert;
        case SDL_SCANCODE_DELETE: return Key::Delete;
        case SDL_SCANCODE_HOME: return Key::Home;
        case SDL_SCANCODE_END: return Key::End;
        case SDL_SCANCODE_PAGEUP: return Key::PageUp;
        case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
        case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT: return Key::RightShift;
        case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
        case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
        case SDL_SCANCODE_LALT: return Key::LeftAlt;
        case SDL_SCANCODE_RALT: return Key::RightAlt;
        case SDL_SCANCODE_MINUS: return Key::Minus;
        case SDL_SCANCODE_EQUALS: return Key::Equals;
        case SDL_SCANCODE_LEFTBRACKET: return Key::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET: return Key::RightBracket;
        case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
        case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
        case SDL_SCANCODE_APOSTROPHE: return Key::Apostrophe;
        case SDL_SCANCODE_GRAVE: return Key::Grave;
        case SDL_SCANCODE_COMMA: return Key::Comma;
        case SDL_SCANCODE_PERIOD: return Key::Period;
        case SDL_SCANCODE_SLASH: return Key::Slash;
        default: return Key::None;
    }
}

// Letters and digits are mapped by their distance from the first of their range, so both enums
// must keep them in the same unbroken order.
KeyCode SdlInput::keyCodeOf(Key k) {
    if (k >= Key::A && k <= Key::Z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (static_cast<int>(k) - static_cast<int>(Key::A)));
    // Key starts its digits at Num0, unlike SDL, so one range covers all ten: Num3 is 3 past Num0
    // and becomes Alpha0 + 3.
    if (k >= Key::Num0 && k <= Key::Num9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (static_cast<int>(k) - static_cast<int>(Key::Num0)));
    switch (k) {
        case Key::Space: return KeyCode::Space;
        case Key::Enter: return KeyCode::Return;
        case Key::Escape: return KeyCode::Escape;
        case Key::Backspace: return KeyCode::Backspace;
        case Key::Tab: return KeyCode::Tab;
        case Key::Left: return KeyCode::LeftArrow;
        case Key::Right: return KeyCode::RightArrow;
        case Key::Up: return KeyCode::UpArrow;
        case Key::Down: return KeyCode::DownArrow;
        case Key::LeftShift: return KeyCode::LeftShift;
        case Key::RightShift: return KeyCode::RightShift;
        case Key::LeftCtrl: return KeyCode::LeftControl;
        case Key::RightCtrl: return KeyCode::RightControl;
        // Function keys, Alt, punctuation, Insert, Delete and the Home, End and page keys have no
        // KeyCode here and give None, although keyOf knows them.
        default: return KeyCode::None;
    }
}

namespace {
// Buttons beyond the standard set, such as paddles, give an empty result, and translate then drops
// the event.
std::optional<PadButton> padButtonOf(uint8_t b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE: return PadButton::Guide;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
        default: return std::nullopt;
    }
}
// Triggers are axes to SDL and not buttons, which is why they appear here and not among the
// buttons above.
std::optional<PadAxis> padAxisOf(uint8_t a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX: return PadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY: return PadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX: return PadAxis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY: return PadAxis::RightY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return PadAxis::TriggerLeft;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return PadAxis::TriggerRight;
        default: return std::nullopt;
    }
}
}  // namespace

// scale takes mouse positions from window units to drawable pixels, which differ on high-density
// displays: with a scale of 2, a click at (100, 50) lands at (200, 100). drawable is the full size
// and serves the fingers only.
std::optional<InputEvent> SdlInput::translate(const SDL_Event& e, Vector2 scale, Vector2 drawable) {
    auto px = [&](int x, int y) { return Vector2{static_cast<float>(x) * scale.x, static_cast<float>(y) * scale.y}; };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A held key makes SDL send further key-down events; dropping them leaves one keyDown
            // for each real press.
            if (e.key.repeat) return std::nullopt;
            Key k = keyOf(e.key.keysym.scancode);
            if (k == Key::None) return std::nullopt;
            return e.type == SDL_KEYDOWN ? InputEvent::keyDown(k) : InputEvent::keyUp(k);
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return std::nullopt;  // touches arrive as fingers too
            return InputEvent::mouseMove(px(e.motion.x, e.motion.y));
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL can also report a touch as a mouse button. Without this test one tap would
            // arrive as both a click and a touch.
            if (e.button.which == SDL_TOUCH_MOUSEID) return std::nullopt;
            return e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::mouseDown(e.button.button, px(e.button.x, e.button.y))
                                                 : InputEvent::mouseUp(e.button.button, px(e.button.x, e.button.y));
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are fractions of the window, so they are multiplied by the drawable
            // size and not by scale: 0.5 across a 1280 pixel drawable is 640.
            Vector2 p{e.tfinger.x * drawable.x, e.tfinger.y * drawable.y};
            InputEventType t = e.type == SDL_FINGERDOWN   ? InputEventType::TouchDown
                               : e.type == SDL_FINGERUP   ? InputEventType::TouchUp
                                                          : InputEventType::TouchMove;
            // The finger's id goes along with each event, so several fingers down at once can be
            // told apart from touch to release.
            return InputEvent::touch(t, static_cast<int64_t>(e.tfinger.fingerId), p);
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto a = padAxisOf(e.caxis.axis);
            if (!a) return std::nullopt;
            // Full deflection of 32767 becomes 1. A stick's other end is -32768, which comes out a
            // hair beyond -1, while triggers run from 0 to 1.
            return InputEvent::padAxisMotion(*a, static_cast<float>(e.caxis.value) / 32767.0f);
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            auto b = padButtonOf(e.cbutton.button);
            if (!b) return std::nullopt;
            return e.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::padDown(*b) : InputEvent::padUp(*b);
        }
        // The event carries only its type, so the receiver learns that a pad went away but not
        // which one.
        case SDL_CONTROLLERDEVICEREMOVED: return InputEvent::of(InputEventType::PadRemoved);
        case SDL_WINDOWEVENT:
            // Leaving the window and losing focus are passed on because the releases that follow
            // may never reach this window. Other window events, such as a resize, give nothing
            // here.
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) return InputEvent::of(InputEventType::MouseLeave);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) return InputEvent::of(InputEventType::FocusLost);
            return std::nullopt;
        default: return std::nullopt;
    }
}

}  // namespace bw
