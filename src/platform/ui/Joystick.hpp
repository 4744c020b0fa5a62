#pragma once
#include "platform/engine/Component.hpp"
#include "platform/engine/Math.hpp"
#include "platform/ui/Notification.hpp"

namespace bw {

// The on-screen virtual stick. The desktop client feeds it pointer events in screen coordinates; tests and
// the simulator drive it by script (press, set a vector, release). Input is the offset from the stick's
// centre in units of its radius: at or inside the dead zone it reads zero, beyond the rim it is normalised.
class Joystick : public Component {
public:
    // Screen-space placement, used to turn pointer positions into input.
    Vector2 screenCenter{};
    float handleRange = 100.0f;  // radius in screen units
    // The drawn handle stays where the finger left it instead of springing back to the centre.
    bool withStaticHandle = false;

    Notification PointerDowned;  // after the first input of a touch is taken
    Notification PointerUpped;   // before the input is cleared: handlers still read the last input

    float Horizontal() const { return input_.x; }
    float Vertical() const { return input_.y; }
    Vector2 Direction() const { return input_; }
    bool PointerInDeadZone() const { return input_.sqrMagnitude() < 1e-10f; }
    bool PointerAlwaysHasBeenInDeadZone() const { return alwaysInDeadZone_; }
    bool InInteraction() const { return inInteraction_; }
    float DeadZone() const { return deadZone_; }
    void setDeadZone(float v) { deadZone_ = v < 0 ? 0 : v; }
    // Where the handle is drawn, relative to the centre, in units of the radius.
    Vector2 handlePosition() const { return handle_; }

    // Pointer events, in screen coordinates.
    void OnPointerDown(Vector2 screenPos);
    void OnDrag(Vector2 screenPos);
    void OnPointerUp(Vector2 screenPos);

    // Scripted use: a finger goes down at `raw` (in units of the radius), moves, and lifts.
    void press(Vector2 raw = {});
    void move(Vector2 raw);
    void release();

    void Deserialize(const FieldReader& f) override;

private:
    void takeInput(Vector2 raw);

    Vector2 input_{};
    Vector2 handle_{};
    float deadZone_ = 0;
    bool inInteraction_ = false;
    bool alwaysInDeadZone_ = false;
};

}  // namespace bw
