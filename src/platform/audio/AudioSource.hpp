#pragma once
#include <string>
#include <string_view>

#include "platform/engine/Component.hpp"

namespace bw {

// A sound source on an object. Headless it keeps what it was told (clip, playing, paused, pitch, volume,
// playback position) and plays its clip out over the clip's length from the clip table; the client plays the
// same source through the mixer. Sources run on real time, as sound does.
class AudioSource : public Component {
public:
    AudioSource() { wantUpdate(false); }  // called only while it plays
    std::string clip;
    float pitch = 1.0f;
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = false;
    float time = 0;  // playback position in seconds
    std::string output = "SFX";  // the mixer group it plays through

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Plays `oneShot` over whatever plays, without changing the source's clip.
    void PlayOneShot(std::string_view oneShot);

    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    float clipLength() const;
    // What was played: counts and the latest one-shot clip, for checks and the client's mixer.
    int playCount() const { return plays_; }
    int oneShotCount() const { return oneShots_; }
    const std::string& lastOneShot() const { return lastOneShot_; }

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Update() override;

private:
    bool playing_ = false;
    bool paused_ = false;
    float length_ = 0;  // of the clip being played
    int plays_ = 0;
    int oneShots_ = 0;
    std::string lastOneShot_;
};

}  // namespace bw
