/*
 * Turns finger positions or scripted vectors into a stick value. Pointer events are converted by
 * toRaw and then take the same path as scripts: press opens a touch, move updates it, release
 * closes it, and takeInput applies the dead zone and the rim.
 */
#include "platform/ui/Joystick.hpp"

#include <cmath>

#include "platform/engine/FieldReader.hpp"

namespace bw {

namespace {
Vector2 toRaw(Vector2 screenPos, Vector2 center, float range) {
    // A stick without a positive radius reads as centred instead of dividing by zero.
    if (!(range > 0)) return {};
    // Canvas positions grow downwards; stick values grow upwards.
    Vector2 r{(screenPos.x - center.x) / range, (center.y - screenPos.y) / range};
    if (!std::isfinite(r.x) || !std::isfinite(r.y)) return {};
    return r;
}
}  // namespace

void Joystick::Deserialize(const FieldReader& f) {
    float dz = deadZone_;
    if (f.read("deadZone", dz)) setDeadZone(dz);
    BW_READ_FIELDS(f, handleRange, screenCenter, withStaticHandle);
}

void Joystick::takeInput(Vector2 raw) {
    float mag = raw.magnitude();
    if (!std::isfinite(mag) || mag <= deadZone_) input_ = {};
    else if (mag > 1.0f) input_ = raw / mag;
    else input_ = raw;
    handle_ = input_;
    // Cleared once the input leaves zero and not set again until the next press, so returning to
    // the centre doesn't restore it.
    if (!PointerInDeadZone()) alwaysInDeadZone_ = false;
}

void Joystick::press(Vector2 raw) {
    if (inInteraction_) {
        move(raw);
        return;
    }
    inInteraction_ = true;
    // Must come before takeInput, which clears the flag if the touch already starts outside the
    // dead zone.
    alwaysInDeadZone_ = true;
    takeInput(raw);
    PointerDowned.Invoke();
}

void Joystick::move(Vector2 raw) {
    if (!inInteraction_) return;  // a drag without a finger down is stale
    takeInput(raw);
}

void Joystick::release() {
    if (!inInteraction_) return;
    // InInteraction() is still true while these handlers run.
    PointerUpped.Invoke();
    inInteraction_ = false;
    input_ = {};
    if (!withStaticHandle) handle_ = {};
}

void Joystick::OnPointerDown(Vector2 screenPos) { press(toRaw(screenPos, screenCenter, handleRange)); }
void Joystick::OnDrag(Vector2 screenPos) { move(toRaw(screenPos, screenCenter, handleRange)); }
void Joystick::OnPointerUp(Vector2 /*screenPos*/) { release(); }

}  // namespace bw
