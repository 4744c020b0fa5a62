#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <SDL_mixer.h>

namespace bw {

// Sound through SDL_mixer. The game has no recorded sounds yet, so every clip is synthesised from its name
// at the length the clip table gives: footsteps tick, shots crack, everything else chirps. Without an audio
// device the game runs silent.
class AudioOut {
public:
    explicit AudioOut(float volume);
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    bool ok() const { return ok_; }
    void setVolume(float v);
    // A playing sound: its mixer channel and what it plays, so a channel since reused is left alone.
    struct Voice {
        int channel = -1;
        const Mix_Chunk* chunk = nullptr;
    };
    Voice play(std::string_view clip, float seconds, float volume, float pitch, bool loop = false);
    void stop(const Voice& v);
    void pause(const Voice& v, bool paused);

private:
    struct Clip {
        Mix_Chunk* chunk = nullptr;
        std::vector<int16_t> samples;
    };
    Clip* synth(std::string_view name, float seconds, float pitch);

    bool ok_ = false;
    int rate_ = 44100;
    std::unordered_map<std::string, Clip> clips_;
    std::string key_;
};

}  // namespace bw
