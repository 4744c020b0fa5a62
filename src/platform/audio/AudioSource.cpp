/*
 * Keeps a source's playback position as a clock. Play rewinds it, takes the clip's length and
 * turns the per-frame update on; Update adds unscaled time until that length is reached. Pausing
 * and stopping turn the update off.
 */
#include "platform/audio/AudioSource.hpp"

#include <cmath>

#include "platform/audio/AudioClips.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"

namespace bw {

void AudioSource::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, clip, pitch, volume, loop, playOnAwake, output);
}

void AudioSource::Awake() {
    if (playOnAwake && !clip.empty()) Play();
}

float AudioSource::clipLength() const { return clip.empty() ? 0.0f : AudioClips::length(app(), clip); }

void AudioSource::Play() {
    playing_ = true;
    paused_ = false;
    time = 0;
    length_ = clipLength();
    ++plays_;
    wantUpdate(true);
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    time = 0;
    wantUpdate(false);
}

void AudioSource::Pause() {
    if (playing_) paused_ = true;
    wantUpdate(false);
}

void AudioSource::UnPause() {
    paused_ = false;
    wantUpdate(playing_);
}

void AudioSource::PlayOneShot(std::string_view oneShot) {
    lastOneShot_.assign(oneShot);
    ++oneShots_;
}

void AudioSource::Update() {
    if (!playing_ || paused_) return;
    time += app().time().unscaledDeltaTime * std::fabs(pitch);
    if (time < length_) return;
    // A length of 0 ends even a looping source here and never reaches fmod; a 2 s loop at 2.1 s
    // goes on from 0.1 s.
    if (loop && length_ > 0) time = std::fmod(time, length_);
    else Stop();
}

}  // namespace bw
