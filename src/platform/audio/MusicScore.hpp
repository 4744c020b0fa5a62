#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

// One synthesiser voice of a score: an oscillator with an envelope and a low-pass, or a drum.
struct SynthVoice {
    enum class Wave : uint8_t { Sine, Triangle, Square, Saw, Noise };
    enum class Drum : uint8_t { None, Kick, Snare, Hat, OpenHat, Crash, Clap };
    std::string name;
    Wave wave = Wave::Sine;
    Drum drum = Drum::None;
    float duty = 0.5f;  // square only
    float detune = 0;   // a second oscillator this fraction sharp (chorus)
    float attack = 0.005f, decay = 0.1f, sustain = 0.7f, release = 0.1f;  // seconds, level, seconds
    float gain = 0.2f;
    float cutoff = 0;  // Hz of the one-pole low-pass; 0 leaves it open
    float vibratoHz = 0, vibratoDepth = 0;  // depth as a fraction of the pitch
    float echo = 0;  // share sent to the score's echo
    float glide = 0;  // seconds of an upward slide into each note (a sung lead)
};

// One note (or drum hit) of a rendered score, in seconds from the start of the track.
struct ScoreNote {
    double start = 0;
    double length = 0;  // held time; the release follows
    uint16_t voice = 0;
    float midi = 60;
    float velocity = 1;
};

// A piece of music as data: voices, patterns over chords, sections and their order. The length of the
// track, its half-match mark and its ending section follow from the form alone, so a headless run and the
// client's synthesiser agree on them to the sample.
//
// File format (JSON): tempo (beats per minute), beatsPerBar, stepsPerBeat, gain, echo {beats, feedback};
// voices {name: {wave|drum, envelope, gain, cutoff, ...}}; patterns {name: {voice, bars, and either hits
// "x.o." (one character a step; x accent, o soft) or notes "pitch:step:steps[:velocity] ..." where pitch is
// a note ("C#5", "Bb3") or a chord degree (r 3 5 7 8 9, with + or - per octave) placed above the pattern's
// "low" note, or chord "step:steps ..." for the whole chord}}; sections {name: {bars, chords "Am F C.G -",
// play [pattern...]}}; form [{section, repeat, halfMatch, ending}]. The half-match mark is the start of the
// form entry marked halfMatch; the ending section runs from the first entry marked ending to the end.
class MusicScore {
public:
    // False (with the reason in `error`) when the text is not a complete, consistent score.
    bool parse(std::string_view json, std::string& error);

    double length() const { return length_; }
    double halfMatchTime() const { return halfMatch_; }
    double endingLength() const { return length_ - endingStart_; }
    double stepSeconds() const { return stepSeconds_; }
    float gain() const { return gain_; }
    float echoSeconds() const { return echoSeconds_; }
    float echoFeedback() const { return echoFeedback_; }
    const std::vector<SynthVoice>& voices() const { return voices_; }
    const std::vector<ScoreNote>& notes() const { return notes_; }

private:
    double length_ = 0, halfMatch_ = 0, endingStart_ = 0, stepSeconds_ = 0;
    float gain_ = 1, echoSeconds_ = 0, echoFeedback_ = 0;
    std::vector<SynthVoice> voices_;
    std::vector<ScoreNote> notes_;
};

}  // namespace bw
