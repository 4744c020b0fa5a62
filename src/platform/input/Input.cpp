/*
 * Records for each key whether it is held and in which frame it last went down or up, so game code
 * can ask for an edge by comparing frame numbers.
 */
#include "platform/input/Input.hpp"

#include "platform/engine/App.hpp"

namespace bw {

Input& Input::Of(App& app) {
    Input& in = app.state<Input>();
    in.app_ = &app;
    return in;
}

bool Input::GetKey(KeyCode key) { return Of(App::current()).held(key); }
bool Input::GetKeyDown(KeyCode key) { return Of(App::current()).downThisFrame(key); }
bool Input::GetKeyUp(KeyCode key) { return Of(App::current()).upThisFrame(key); }

int64_t Input::frame() const { return app_ ? app_->time().frameCount : 0; }

// A press reported between frames counts for the frame that comes next.
void Input::setKey(KeyCode key, bool down) {
    if (!valid(key)) return;
    KeyState& k = keys_[index(key)];
    // A repeated report must not stamp a new frame, or a key kept down would count as pressed
    // again. A press during frame 41 is stamped 42.
    if (k.held == down) return;
    k.held = down;
    (down ? k.downFrame : k.upFrame) = frame() + 1;
}

bool Input::downThisFrame(KeyCode key) const { return valid(key) && keys_[index(key)].downFrame == frame(); }
bool Input::upThisFrame(KeyCode key) const { return valid(key) && keys_[index(key)].upFrame == frame(); }

// Goes through setKey(), so the next frame sees these keys go up.
void Input::releaseAll() {
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i].held) setKey(static_cast<KeyCode>(i), false);
}

}  // namespace bw
