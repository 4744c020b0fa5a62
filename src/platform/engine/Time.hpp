#pragma once
#include <cstdint>

namespace bw {

// The clock of one App. Game time is scaled by timeScale and stops at 0; real time never does.
struct TimeState {
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;

    float deltaTime = 0;          // scaled, capped
    float unscaledDeltaTime = 0;  // real
    double time = 0;              // scaled seconds since start
    double unscaledTime = 0;      // real seconds since start, advanced per frame
    double realtimeSinceStartup = 0;
    double fixedTime = 0;
    int64_t frameCount = 0;
    int64_t fixedStepCount = 0;
    bool inFixedStep = false;
    double fixedAccumulator = 0;
};

// Static access to the current App's clock, named as game code expects.
struct Time {
    static float deltaTime();  // the fixed step while inside FixedUpdate
    static float unscaledDeltaTime();
    static float time();
    static float unscaledTime();
    static float realtimeSinceStartup();
    static float timeScale();
    static void setTimeScale(float scale);
    static float fixedDeltaTime();
    static int frameCount();
    static TimeState& state();
};

}  // namespace bw
