#pragma once
#include <cstdint>

#include "platform/engine/Component.hpp"

namespace bw {

// A particle emitter. Headless it keeps its playing state and emission settings; the client draws it.
class ParticleSystem : public Component {
public:
    struct Emission {
        bool enabled = true;
        float rateOverTime = 10.0f;
        float rateOverDistance = 0.0f;
        float rateOverTimeMax = 0;  // above rateOverTime: each moment's rate lies between the two
    } emission;
    bool playOnAwake = true;
    float simulationSpeed = 1.0f;
    uint32_t randomSeed = 0;
    float velocityOverLifetimeX = 0;  // constant horizontal velocity added to every particle
    float time = 0;                   // seconds into the emitter's run (a late start catches up)
    int clears = 0;

    // Removes the particles alive now.
    void Clear() { ++clears; }

    void Play();
    // Freezes the emitter and its particles where they are.
    void Pause();
    void Stop();

    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    bool isEmitting() const { return playing_ && emission.enabled; }
    // Times it was paused; lets a check see that a jump was hidden.
    int pauseCount() const { return pauses_; }

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;

private:
    bool playing_ = false;
    bool paused_ = false;
    int pauses_ = 0;
};

}  // namespace bw
