/*
 * Times footsteps to a walk animation and plays them. Update reads the parent animator's layer 0
 * state each frame, adds up time while its name starts with "Walk", and calls Step for each
 * footfall that has come due. Step picks the clip list by map and plays a random entry through the
 * sound source that Awake settled.
 */
#include "combat/FootSteps.hpp"

#include <functional>

#include "combat/MatchState.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Time.hpp"

namespace bw {

void FootSteps::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, grassClips, stoneClips, volumeScale, source);
}

void FootSteps::Awake() {
    if (!source) source = gameObject().GetComponent<AudioSource>();
    animator_ = gameObject().GetComponentInParent<Animator>();
    // The or with 1 keeps the seed from being zero.
    random_.InitState(static_cast<uint32_t>(std::hash<std::string>{}(gameObject().path())) | 1u);
}

void FootSteps::Step() {
    AudioSource* s = source.get();
    if (!s) return;
    s->pitch = random_.Range(0.93f, 1.07f);
    MatchState* gm = MatchState::inst();
    const auto& clips = gm && gm->mapId == kGrassMap ? grassClips : stoneClips;
    if (clips.empty()) return;
    // volumeScale waits for a per-shot volume on the sound source.
    s->PlayOneShot(clips[static_cast<size_t>(random_.Range(0, static_cast<int>(clips.size())))]);
    ++steps_;
}

void FootSteps::Update() {
    const std::string* state = animator_ && animator_->alive() ? &animator_->currentState(0) : nullptr;
    bool walking = state && state->rfind("Walk", 0) == 0;
    if (!walking) {
        walking_ = false;
        return;
    }
    if (!walking_) {
        // The first footfall lands half a step after the walk starts.
        walking_ = true;
        sinceStep_ = kFootfallSeconds * 0.5f;
    }
    sinceStep_ += Time::deltaTime();
    // A loop, so a long frame loses no footfall: the period is about 0.286 s, and 0.6 s collected
    // gives two steps with about 0.029 s carried over.
    while (sinceStep_ >= kFootfallSeconds) {
        sinceStep_ -= kFootfallSeconds;
        Step();
    }
}

}  // namespace bw
