#pragma once
#include "platform/engine/Component.hpp"

namespace bw {

// Walks its object through a fixed pattern with a routine: steps in game time, a slow-motion stretch at
// time scale 0.3, and a pause timed in real time. The headless runner's demo uses it to show the loop.
class DemoMover : public Component {
public:
    float speed = 1.0f;
    float legSeconds = 2.0f;
    float slowScale = 0.3f;
    float realPause = 1.0f;
    int laps = 0;  // completed patterns

    void Deserialize(const FieldReader& f) override;

protected:
    void Start() override;

private:
    Routine Pattern();
    Routine Leg(float dx, float dy, float seconds);
};

}  // namespace bw
