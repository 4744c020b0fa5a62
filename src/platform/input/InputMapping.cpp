/*
 * Turns keyboard, mouse, touch and gamepad events into one InputFrame per frame: two virtual
 * sticks, the actions pressed, the fire state and the pointer events meant for the interface.
 * handle() keeps what each device holds and collects presses and pointer events as they arrive;
 * frame() hands those over and works out the sticks, and driveStick() passes a stick's state to a
 * Joystick. The layout of the sticks, the soldier's place and the control scheme are read from
 * ctx_. Bindings decide which inputs mean which action, and are read from and written to JSON by
 * name.
 */
#include "platform/input/InputMapping.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/engine/App.hpp"
#include "platform/engine/JsonRead.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Joystick.hpp"

namespace bw {

namespace {

// A name's position is the value of its Key, so the order must follow the enum. Bindings are
// stored under these names: after a rename, a stored binding with the old name is no longer
// recognised.
constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> kKeyNames = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Up", "Down", "Left", "Right",
    "Space", "Enter", "Escape", "Tab", "Backspace", "Insert", "Delete", "Home", "End", "PageUp", "PageDown",
    "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt",
    "Minus", "Equals", "LeftBracket", "RightBracket", "Backslash", "Semicolon", "Apostrophe", "Grave", "Comma",
    "Period", "Slash",
};

// Indexed by PadButton, under the same rule of order.
constexpr std::array<std::string_view, static_cast<size_t>(PadButton::Count)> kPadButtonNames = {
    "None", "A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick", "RightStick", "LeftShoulder",
    "RightShoulder", "DpadUp", "DpadDown", "DpadLeft", "DpadRight",
};

// There is no "None" here, so a lookup that fails gives PadAxis::Count.
constexpr std::array<std::string_view, static_cast<size_t>(PadAxis::Count)> kPadAxisNames = {
    "LeftX", "LeftY", "RightX", "RightY", "TriggerLeft", "TriggerRight",
};

// Indexed by InputAction; these are also the keys of the "keys" and "pad" objects in the JSON.
constexpr std::array<std::string_view, static_cast<size_t>(InputAction::Count)> kActionNames = {
    "MoveUp", "MoveDown", "MoveLeft", "MoveRight", "Fire", "Skill", "Reload", "Context", "TakeWeapon", "Pause",
    "Fullscreen",
};

// Below this many pixels between the mouse and the soldier the direction is meaningless.
constexpr float kMinAimPixels = 4.0f;

// The match is exact, case included: "space" does not find "Space" and gives `none`.
template <class E, size_t N>
E enumFromName(const std::array<std::string_view, N>& names, std::string_view name, E none) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<E>(i);
    return none;
}

}  // namespace

InputBindings InputBindings::defaults() {
    InputBindings b;
    auto k = [&](InputAction a, std::vector<Key> keys) { b.keys[static_cast<size_t>(a)] = std::move(keys); };
    auto p = [&](InputAction a, std::vector<PadButton> bs) { b.padButtons[static_cast<size_t>(a)] = std::move(bs); };
    k(InputAction::MoveUp, {Key::W, Key::Up});
    k(InputAction::MoveDown, {Key::S, Key::Down});
    k(InputAction::MoveLeft, {Key::A, Key::Left});
    k(InputAction::MoveRight, {Key::D, Key::Right});
    // Fire needs no key or pad button: handle() also fires by fireMouseButton and padFireAxis,
    // which are bound apart from these lists.
    k(InputAction::Fire, {});
    k(InputAction::Skill, {Key::Space});
    k(InputAction::Reload, {Key::R});
    k(InputAction::Context, {Key::F});
    k(InputAction::TakeWeapon, {Key::E});
    k(InputAction::Pause, {Key::Escape});
    k(InputAction::Fullscreen, {Key::F11});
    p(InputAction::MoveUp, {PadButton::DpadUp});
    p(InputAction::MoveDown, {PadButton::DpadDown});
    p(InputAction::MoveLeft, {PadButton::DpadLeft});
    p(InputAction::MoveRight, {PadButton::DpadRight});
    p(InputAction::Skill, {PadButton::Y, PadButton::RightShoulder});
    p(InputAction::Reload, {PadButton::X});
    p(InputAction::Context, {PadButton::B});
    p(InputAction::TakeWeapon, {PadButton::A});
    p(InputAction::Pause, {PadButton::Start});
    return b;
}

VirtualButtons& VirtualButtons::Of(App& app) { return app.state<VirtualButtons>(); }

InputMapping::InputMapping(InputBindings bindings) : bindings_(std::move(bindings)) {}

void InputMapping::setBindings(InputBindings b) {
    bindings_ = std::move(b);
    // Inputs held under the old bindings are dropped, or a key still down would at once count as
    // held for its new action.
    releaseAll();
}

// One held input is enough, so letting go of W while Up is still down keeps MoveUp held.
bool InputMapping::actionHeld(InputAction a) const {
    for (Key k : bindings_.keysOf(a))
        if (keyHeld(k)) return true;
    for (PadButton b : bindings_.padButtonsOf(a))
        if (b != PadButton::None && padDown_.test(static_cast<size_t>(b))) return true;
    return false;
}

void InputMapping::onKey(Key k, bool down) {
    if (k == Key::None || k >= Key::Count) return;
    size_t i = static_cast<size_t>(k);
    if (keysDown_.test(i) == down) return;  // key repeat, or a release we never saw pressed
    keysDown_.set(i, down);
    if (!down) return;
    // Only the change from up to down presses, and it presses each action the key is bound to.
    // Releases need no event of their own: actionHeld() reads keysDown_.
    for (size_t a = 0; a < static_cast<size_t>(InputAction::Count); ++a)
        for (Key bound : bindings_.keys[a])
            if (bound == k) press(static_cast<InputAction>(a));
}

void InputMapping::onPadButton(PadButton b, bool down) {
    if (b == PadButton::None || b >= PadButton::Count) return;
    size_t i = static_cast<size_t>(b);
    // A repeated report changes nothing, so a held button presses its actions once.
    if (padDown_.test(i) == down) return;
    padDown_.set(i, down);
    if (!down) return;
    for (size_t a = 0; a < static_cast<size_t>(InputAction::Count); ++a)
        for (PadButton bound : bindings_.padButtons[a])
            if (bound == b) press(static_cast<InputAction>(a));
}

// Screen y grows downwards and stick y upwards, hence the swapped subtraction. With centre (100,
// 200) and radius 50, a touch at (150, 175) gives (1, 0.5). The result is not clamped: a finger
// outside the circle gives a length above 1.
Vector2 InputMapping::stickValueAt(const StickLayout& s, Vector2 p) const {
    if (s.radius <= 0) return {};
    return {(p.x - s.centre.x) / s.radius, (s.centre.y - p.y) / s.radius};
}

void InputMapping::pointerDown(int64_t id, Vector2 p) {
    // The interface first: a press on a button near a stick presses the button and nothing else.
    if (ctx_.pointerOverButton && ctx_.pointerOverButton(p)) {
        toInterface(id, p);
        return;
    }
    // Gives the distance to a stick that can be grabbed, or -1 when it is hidden, already held or
    // too far away. With radius 50 and a grab scale of 1.5, touches up to 75 pixels from the
    // centre count.
    auto reach = [&](const StickLayout& s, const Grab& g) -> float {
        if (!s.shown || g.pointer != kNoPointer || s.radius <= 0) return -1;
        float d = Vector2::Distance(p, s.centre);
        return d <= s.radius * bindings_.stickGrabScale ? d : -1;
    };
    float dl = reach(ctx_.left, leftGrab_);
    float dr = reach(ctx_.right, rightGrab_);
    // When both sticks are in reach the nearer one wins, and the left one on a tie.
    if (dl >= 0 && (dr < 0 || dl <= dr)) {
        leftGrab_ = {id, stickValueAt(ctx_.left, p)};
        return;
    }
    if (dr >= 0) {
        rightGrab_ = {id, stickValueAt(ctx_.right, p)};
        tapStep_ = -1;  // a real touch overrides a gesture in progress
        return;
    }
    // Away from buttons and sticks, a finger belongs to the interface, while the mouse's left
    // button may fire.
    if (id != kMouseId) {
        toInterface(id, p);
        return;
    }
    if (bindings_.fireMouseButton == 1) {
        // A second Down without an Up between them does not press Fire again.
        if (!mouseFire_) press(InputAction::Fire);
        mouseFire_ = true;
    }
}

// Remembers the pointer as well as queueing its Down, so that pointerMove() forwards its drags and
// releaseAll() can end it. The list holds an id once, however often its Down is reported.
void InputMapping::toInterface(int64_t id, Vector2 p) {
    pendingUi_.push_back({UiPointer::Phase::Down, id, p});
    if (std::find(uiHeld_.begin(), uiHeld_.end(), id) == uiHeld_.end()) uiHeld_.push_back(id);
}

void InputMapping::pointerMove(int64_t id, Vector2 p) {
    // Drags of a finger the interface holds (a slider's handle) go to the interface.
    if (std::find(uiHeld_.begin(), uiHeld_.end(), id) != uiHeld_.end()) pendingUi_.push_back({UiPointer::Phase::Move, id, p});
    // A grabbed stick follows its pointer wherever it goes, also beyond the reach that
    // pointerDown() asks for, until the pointer is lifted.
    if (leftGrab_.pointer == id) leftGrab_.value = stickValueAt(ctx_.left, p);
    if (rightGrab_.pointer == id) rightGrab_.value = stickValueAt(ctx_.right, p);
}

void InputMapping::pointerUp(int64_t id, Vector2 p) {
    if (leftGrab_.pointer == id) {
        leftGrab_ = {};
        // The interface was never told of this pointer's Down, so it gets no Up either.
        return;
    }
    if (rightGrab_.pointer == id) {
        rightGrab_ = {};
        return;
    }
    std::erase(uiHeld_, id);
    pendingUi_.push_back({UiPointer::Phase::Up, id, p});
    if (id == kMouseId && bindings_.fireMouseButton == 1) mouseFire_ = false;
}

// Forgets all that is held, as no release may be reported once the focus is lost. Presses already
// collected stay and go out with the next frame().
void InputMapping::releaseAll() {
    keysDown_.reset();
    padDown_.reset();
    padAxes_.fill(0);
    padTriggerFiring_ = false;
    leftGrab_ = {};
    rightGrab_ = {};
    mouseFire_ = false;
    tapStep_ = -1;
    // Fingers the interface held are let go of where they were last seen.
    for (int64_t id : uiHeld_) pendingUi_.push_back({UiPointer::Phase::Up, id, {-1, -1}});
    uiHeld_.clear();
}

void InputMapping::handle(const InputEvent& e) {
    switch (e.type) {
        case InputEventType::KeyDown: onKey(e.key, true); break;
        case InputEventType::KeyUp: onKey(e.key, false); break;
        case InputEventType::MouseMove:
            mousePos_ = e.position;
            mouseInside_ = true;
            // The device last used for aiming wins: mouse movement or a mouse button takes the
            // aim, a deflected right stick or a pulled trigger takes it back.
            aimByMouse_ = true;
            pointerMove(kMouseId, e.position);
            break;
        // The last position is kept, but rightFromDevices() does not aim by the mouse until it is
        // back inside.
        case InputEventType::MouseLeave: mouseInside_ = false; break;
        case InputEventType::MouseButtonDown:
            mousePos_ = e.position;
            mouseInside_ = true;
            aimByMouse_ = true;
            // The left button takes the path of a touch, since it may land on a button or a stick
            // before it can mean fire. Another fire button fires directly, wherever the mouse is.
            if (e.mouseButton == 1) pointerDown(kMouseId, e.position);
            if (e.mouseButton == bindings_.fireMouseButton && e.mouseButton != 1) {
                if (!mouseFire_) press(InputAction::Fire);
                mouseFire_ = true;
            }
            break;
        case InputEventType::MouseButtonUp:
            if (e.mouseButton == 1) pointerUp(kMouseId, e.position);
            if (e.mouseButton == bindings_.fireMouseButton) mouseFire_ = false;
            break;
        case InputEventType::TouchDown: pointerDown(e.pointerId, e.position); break;
        case InputEventType::TouchMove: pointerMove(e.pointerId, e.position); break;
        case InputEventType::TouchUp: pointerUp(e.pointerId, e.position); break;
        case InputEventType::PadAxisMotion: {
            // NaN and infinity are dropped here, before they can spread into the stick vectors.
            if (e.padAxis >= PadAxis::Count || !std::isfinite(e.value)) break;
            float v = Mathf::Clamp(e.value, -1.0f, 1.0f);
            padAxes_[static_cast<size_t>(e.padAxis)] = v;
            // A stick that drifts below the threshold must not take the aim from the mouse.
            if ((e.padAxis == PadAxis::RightX || e.padAxis == PadAxis::RightY) &&
                std::fabs(v) >= bindings_.padStickThreshold)
                aimByMouse_ = false;
            if (e.padAxis == bindings_.padFireAxis) {
                // The trigger is analogue, so a press is the moment it crosses the threshold: with
                // 0.5, the values 0.4, 0.6, 0.8 press Fire once, at 0.6.
                bool firing = v >= bindings_.padTriggerThreshold;
                if (firing && !padTriggerFiring_) press(InputAction::Fire);
                padTriggerFiring_ = firing;
                if (firing) aimByMouse_ = false;
            }
            break;
        }
        case InputEventType::PadButtonDown: onPadButton(e.padButton, true); break;
        case InputEventType::PadButtonUp: onPadButton(e.padButton, false); break;
        // A pad that is gone reports no releases, so its state is cleared; keys, mouse and touches
        // stay as they are.
        case InputEventType::PadRemoved:
            padDown_.reset();
            padAxes_.fill(0);
            padTriggerFiring_ = false;
            break;
        case InputEventType::FocusLost: releaseAll(); break;
    }
}

// The direction from the soldier to the mouse, with y turned upwards. A soldier at (400, 300) and
// a mouse at (430, 260) give (30, 40), so (0.6, 0.8). With the mouse almost on the soldier, it is
// straight ahead.
Vector2 InputMapping::aimDirection() const {
    Vector2 d{mousePos_.x - ctx_.soldierScreen.x, ctx_.soldierScreen.y - mousePos_.y};
    if (d.magnitude() < kMinAimPixels) return {ctx_.facingRight ? 1.0f : -1.0f, 0};
    return d.normalized();
}

StickInput InputMapping::rightFromDevices() {
    // Reads this frame's fire state, so frame() must set fireHeld before it calls this.
    bool fire = frame_.fireHeld;
    // Pad y is negated to point upwards, as in stickValueAt().
    Vector2 pad{padAxes_[static_cast<size_t>(PadAxis::RightX)], -padAxes_[static_cast<size_t>(PadAxis::RightY)]};
    bool padDeflected = pad.magnitude() >= bindings_.padStickThreshold;
    if (!ctx_.advancedControl) {
        // Simple scheme: firing is the self-aiming touch inside the dead zone; the pad stick only aims.
        if (fire) return {true, {}};
        if (padDeflected) return {true, pad};
        return {};
    }
    // Firing stretches the stick to full length: (0.3, 0.4) becomes (0.6, 0.8), and stays as it is
    // while only aiming. A deflected pad goes before the mouse.
    if (padDeflected) return {true, fire ? pad.normalized() : pad};
    if (aimByMouse_ && bindings_.mouseAim && mouseInside_ && ctx_.hasSoldier)
        return {true, aimDirection() * (fire ? 1.0f : bindings_.mouseAimMagnitude)};
    // Straight ahead with no vertical part, so the soldier keeps its current aim angle.
    if (fire) return {true, {ctx_.facingRight ? 1.0f : -1.0f, 0}};
    return {};
}

// To be called once a frame: it takes the collected presses and pointer events and moves the tap
// gesture on, so a second call would find them gone. The returned frame is overwritten by the next
// call.
const InputFrame& InputMapping::frame() {
    frame_.pressed = pendingPressed_;
    pendingPressed_.reset();
    // The swap hands over the new events and takes back last frame's list, whose memory is used
    // again once cleared.
    frame_.uiPointers.swap(pendingUi_);
    pendingUi_.clear();

    // A touch on the stick goes before the pad, and the pad before the movement keys.
    if (leftGrab_.pointer != kNoPointer) {
        frame_.left = {true, leftGrab_.value};
    } else {
        Vector2 pad{padAxes_[static_cast<size_t>(PadAxis::LeftX)], -padAxes_[static_cast<size_t>(PadAxis::LeftY)]};
        // Opposite keys cancel out. Up and right together give (1, 1), normalized below to about
        // (0.71, 0.71), so diagonals are no faster than straight moves.
        Vector2 keys{(actionHeld(InputAction::MoveRight) ? 1.0f : 0.0f) - (actionHeld(InputAction::MoveLeft) ? 1.0f : 0.0f),
                     (actionHeld(InputAction::MoveUp) ? 1.0f : 0.0f) - (actionHeld(InputAction::MoveDown) ? 1.0f : 0.0f)};
        if (pad.magnitude() >= bindings_.padStickThreshold)
            frame_.left = {true, pad};
        else if (keys.sqrMagnitude() > 0)
            frame_.left = {true, keys.normalized()};
        else
            frame_.left = {};
    }

    frame_.fireHeld = mouseFire_ || actionHeld(InputAction::Fire) || padTriggerFiring_;

    if (frame_.wasPressed(InputAction::Skill) && ctx_.advancedControl && rightGrab_.pointer == kNoPointer) {
        // Let go, tap, let go, tap, let go: two touches that stay inside the dead zone.
        tapScript_ = {StickInput{}, StickInput{true, {}}, StickInput{}, StickInput{true, {}}, StickInput{}};
        // The first step plays in this same frame, then one step per frame. A new Skill press
        // during the gesture starts it over.
        tapStep_ = 0;
    }
    // A real touch goes before the gesture, and the gesture before the other devices, which are
    // ignored while it plays.
    if (rightGrab_.pointer != kNoPointer) {
        frame_.right = {true, rightGrab_.value};
    } else if (tapStep_ >= 0) {
        frame_.right = tapScript_[static_cast<size_t>(tapStep_)];
        // After the fifth step the counter reaches 5, the script's size, and -1 gives the stick
        // back to the devices.
        if (++tapStep_ >= static_cast<int>(tapScript_.size())) tapStep_ = -1;
    } else {
        frame_.right = rightFromDevices();
    }
    return frame_;
}

// Turns a held or not held state into the calls a Joystick expects: press on the first held frame,
// move while it lasts, release once at the end, and nothing while it rests.
void InputMapping::driveStick(Joystick& stick, const StickInput& in) {
    if (in.held && !stick.InInteraction()) stick.press(in.value);
    else if (in.held) stick.move(in.value);
    else if (stick.InInteraction()) stick.release();
}

std::string_view InputMapping::keyName(Key k) {
    size_t i = static_cast<size_t>(k);
    // A value outside the table reads as "None" instead of indexing past its end.
    return i < kKeyNames.size() ? kKeyNames[i] : "None";
}
Key InputMapping::keyFromName(std::string_view name) { return enumFromName(kKeyNames, name, Key::None); }
std::string_view InputMapping::padButtonName(PadButton b) {
    size_t i = static_cast<size_t>(b);
    return i < kPadButtonNames.size() ? kPadButtonNames[i] : "None";
}
PadButton InputMapping::padButtonFromName(std::string_view name) {
    return enumFromName(kPadButtonNames, name, PadButton::None);
}
std::string_view InputMapping::actionName(InputAction a) {
    size_t i = static_cast<size_t>(a);
    return i < kActionNames.size() ? kActionNames[i] : "";
}

// Lays the settings in `text` over the bindings already in `out`. It fails only when the text does
// not parse or is not an object; a wrong entry inside is logged and skipped, and the others still
// count.
bool InputMapping::parseBindings(std::string_view text, InputBindings& out, std::string& error) {
    auto parsed = parseJson(text, "the bindings", error);
    if (!parsed) return false;
    nlohmann::json& doc = *parsed;
    if (!doc.is_object()) {
        error = "the bindings are not a JSON object";
        return false;
    }
    // Work goes on in a copy, so `out` is untouched on failure and whatever the text leaves out
    // keeps its value.
    InputBindings b = out;
    // Shared by keys and pad buttons, which differ only in their name lookup, their None value and
    // the lists they fill.
    auto readList = [&](const char* section, auto fromName, auto none, auto& target) {
        auto it = doc.find(section);
        if (it == doc.end()) return;
        if (!it->is_object()) {
            Log::Warning("Settings: \"{}\" of the bindings is not an object; keeping the defaults", section);
            return;
        }
        for (auto& [actionText, names] : it->items()) {
            InputAction a = enumFromName(kActionNames, actionText, InputAction::Count);
            if (a == InputAction::Count) {
                Log::Warning("Settings: unknown action \"{}\" in the bindings; ignored", actionText);
                continue;
            }
            if (!names.is_array()) {
                Log::Warning("Settings: the bindings of \"{}\" are not a list; keeping the defaults", actionText);
                continue;
            }
            std::remove_reference_t<decltype(target[0])> parsed;
            bool ok = true;
            for (auto& n : names) {
                // Anything but a string counts as an unknown name, and so does "None" itself, as
                // it equals the value for not found.
                auto v = n.is_string() ? fromName(n.template get<std::string>()) : none;
                if (v == none) {
                    Log::Warning("Settings: unknown {} name {} for \"{}\"; keeping the defaults of that action",
                                 section, n.dump(), actionText);
                    ok = false;
                    break;
                }
                parsed.push_back(v);
            }
            // A list replaces the action's old one as a whole or not at all. An empty list passes
            // and leaves the action unbound.
            if (ok) target[static_cast<size_t>(a)] = std::move(parsed);
        }
    };
    readList("keys", keyFromName, Key::None, b.keys);
    readList("pad", padButtonFromName, PadButton::None, b.padButtons);

    auto readNumber = [&](const char* name, float& target, float lo, float hi) {
        auto it = doc.find(name);
        if (it == doc.end()) return;
        if (!it->is_number() || !(it->get<double>() >= lo && it->get<double>() <= hi)) {
            Log::Warning("Settings: \"{}\" must be a number from {} to {}; keeping {}", name, lo, hi, target);
            return;
        }
        target = it->get<float>();
    };
    readNumber("mouseAimMagnitude", b.mouseAimMagnitude, 0.01f, 1.0f);
    // The lower limit matters: frame() tests magnitude >= threshold, so with 0 a stick at rest
    // would count as deflected and the movement keys would never be reached.
    readNumber("padStickThreshold", b.padStickThreshold, 0.01f, 0.95f);
    readNumber("padTriggerThreshold", b.padTriggerThreshold, 0.01f, 1.0f);
    // At 1 or more, the whole circle of a stick can be grabbed.
    readNumber("stickGrabScale", b.stickGrabScale, 1.0f, 4.0f);
    if (auto it = doc.find("fireMouseButton"); it != doc.end()) {
        int button = 0;
        // Only a whole number passes: 2 is taken, 2.5 and "2" are refused.
        if (it->is_number_integer() && jsonNumber(*it, button) && button >= 1 && button <= 5)
            b.fireMouseButton = button;
        else
            Log::Warning("Settings: \"fireMouseButton\" must be 1 to 5; keeping {}", b.fireMouseButton);
    }
    if (auto it = doc.find("mouseAim"); it != doc.end()) {
        if (it->is_boolean())
            b.mouseAim = it->get<bool>();
        else
            Log::Warning("Settings: \"mouseAim\" must be true or false; keeping {}", b.mouseAim);
    }
    if (auto it = doc.find("padFireAxis"); it != doc.end()) {
        // Count stands for both a wrong type and an unknown name. The stick axes have valid names
        // but are refused below, as only a trigger may fire.
        PadAxis a = it->is_string() ? enumFromName(kPadAxisNames, it->get<std::string>(), PadAxis::Count)
                                    : PadAxis::Count;
        if (a == PadAxis::TriggerLeft || a == PadAxis::TriggerRight)
            b.padFireAxis = a;
        else
            Log::Warning("Settings: \"padFireAxis\" must be \"TriggerLeft\" or \"TriggerRight\"; keeping the default");
    }
    out = std::move(b);
    return true;
}

// Writes the names and fields that parseBindings() reads. The ordered JSON type keeps the order of
// insertion, so actions appear in the order of the enum.
std::string InputMapping::bindingsToJson(const InputBindings& b) {
    nlohmann::ordered_json doc;
    nlohmann::ordered_json keys = nlohmann::ordered_json::object(), pad = nlohmann::ordered_json::object();
    for (size_t a = 0; a < static_cast<size_t>(InputAction::Count); ++a) {
        // An action without bindings is written too, as an empty list: left out, it would get the
        // reader's defaults back instead of staying unbound.
        auto& kl = keys[std::string(kActionNames[a])] = nlohmann::ordered_json::array();
        for (Key k : b.keys[a]) kl.push_back(std::string(keyName(k)));
        auto& pl = pad[std::string(kActionNames[a])] = nlohmann::ordered_json::array();
        for (PadButton p : b.padButtons[a]) pl.push_back(std::string(padButtonName(p)));
    }
    doc["keys"] = std::move(keys);
    doc["pad"] = std::move(pad);
    doc["fireMouseButton"] = b.fireMouseButton;
    // Indexes the table unchecked, so padFireAxis must be a real axis, below PadAxis::Count.
    doc["padFireAxis"] = std::string(kPadAxisNames[static_cast<size_t>(b.padFireAxis)]);
    doc["mouseAim"] = b.mouseAim;
    doc["mouseAimMagnitude"] = b.mouseAimMagnitude;
    doc["padStickThreshold"] = b.padStickThreshold;
    doc["padTriggerThreshold"] = b.padTriggerThreshold;
    doc["stickGrabScale"] = b.stickGrabScale;
    return doc.dump(2);
}

}  // namespace bw
