/*
 * Turns clip names and scores into mono 16-bit samples and plays them on SDL_mixer channels.
 * play() gets its samples from synth(), which caches them in clips_; playScore() gets them from
 * rendered(), which caches them in scores_, and wraps the part to be heard in a chunk recorded in
 * tails_. Both return a Voice, and later calls on that Voice act only while its channel still
 * holds the same chunk. Chunks point into the cached sample buffers instead of owning copies, so a
 * buffer has to outlive any channel that plays it.
 */
#include "AudioOut.hpp"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <functional>

#include <SDL.h>

#include "platform/audio/MusicScore.hpp"
#include "platform/audio/MusicSynth.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Math.hpp"

namespace bw {

namespace {
constexpr size_t kMaxClips = 256;
constexpr double kRenderInlineSeconds = 30;

template <class R>
void logRendered(std::string_view clip, const R& r, int rate) {
    Log::Info("Music: \"{}\" rendered, {:.1f} s of sound in {:.0f} ms", clip, static_cast<double>(r.pcm.size()) / rate,
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - r.started).count());
}
bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }
}  // namespace

AudioOut::AudioOut(float volume) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning("No sound: the audio system did not start ({})", SDL_GetError());
        return;
    }
    // Mono 16-bit at a fixed rate; SDL converts to whatever the device wants.
    if (Mix_OpenAudioDevice(rate_, AUDIO_S16SYS, 1, 1024, nullptr, 0) != 0) {
        Log::Warning("No sound: no audio device could be opened ({})", Mix_GetError());
        // ok_ stays false on this path and the destructor then returns early, so the subsystem has
        // to be closed here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(24);
    ok_ = true;
    // Has to follow ok_ = true, because setVolume ignores calls before that.
    setVolume(volume);
}

AudioOut::~AudioOut() {
    if (!ok_) return;
    // Channels stop before their chunks and sample buffers go. The futures in scores_ come from
    // std::async, so destroying them afterwards waits for a track that is still rendering.
    Mix_HaltChannel(-1);
    for (auto& [k, c] : clips_) Mix_FreeChunk(c.chunk);
    clips_.clear();
    for (auto& [ch, c] : tails_) Mix_FreeChunk(c);
    tails_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOut::setVolume(float v) {
    if (ok_) Mix_MasterVolume(static_cast<int>(std::lround(Mathf::Clamp01(v) * MIX_MAX_VOLUME)));
}

AudioOut::Clip* AudioOut::synth(std::string_view name, float seconds, float pitch) {
    // The key holds the name, the pitch in hundredths and the length in milliseconds: "step" at
    // pitch 1 for 0.2 s becomes "step@100/200". Requests that round to the same key share one
    // clip.
    key_.assign(name);
    key_ += '@';
    key_ += std::to_string(static_cast<int>(std::lround(pitch * 100)));
    key_ += '/';
    key_ += std::to_string(static_cast<int>(std::lround(seconds * 1000)));
    if (auto it = clips_.find(key_); it != clips_.end()) return &it->second;
    if (clips_.size() >= kMaxClips) {
        // Every channel may be playing one of them.
        Mix_HaltChannel(-1);
        for (auto& [k, c] : clips_) Mix_FreeChunk(c.chunk);
        clips_.clear();
    }
    seconds = Mathf::Clamp(seconds, 0.02f, 30.0f);
    uint32_t h = static_cast<uint32_t>(std::hash<std::string_view>{}(name));
    size_t n = static_cast<size_t>(seconds * static_cast<float>(rate_));
    Clip clip;
    clip.samples.resize(n);
    // Xorshift would stay at zero from a zero seed, so the lowest bit is forced on.
    uint32_t noise = h | 1;
    bool step = contains(name, "step") || contains(name, "Step") || contains(name, "grass") || contains(name, "stone");
    bool shot = contains(name, "fire") || contains(name, "Fire") || contains(name, "shot") || contains(name, "gun");
    // 220 to 659 Hz before pitch, picked by the hash, so a name keeps its tone from call to call.
    float base = (220.0f + static_cast<float>(h % 440)) * pitch;
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(rate_);
        float u = static_cast<float>(i) / static_cast<float>(n);
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        float white = static_cast<float>(noise & 0xFFFF) / 32768.0f - 1.0f;
        // The exponentials bring a step down to about 5% after 50 ms and a shot after about 170
        // ms. The chirp's phase grows with t * (1 + u / 2), so its frequency climbs from base to
        // about twice base by the end.
        float v;
        if (step) v = white * std::exp(-t * 60.0f) * 0.5f;
        else if (shot) v = (white * 0.7f + std::sin(2 * Mathf::PI * base * 0.5f * t) * 0.3f) * std::exp(-t * 18.0f);
        else v = std::sin(2 * Mathf::PI * base * (1.0f + 0.5f * u) * t) * 0.35f;
        // Short fades at both ends keep the clip from clicking.
        float edge = std::min({1.0f, t / 0.004f, (seconds - t) / 0.01f});
        clip.samples[i] = static_cast<int16_t>(Mathf::Clamp(v * std::max(edge, 0.0f), -1, 1) * 30000.0f);
    }
    clip.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(clip.samples.data()),
                                   static_cast<Uint32>(clip.samples.size() * sizeof(int16_t)));
    if (!clip.chunk) return nullptr;
    // Moving the vector keeps its heap buffer, so the chunk's pointer into the samples stays valid
    // inside the map.
    return &clips_.emplace(key_, std::move(clip)).first->second;
}

AudioOut::Voice AudioOut::play(std::string_view clip, float seconds, float volume, float pitch, bool loop) {
    if (!ok_ || clip.empty()) return {};
    Clip* c = synth(clip, seconds, Mathf::Clamp(pitch, 0.25f, 4.0f));
    if (!c) return {};
    int channel = Mix_PlayChannel(-1, c->chunk, loop ? -1 : 0);
    if (channel < 0) return {};
    // The channel has taken the new chunk by now, so freeing the finished tail does not halt the
    // new sound.
    releaseTail(channel);
    Mix_Volume(channel, static_cast<int>(std::lround(Mathf::Clamp01(volume) * MIX_MAX_VOLUME)));
    return {channel, c->chunk};
}

// Frees the chunk header that playScore made for this channel; the samples stay in scores_. The
// channel is halted first if it still holds that chunk.
void AudioOut::releaseTail(int channel) {
    if (auto it = tails_.find(channel); it != tails_.end()) {
        if (Mix_GetChunk(channel) == it->second) Mix_HaltChannel(channel);
        Mix_FreeChunk(it->second);
        tails_.erase(it);
    }
}

// The cache goes by clip name alone: a later call with the same name gets the first score's
// samples. The worker captures the score by value, so the caller's object may go away meanwhile.
const std::vector<int16_t>* AudioOut::rendered(std::string_view clip, const MusicScore& score) {
    auto it = scores_.find(std::string(clip));
    if (it == scores_.end()) {
        Rendering r;
        r.started = std::chrono::steady_clock::now();
        // Interface sounds and short loops render at once; a track would hold the frame for seconds.
        if (score.length() <= kRenderInlineSeconds) r.pcm = MusicSynth::toPcm16(MusicSynth::render(score, rate_));
        else r.job = std::async(std::launch::async, [score, rate = rate_] { return MusicSynth::toPcm16(MusicSynth::render(score, rate)); });
        it = scores_.emplace(std::string(clip), std::move(r)).first;
        if (!it->second.job.valid()) logRendered(clip, it->second, rate_);
    }
    Rendering& r = it->second;
    if (r.job.valid()) {
        if (r.job.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
        // get() leaves the future invalid, so later calls skip this block and go straight to the
        // finished samples.
        r.pcm = r.job.get();
        logRendered(clip, r, rate_);
    }
    return &r.pcm;
}

AudioOut::Voice AudioOut::playScore(std::string_view clip, const MusicScore& score, float volume, float from, bool loop) {
    if (!ok_) return {};
    const std::vector<int16_t>* rendering = rendered(clip, score);
    if (!rendering) return {};
    const std::vector<int16_t>& pcm = *rendering;
    // One sample per frame of sound: from = 2.5 at 44100 Hz starts at sample 110250. A start with
    // 64 samples or fewer left gives no voice.
    size_t first = loop ? 0 : static_cast<size_t>(std::max(0.0f, from) * static_cast<float>(rate_));
    if (first + 64 >= pcm.size()) return {};
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(const_cast<int16_t*>(pcm.data() + first)),
                                         static_cast<Uint32>((pcm.size() - first) * sizeof(int16_t)));
    if (!chunk) return {};
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) {
        Mix_FreeChunk(chunk);
        return {};
    }
    releaseTail(channel);  // the channel's previous rendered chunk, if it had one
    tails_[channel] = chunk;
    Mix_Volume(channel, static_cast<int>(std::lround(Mathf::Clamp01(volume) * MIX_MAX_VOLUME)));
    return {channel, chunk};
}

void AudioOut::setVolume(const Voice& v, float volume) {
    if (ok_ && v.channel >= 0 && Mix_GetChunk(v.channel) == v.chunk)
        Mix_Volume(v.channel, static_cast<int>(std::lround(Mathf::Clamp01(volume) * MIX_MAX_VOLUME)));
}

// SDL_mixer counts a paused channel as playing, so a paused voice still reports true here and
// stop() can still halt it.
bool AudioOut::playing(const Voice& v) const {
    return ok_ && v.channel >= 0 && Mix_Playing(v.channel) && Mix_GetChunk(v.channel) == v.chunk;
}

void AudioOut::stop(const Voice& v) {
    if (ok_ && v.channel >= 0 && Mix_Playing(v.channel) && Mix_GetChunk(v.channel) == v.chunk) Mix_HaltChannel(v.channel);
}

void AudioOut::pause(const Voice& v, bool paused) {
    if (!ok_ || v.channel < 0 || Mix_GetChunk(v.channel) != v.chunk) return;
    if (paused) Mix_Pause(v.channel);
    else Mix_Resume(v.channel);
}

}  // namespace bw
