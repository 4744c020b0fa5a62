/*
 * Renders a score, or a part of it, into mono float samples and turns samples into 16-bit PCM or a
 * WAV file. render adds the notes that touch the range into a dry buffer and, by their voice's
 * echo share, into a send buffer. Once they are all in, it runs the echo, then a high-pass, the
 * score's gain, a soft limit and the fades, and last cuts off the lead-in it rendered before the
 * range. Positions count from the track's start, so a part lines up with the whole.
 */
#include "platform/audio/MusicSynth.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/audio/MusicScore.hpp"

namespace bw {

namespace {

constexpr double kTau = 6.283185307179586;

// Xorshift noise. A state of 0 would stay 0 for good, which is why callers set the lowest bit of
// the seed. The low 24 bits over 2^23, less 1, give values from -1 up to just below 1.
struct Noise {
    uint32_t s;
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s & 0xFFFFFF) / 8388608.0f - 1.0f;
    }
};

// One-pole low-pass coefficient for a cut-off frequency.
float lowPassCoefficient(float hz, int rate) {
    // A coefficient of 1 makes the filter follow its input, which is how a cut-off of 0 leaves it
    // open; 6000 Hz at a rate of 48000 gives about 0.54.
    return hz <= 0 ? 1.0f : static_cast<float>(1.0 - std::exp(-kTau * hz / rate));
}

float oscillator(SynthVoice::Wave wave, double phase, float duty, Noise& noise) {
    switch (wave) {
        case SynthVoice::Wave::Sine: return static_cast<float>(std::sin(kTau * phase));
        case SynthVoice::Wave::Triangle: return static_cast<float>(4.0 * std::fabs(phase - 0.5) - 1.0);
        case SynthVoice::Wave::Square: return phase < duty ? 0.8f : -0.8f;
        case SynthVoice::Wave::Saw: return static_cast<float>(2.0 * phase - 1.0);
        case SynthVoice::Wave::Noise: return noise.next();
    }
    return 0;
}

// How long a drum hit rings, seconds.
float drumSeconds(SynthVoice::Drum d) {
    switch (d) {
        case SynthVoice::Drum::Kick: return 0.4f;
        case SynthVoice::Drum::Snare: return 0.3f;
        case SynthVoice::Drum::Hat: return 0.08f;
        case SynthVoice::Drum::OpenHat: return 0.4f;
        case SynthVoice::Drum::Crash: return 1.8f;
        case SynthVoice::Drum::Clap: return 0.3f;
        case SynthVoice::Drum::None: return 0;
    }
    return 0;
}

// `first` is the note's first sample relative to the start of `out`; a note that began before it is still
// run from its own start, so its oscillators and envelope are where they would be, and only what falls
// inside `out` is written.
void renderTone(const SynthVoice& v, const ScoreNote& n, int rate, int64_t first, std::vector<float>& out,
                std::vector<float>& send, uint32_t seed) {
    const double freq = 440.0 * std::pow(2.0, (n.midi - 69.0) / 12.0);
    const size_t held = static_cast<size_t>(n.length * rate);
    // room counts from the note's own start, so it is larger than the buffer when first is
    // negative, and total covers the samples before the buffer that are run but not written.
    const int64_t room = static_cast<int64_t>(out.size()) - first;
    if (room <= 0) return;
    const size_t total = std::min(static_cast<size_t>(room), held + static_cast<size_t>(v.release * rate) + 1);
    const float a = lowPassCoefficient(v.cutoff, rate);
    const float amp = v.gain * n.velocity;
    Noise noise{seed | 1u};
    double p1 = 0, p2 = 0.31;
    float lp1 = 0, lp2 = 0, level = 0, releaseFrom = 0;
    for (size_t i = 0; i < total; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        if (i < held) {
            // An attack or decay of 0 fails its test, so it is skipped without dividing by 0.
            if (t < v.attack) level = t / v.attack;
            else if (t < v.attack + v.decay) level = 1.0f - (1.0f - v.sustain) * (t - v.attack) / v.decay;
            else level = v.sustain;
            // Kept from the last held sample, so a note let go during its attack fades from the
            // level it had reached instead of jumping to the sustain level.
            releaseFrom = level;
        } else {
            const float r = static_cast<float>(i - held) / static_cast<float>(rate);
            level = v.release > 0 ? releaseFrom * std::max(0.0f, 1.0f - r / v.release) : 0.0f;
        }
        double f = freq;
        // The glide starts half a semitone low and reaches the pitch at v.glide seconds; the
        // vibrato below grows to full depth over the first third of a second.
        if (v.glide > 0 && t < v.glide) f *= std::pow(2.0, -0.5 * (1.0 - t / v.glide) / 12.0);
        if (v.vibratoDepth > 0) f *= 1.0 + v.vibratoDepth * std::min(1.0f, t * 3.0f) * std::sin(kTau * v.vibratoHz * t);
        p1 += f / rate;
        p1 -= std::floor(p1);
        float s = oscillator(v.wave, p1, v.duty, noise);
        if (v.detune > 0) {
            p2 += f * (1.0 + v.detune) / rate;
            p2 -= std::floor(p2);
            s = 0.5f * (s + oscillator(v.wave, p2, v.duty, noise));
        }
        lp1 += a * (s - lp1);
        lp2 += a * (lp1 - lp2);
        const int64_t at = first + static_cast<int64_t>(i);
        // Skipped only here, after phases, noise and filters have moved on, so the note enters the
        // buffer in the state its own start leads to.
        if (at < 0) continue;
        const float y = lp2 * level * amp;
        out[static_cast<size_t>(at)] += y;
        if (v.echo > 0) send[static_cast<size_t>(at)] += y * v.echo;
    }
}

void renderDrum(const SynthVoice& v, const ScoreNote& n, int rate, int64_t first, std::vector<float>& out,
                std::vector<float>& send, uint32_t seed) {
    if (v.drum == SynthVoice::Drum::None) return;
    const int64_t room = static_cast<int64_t>(out.size()) - first;
    if (room <= 0) return;
    // The drum's own ring time sets the length; the note's length is not used.
    const size_t total = std::min(static_cast<size_t>(room), static_cast<size_t>(drumSeconds(v.drum) * rate));
    const float amp = v.gain * n.velocity;
    Noise noise{seed | 1u};
    double phase = 0;
    float prev = 0, lp = 0;
    const float toneLp = lowPassCoefficient(v.cutoff > 0 ? v.cutoff : 6000, rate);
    for (size_t i = 0; i < total; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float w = noise.next();
        const float high = w - prev;  // first difference: the bright part of the noise
        prev = w;
        float s = 0;
        switch (v.drum) {
            case SynthVoice::Drum::Kick: {
                const double f = 48.0 + 120.0 * std::exp(-t * 32.0f);
                phase += f / rate;
                s = static_cast<float>(std::sin(kTau * phase)) * std::exp(-t * 7.0f) + w * 0.12f * std::exp(-t * 250.0f);
                break;
            }
            case SynthVoice::Drum::Snare:
                phase += 185.0 / rate;
                s = static_cast<float>(std::sin(kTau * phase)) * 0.45f * std::exp(-t * 24.0f) +
                    (w * 0.35f + high * 0.35f) * std::exp(-t * 15.0f);
                break;
            case SynthVoice::Drum::Hat: s = high * 0.5f * std::exp(-t * 60.0f); break;
            case SynthVoice::Drum::OpenHat: s = high * 0.45f * std::exp(-t * 9.0f); break;
            case SynthVoice::Drum::Crash: s = (high * 0.4f + w * 0.15f) * std::exp(-t * 2.6f); break;
            case SynthVoice::Drum::Clap: {
                // Three quick slaps, then the tail.
                const float burst = t < 0.033f ? std::exp(-std::fmod(t, 0.011f) * 300.0f) : std::exp(-(t - 0.033f) * 14.0f);
                s = (w * 0.5f + high * 0.3f) * burst;
                break;
            }
            case SynthVoice::Drum::None: break;
        }
        lp += toneLp * (s - lp);
        const int64_t at = first + static_cast<int64_t>(i);
        if (at < 0) continue;
        const float y = lp * amp;
        out[static_cast<size_t>(at)] += y;
        if (v.echo > 0) send[static_cast<size_t>(at)] += y * v.echo;
    }
}

}  // namespace

size_t MusicSynth::sampleCount(const MusicScore& score, int rate) {
    return static_cast<size_t>(std::llround(score.length() * rate));
}

std::vector<float> MusicSynth::render(const MusicScore& score, int rate) {
    return render(score, rate, 0, score.length());
}

std::vector<float> MusicSynth::render(const MusicScore& score, int rate, double from, double to) {
    if (rate <= 0) return {};
    const int64_t total = static_cast<int64_t>(sampleCount(score, rate));
    // The clamps keep 0 <= begin <= end <= total, so a range that is reversed or outside the track
    // is empty.
    const int64_t begin = std::clamp<int64_t>(std::llround(std::max(0.0, from) * rate), 0, total);
    const int64_t end = std::clamp<int64_t>(std::llround(std::max(0.0, to) * rate), begin, total);
    if (begin == end) return {};
    // A section starts earlier by a few echoes, so what echoes into it from before is (nearly all) there.
    const double preRoll = begin > 0 ? 1.0 + 4.0 * score.echoSeconds() : 0.0;
    // With an echo of 0.375 s the pre-roll is 1 + 1.5 = 2.5 s; it is cut short at the track's
    // start.
    const int64_t origin = std::max<int64_t>(0, begin - static_cast<int64_t>(preRoll * rate));
    std::vector<float> out(static_cast<size_t>(end - origin), 0.0f);
    std::vector<float> send(out.size(), 0.0f);
    uint32_t index = 0;
    for (const ScoreNote& n : score.notes()) {
        // Counted before any note is skipped, so a note has the same seed and noise in a part as
        // in the whole track.
        ++index;
        const int64_t first = std::llround(n.start * rate) - origin;
        if (first >= static_cast<int64_t>(out.size()) || n.voice >= score.voices().size()) continue;
        const SynthVoice& v = score.voices()[n.voice];
        const double rings = v.drum != SynthVoice::Drum::None ? drumSeconds(v.drum) : n.length + v.release;
        if (first + static_cast<int64_t>(rings * rate) + 1 < 0) continue;
        const uint32_t seed = index * 2654435761u + 0x9E3779B9u;
        if (v.drum != SynthVoice::Drum::None) renderDrum(v, n, rate, first, out, send, seed);
        else renderTone(v, n, rate, first, out, send, seed);
    }
    const size_t delay = static_cast<size_t>(score.echoSeconds() * rate);
    if (delay > 0 && delay < out.size()) {
        // Running upward lets a repeat include the ones before it, so with feedback 0.5 a sound
        // returns at 0.6, 0.3 and 0.15 of its send. A delay of 0 is left out above, since a sample
        // would then feed on itself.
        for (size_t i = delay; i < send.size(); ++i) send[i] += score.echoFeedback() * send[i - delay];
        for (size_t i = delay; i < out.size(); ++i) out[i] += 0.6f * send[i - delay];
    }
    // A high-pass at about 10 Hz removes the offset that uneven pulse waves leave; a soft knee above 0.7
    // keeps the loudest moments under full scale without hard clipping. The fades belong to the whole clip.
    const float hold = static_cast<float>(std::exp(-kTau * 10.0 / rate));
    float lastIn = 0, lastOut = 0;
    const int64_t fadeIn = static_cast<int64_t>(0.004 * rate), fadeOut = static_cast<int64_t>(0.03 * rate);
    for (size_t i = 0; i < out.size(); ++i) {
        lastOut = out[i] - lastIn + hold * lastOut;
        lastIn = out[i];
        float x = lastOut * score.gain();
        const float m = std::fabs(x);
        // The curve meets the straight part at 0.7 with the same slope and stays within 0.98: a
        // level of 1.0 comes out at about 0.92.
        if (m > 0.7f) x = std::copysign(0.7f + 0.28f * std::tanh((m - 0.7f) / 0.28f), x);
        // The fades go by the position in the track, so a part from the middle has none; the
        // track's very last sample is 0.
        const int64_t at = origin + static_cast<int64_t>(i);
        if (at < fadeIn) x *= static_cast<float>(at) / static_cast<float>(fadeIn);
        if (total - at <= fadeOut) x *= static_cast<float>(total - at - 1) / static_cast<float>(fadeOut);
        out[i] = x;
    }
    out.erase(out.begin(), out.begin() + (begin - origin));
    return out;
}

std::vector<int16_t> MusicSynth::toPcm16(const std::vector<float>& samples) {
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
    return pcm;
}

bool MusicSynth::writeWav(const std::filesystem::path& path, const std::vector<float>& samples, int rate) {
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    // Bytes are written lowest first by hand, as WAV asks, whatever the byte order of the machine.
    auto u32 = [&](uint32_t v) { f.put(char(v & 0xFF)).put(char(v >> 8 & 0xFF)).put(char(v >> 16 & 0xFF)).put(char(v >> 24)); };
    auto u16 = [&](uint16_t v) { f.put(char(v & 0xFF)).put(char(v >> 8)); };
    const std::vector<int16_t> pcm = toPcm16(samples);
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    f.write("RIFF", 4);
    // The size counts what follows this field: 36 bytes of header and the samples.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(rate));
    // Bytes per second, then below bytes per sample and bits per sample; all three follow from
    // 16-bit mono and change together.
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    for (int16_t s : pcm) u16(static_cast<uint16_t>(s));
    return static_cast<bool>(f);
}

// Empty input gives 0 rather than a division by 0; the sum is a double so that long tracks do not
// lose small squares.
double MusicSynth::rms(const std::vector<float>& samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

float MusicSynth::peak(const std::vector<float>& samples) {
    float p = 0;
    for (float s : samples) p = std::max(p, std::fabs(s));
    return p;
}

}  // namespace bw
