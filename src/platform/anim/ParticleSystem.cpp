/*
 * Keeps a particle emitter's settings and its playing and paused flags, which are never both set.
 */
#include "platform/anim/ParticleSystem.hpp"

#include "platform/engine/FieldReader.hpp"

namespace bw {

void ParticleSystem::Deserialize(const FieldReader& f) {
    f.read("playOnAwake", playOnAwake);
    f.read("emission", emission.enabled);
    f.read("rateOverTime", emission.rateOverTime);
    if (emission.rateOverTime < 0) emission.rateOverTime = 0;
}

void ParticleSystem::Awake() {
    if (playOnAwake) Play();
}

void ParticleSystem::Play() {
    playing_ = true;
    paused_ = false;
}

// Pausing an emitter that isn't playing changes nothing and isn't counted, so pauses_ holds real
// interruptions only.
void ParticleSystem::Pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
    ++pauses_;
}

void ParticleSystem::Stop() {
    playing_ = false;
    paused_ = false;
}

}  // namespace bw
