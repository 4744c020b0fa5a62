#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace bw {

class MusicScore;

// Renders a score to mono samples: oscillators and drums with envelopes, a shared echo, a soft limiter. The
// output holds exactly length × rate samples (rounded), so what plays is as long as the score says.
class MusicSynth {
public:
    static size_t sampleCount(const MusicScore& score, int rate);
    static std::vector<float> render(const MusicScore& score, int rate);
    // The samples of [from, to) seconds of the clip, clamped to it: as the whole render has them there, but
    // for echoes from more than a second or four echo delays before `from`.
    static std::vector<float> render(const MusicScore& score, int rate, double from, double to);
    static std::vector<int16_t> toPcm16(const std::vector<float>& samples);
    // A 16-bit mono WAV file; false when it cannot be written.
    static bool writeWav(const std::filesystem::path& path, const std::vector<float>& samples, int rate);
    // Root-mean-square and peak of samples, for checks.
    static double rms(const std::vector<float>& samples);
    static float peak(const std::vector<float>& samples);
};

}  // namespace bw
