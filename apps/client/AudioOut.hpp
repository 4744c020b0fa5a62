#pragma once
#include <chrono>
#include <future>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <SDL_mixer.h>

namespace bw {

class MusicScore;

// Sound through SDL_mixer. Composed clips (the music and the interface sounds of the music table) are
// rendered from their scores by the synthesiser, once, on first play; a track takes seconds, so long clips
// render on a worker thread and start (where their source has got to) when ready. The other clips have no
// recording yet and are synthesised from their names at the length the clip table gives: footsteps tick,
// shots crack, everything else chirps. Without an audio device the game runs silent.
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
    // A composed clip from `from` seconds on (a loop always restarts at its beginning); no voice while the
    // clip is still being rendered.
    Voice playScore(std::string_view clip, const MusicScore& score, float volume, float from, bool loop);
    void stop(const Voice& v);
    void pause(const Voice& v, bool paused);
    void setVolume(const Voice& v, float volume);
    bool playing(const Voice& v) const;

private:
    struct Clip {
        Mix_Chunk* chunk = nullptr;
        std::vector<int16_t> samples;
    };
    Clip* synth(std::string_view name, float seconds, float pitch);
    void releaseTail(int channel);

    struct Rendering {
        std::future<std::vector<int16_t>> job;  // while a worker renders it
        std::vector<int16_t> pcm;
        std::chrono::steady_clock::time_point started;
    };
    // The samples of a composed clip, or null while they are being rendered.
    const std::vector<int16_t>* rendered(std::string_view clip, const MusicScore& score);

    std::unordered_map<std::string, Rendering> scores_;  // composed clips, rendered or rendering
    std::unordered_map<int, Mix_Chunk*> tails_;  // per channel: a chunk that starts inside a rendered clip

    bool ok_ = false;
    int rate_ = 44100;
    std::unordered_map<std::string, Clip> clips_;
    std::string key_;
};

}  // namespace bw
