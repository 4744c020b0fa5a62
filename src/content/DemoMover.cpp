/*
 * Runs one endless routine, begun in Start, that moves the object right, up, left and down and
 * counts a lap after the fourth leg.
 */
#include "content/DemoMover.hpp"

#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"

namespace bw {

void DemoMover::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, speed, legSeconds, slowScale, realPause);
}

void DemoMover::Start() { StartCoroutine(Pattern()); }

Routine DemoMover::Leg(float dx, float dy, float seconds) {
    float t = 0;
    // The leg ends on the first frame at or past `seconds`, so its length can overshoot by part of
    // a frame's step.
    while (t < seconds) {
        float dt = Time::deltaTime();
        transform().Translate(Vector3{dx, dy, 0} * (speed * dt));
        t += dt;
        co_await NextFrame{};
    }
}

Routine DemoMover::Pattern() {
    for (;;) {
        co_await Leg(1, 0, legSeconds);  // right
        co_await WaitForSeconds{0.5f};
        Time::setTimeScale(slowScale);
        co_await Leg(0, 1, legSeconds);  // up, in slow motion: takes legSeconds / slowScale of real time
        // The time scale is still slowed here, so a game-time wait of 1 second at 0.3 would last
        // about 3.3 real seconds.
        co_await WaitForSecondsRealtime{realPause};
        Time::setTimeScale(1.0f);
        co_await Leg(-1, 0, legSeconds);
        co_await Leg(0, -1, legSeconds);
        ++laps;
    }
}

}  // namespace bw
