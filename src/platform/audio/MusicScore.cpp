/*
 * Turns a JSON score into a flat list of timed notes. parse reads the document in the order its
 * parts depend on each other: the tempo grid, voices, patterns that point at voices by index,
 * sections that name patterns, and last the form, which walks the sections and writes their notes
 * out. Note and chord tokens stay text until that walk, because a chord degree has a pitch only
 * where a section's chord is known. Time is counted in whole steps and turned into seconds on
 * output.
 */
#include "platform/audio/MusicScore.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/engine/JsonRead.hpp"

namespace bw {

namespace {

using nlohmann::json;

struct Chord {
    int root = 0;  // pitch class
    std::vector<int> intervals{0, 4, 7};
};

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::istringstream in{std::string(text)};
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Empty fields are kept, so "a::b" gives three parts and empty text gives one empty part; the pass
// at i == s.size() adds the last field. The callers count on this to reject a token by its number
// of fields.
std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == sep) {
            out.emplace_back(s.substr(from, i - from));
            from = i + 1;
        }
    return out;
}

// The whole text must be the number, so "1x" fails, and so do a leading space or plus sign, which
// from_chars does not take. It does read "inf" and "nan", hence the finite check.
bool number(std::string_view s, double& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// "C" .. "B" with an optional # or b; the characters used are removed from the front of s.
bool pitchClass(std::string_view& s, int& pc) {
    static constexpr int kNatural[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (s.empty() || s[0] < 'A' || s[0] > 'G') return false;
    pc = kNatural[s[0] - 'A'];
    s.remove_prefix(1);
    if (!s.empty() && (s[0] == '#' || s[0] == 'b')) {
        pc += s[0] == '#' ? 1 : -1;
        s.remove_prefix(1);
    }
    // Wraps the accidentals that leave the octave: Cb is 0 - 1 = -1 and becomes 11, B# is 12 and
    // becomes 0.
    pc = (pc + 12) % 12;
    return true;
}

// pitchClass takes the root off the front of s, so what is left is the quality and must match a
// table key exactly: "Dm7" gives root 2 and "m7", which is 0, 3, 7, 10.
bool parseChord(std::string_view s, Chord& c) {
    if (!pitchClass(s, c.root)) return false;
    static const std::map<std::string, std::vector<int>, std::less<>> kQualities = {
        {"", {0, 4, 7}},        {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}}, {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}}, {"sus2", {0, 2, 7}},      {"sus4", {0, 5, 7}},  {"dim", {0, 3, 6}},
        {"add9", {0, 4, 7, 14}}, {"madd9", {0, 3, 7, 14}}, {"5", {0, 7}},        {"m6", {0, 3, 7, 9}},
    };
    auto it = kQualities.find(s);
    if (it == kQualities.end()) return false;
    c.intervals = it->second;
    return true;
}

// A note name with octave ("C#5": MIDI 73; the octave number belongs to the letter, so "Cb4" is B3).
bool noteName(std::string_view s, int& midi) {
    static constexpr int kNatural[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (s.empty() || s[0] < 'A' || s[0] > 'G') return false;
    int pitch = kNatural[s[0] - 'A'];
    s.remove_prefix(1);
    if (!s.empty() && (s[0] == '#' || s[0] == 'b')) {
        pitch += s[0] == '#' ? 1 : -1;
        s.remove_prefix(1);
    }
    double octave = 0;
    if (!number(s, octave) || octave < 0 || octave > 8 || octave != std::floor(octave)) return false;
    midi = 12 * (static_cast<int>(octave) + 1) + pitch;
    return true;
}

// A chord degree with octave marks ("5+", "r-"), as semitones above the chord's root, or the whole chord.
bool degree(std::string_view s, const Chord& c, int& semis) {
    int octave = 0;
    while (!s.empty() && (s.back() == '+' || s.back() == '-')) {
        octave += s.back() == '+' ? 1 : -1;
        s.remove_suffix(1);
    }
    // Falls back where the chord has too few tones: the two-tone "5" chord has no index 2, so its
    // degree 5 is the fallback 7. The third follows the chord, 3 in a minor one and 5 in "sus4".
    auto tone = [&](size_t i, int fallback) { return i < c.intervals.size() ? c.intervals[i] : fallback; };
    // Degree 7 takes the fourth interval only below an octave: "maj7" gives 11 and "m6" gives 9,
    // while "add9", whose fourth interval is 14, and plain triads get 10.
    if (s == "r") semis = 0;
    else if (s == "3") semis = tone(1, 4);
    else if (s == "5") semis = tone(2, 7);
    else if (s == "7") semis = c.intervals.size() > 3 && c.intervals[3] < 12 ? c.intervals[3] : 10;
    else if (s == "8") semis = 12;
    else if (s == "9") semis = 14;
    else return false;
    semis += 12 * octave;
    return true;
}

// Gives the lowest key at or above low with this pitch class. The second modulo is needed because
// % keeps the sign in C++: for 9 and 48, -39 % 12 is -3, plus 12 is 9, so the result is 57. Values
// above 11 are folded the same way.
int placeAbove(int pitchClassValue, int low) { return low + ((pitchClassValue - low) % 12 + 12) % 12; }

// At most one of hits, notes and chordHits is filled, so the loops over the other two do nothing
// when the pattern is played. steps must stay above 0, since playing advances by it.
struct Pattern {
    uint16_t voice = 0;
    int steps = 0;  // period
    int low = 48;
    std::string hits;
    std::vector<std::string> notes;  // note tokens
    std::vector<std::string> chordHits;
};

struct Section {
    int bars = 0;
    std::vector<std::vector<Chord>> chords;  // per bar, the bar split evenly
    std::vector<std::string> play;
};

// An absent key is a success that leaves the caller's default in place, so parse spots a missing
// tempo or bars by its default of 0, which is out of range. Both bounds are allowed, and out is
// written only once the value has passed.
bool readFloat(const json& o, const char* key, float& out, std::string& error, float lo, float hi) {
    if (!o.contains(key)) return true;
    const json& v = o[key];
    float f = 0;
    if (!jsonNumber(v, f) || f < lo || f > hi) {
        error = fmt::format("\"{}\" must be a number in [{}, {}]", key, lo, hi);
        return false;
    }
    out = f;
    return true;
}

}  // namespace

bool MusicScore::parse(std::string_view text, std::string& error) {
    *this = MusicScore{};
    auto parsed = parseJson(text, "the score", error);
    if (!parsed) return false;
    const json& doc = *parsed;
    if (!doc.is_object()) {
        error = "not a JSON object";
        return false;
    }
    float tempo = 0, beatsPerBar = 4, stepsPerBeat = 4;
    if (!readFloat(doc, "tempo", tempo, error, 30, 300) || !readFloat(doc, "beatsPerBar", beatsPerBar, error, 1, 16) ||
        !readFloat(doc, "stepsPerBeat", stepsPerBeat, error, 1, 12) || !readFloat(doc, "gain", gain_, error, 0, 4))
        return false;
    if (tempo <= 0) {
        error = "no tempo";
        return false;
    }
    // The floor matches the integer cast below, so step length and steps per bar come from the
    // same whole number. At tempo 120 with 4 steps a beat, a step lasts 60 / 120 / 4 = 0.125 s and
    // a 4-beat bar has 16 steps.
    stepSeconds_ = 60.0 / tempo / std::floor(stepsPerBeat);
    const int stepsPerBar = static_cast<int>(beatsPerBar) * static_cast<int>(stepsPerBeat);
    if (doc.contains("echo")) {
        float beats = 0;
        // The feedback limit of 0.9 makes each repeat quieter than the one before it. Beats become
        // seconds below: 0.75 beats at tempo 120 are 0.375 s.
        if (!doc["echo"].is_object() || !readFloat(doc["echo"], "beats", beats, error, 0, 4) ||
            !readFloat(doc["echo"], "feedback", echoFeedback_, error, 0, 0.9f))
            return false;
        echoSeconds_ = static_cast<float>(beats * 60.0 / tempo);
    }

    std::map<std::string, uint16_t, std::less<>> voiceIndex;
    if (!doc.contains("voices") || !doc["voices"].is_object() || doc["voices"].empty()) {
        error = "no voices";
        return false;
    }
    for (auto& [name, v] : doc["voices"].items()) {
        if (!v.is_object()) {
            error = fmt::format("voice \"{}\" is not an object", name);
            return false;
        }
        SynthVoice sv;
        sv.name = name;
        static const std::map<std::string, SynthVoice::Wave, std::less<>> kWaves = {
            {"sine", SynthVoice::Wave::Sine}, {"triangle", SynthVoice::Wave::Triangle},
            {"square", SynthVoice::Wave::Square}, {"saw", SynthVoice::Wave::Saw}, {"noise", SynthVoice::Wave::Noise}};
        static const std::map<std::string, SynthVoice::Drum, std::less<>> kDrums = {
            {"kick", SynthVoice::Drum::Kick}, {"snare", SynthVoice::Drum::Snare}, {"hat", SynthVoice::Drum::Hat},
            {"openhat", SynthVoice::Drum::OpenHat}, {"crash", SynthVoice::Drum::Crash}, {"clap", SynthVoice::Drum::Clap}};
        // A drum key decides the kind of voice, and a wave beside it is not read. The string tests
        // come first because get<std::string> throws on other JSON types.
        if (v.contains("drum")) {
            auto it = v["drum"].is_string() ? kDrums.find(v["drum"].get<std::string>()) : kDrums.end();
            if (it == kDrums.end()) {
                error = fmt::format("voice \"{}\": unknown drum", name);
                return false;
            }
            sv.drum = it->second;
        } else {
            auto it = v.contains("wave") && v["wave"].is_string() ? kWaves.find(v["wave"].get<std::string>()) : kWaves.end();
            if (it == kWaves.end()) {
                error = fmt::format("voice \"{}\": unknown or missing wave", name);
                return false;
            }
            sv.wave = it->second;
        }
        if (!readFloat(v, "duty", sv.duty, error, 0.05f, 0.95f) || !readFloat(v, "detune", sv.detune, error, 0, 0.1f) ||
            !readFloat(v, "attack", sv.attack, error, 0, 10) || !readFloat(v, "decay", sv.decay, error, 0, 10) ||
            !readFloat(v, "sustain", sv.sustain, error, 0, 1) || !readFloat(v, "release", sv.release, error, 0, 10) ||
            !readFloat(v, "gain", sv.gain, error, 0, 2) || !readFloat(v, "cutoff", sv.cutoff, error, 0, 20000) ||
            !readFloat(v, "vibratoHz", sv.vibratoHz, error, 0, 20) ||
            !readFloat(v, "vibratoDepth", sv.vibratoDepth, error, 0, 0.1f) || !readFloat(v, "echo", sv.echo, error, 0, 1) ||
            !readFloat(v, "glide", sv.glide, error, 0, 1)) {
            error = fmt::format("voice \"{}\": {}", name, error);
            return false;
        }
        voiceIndex[name] = static_cast<uint16_t>(voices_.size());
        voices_.push_back(std::move(sv));
    }

    std::map<std::string, Pattern, std::less<>> patterns;
    if (doc.contains("patterns") && !doc["patterns"].is_object()) {
        error = "\"patterns\" is not an object";
        return false;
    }
    const json patternDocs = doc.value("patterns", json::object());
    // Named entries rather than structured bindings: clang 14 cannot capture those in the lambdas below.
    for (auto& entry : patternDocs.items()) {
        const std::string& name = entry.key();
        const json& p = entry.value();
        Pattern pat;
        auto fail = [&](std::string_view why) {
            error = fmt::format("pattern \"{}\": {}", name, why);
            return false;
        };
        if (!p.is_object() || !p.contains("voice") || !p["voice"].is_string()) return fail("no voice");
        auto vi = voiceIndex.find(p["voice"].get<std::string>());
        if (vi == voiceIndex.end()) return fail("unknown voice");
        pat.voice = vi->second;
        float bars = 1;
        if (!readFloat(p, "bars", bars, error, 1, 64)) return fail(error);
        pat.steps = static_cast<int>(bars) * stepsPerBar;
        if (p.contains("low")) {
            if (!p["low"].is_string() || !noteName(p["low"].get<std::string>(), pat.low)) return fail("bad low note");
        }
        if (p.contains("hits")) {
            if (!p["hits"].is_string()) return fail("hits is not text");
            for (char c : p["hits"].get<std::string>())
                if (c != ' ' && c != '|') pat.hits += c;
            if (pat.hits.empty() || pat.hits.find_first_not_of("xo.") != std::string::npos) return fail("hits are x, o or .");
            // The text sets the period and overrides bars: "x.o. x.o." is 8 steps and plays twice
            // in a 16-step bar. The empty test above keeps the period from being 0, which would
            // stop the loop over base from advancing.
            pat.steps = static_cast<int>(pat.hits.size());
        } else if (p.contains("notes") && p["notes"].is_string()) {
            pat.notes = words(p["notes"].get<std::string>());
        } else if (p.contains("chord") && p["chord"].is_string()) {
            pat.chordHits = words(p["chord"].get<std::string>());
        } else {
            return fail("needs hits, notes or chord");
        }
        patterns.emplace(name, std::move(pat));
    }

    std::map<std::string, Section, std::less<>> sections;
    if (!doc.contains("sections") || !doc["sections"].is_object()) {
        error = "no sections";
        return false;
    }
    for (auto& entry : doc["sections"].items()) {
        const std::string& name = entry.key();
        const json& s = entry.value();
        Section sec;
        auto fail = [&](std::string_view why) {
            error = fmt::format("section \"{}\": {}", name, why);
            return false;
        };
        float bars = 0;
        if (!s.is_object() || !readFloat(s, "bars", bars, error, 1, 512) || bars < 1) return fail("needs bars");
        sec.bars = static_cast<int>(bars);
        std::vector<Chord> previous{Chord{}};
        if (s.contains("chords") && !s["chords"].is_string()) return fail("chords is not text");
        for (const std::string& bar : words(s.contains("chords") ? s["chords"].get<std::string>() : "C")) {
            // Repeats the whole bar before it with its split, so after "C.G" a "-" is again half C
            // and half G.
            if (bar == "-") {
                sec.chords.push_back(previous);
                continue;
            }
            std::vector<Chord> parts;
            for (const std::string& part : split(bar, '.')) {
                Chord c;
                if (!parseChord(part, c)) return fail(fmt::format("bad chord \"{}\"", part));
                parts.push_back(c);
            }
            sec.chords.push_back(parts);
            previous = parts;
        }
        // Blank chord text gives no bars, and chordAt takes a modulo by this size, so one C major
        // bar is put in.
        if (sec.chords.empty()) sec.chords.push_back(previous);
        if (s.contains("play") && !s["play"].is_array()) return fail("play is not a list");
        const json play = s.value("play", json::array());
        for (const json& p : play) {
            if (!p.is_string() || !patterns.contains(p.get<std::string>())) return fail("plays an unknown pattern");
            sec.play.push_back(p.get<std::string>());
        }
        sections.emplace(name, std::move(sec));
    }

    if (!doc.contains("form") || !doc["form"].is_array() || doc["form"].empty()) {
        error = "no form";
        return false;
    }
    int64_t step = 0;
    bool haveHalf = false, haveEnding = false;
    for (const json& entry : doc["form"]) {
        if (!entry.is_object() || !entry.contains("section") || !entry["section"].is_string()) {
            error = "a form entry names no section";
            return false;
        }
        auto si = sections.find(entry["section"].get<std::string>());
        if (si == sections.end()) {
            error = fmt::format("the form plays an unknown section \"{}\"", entry["section"].get<std::string>());
            return false;
        }
        float repeat = 1;
        if (!readFloat(entry, "repeat", repeat, error, 1, 256)) return false;
        for (const char* flag : {"halfMatch", "ending"})
            if (entry.contains(flag) && !entry[flag].is_boolean()) {
                error = fmt::format("\"{}\" of a form entry must be true or false", flag);
                return false;
            }
        // The mark is taken before this entry's steps are added, so it is the entry's start, and
        // the first marked entry wins over later ones.
        if (entry.value("halfMatch", false) && !haveHalf) {
            haveHalf = true;
            halfMatch_ = static_cast<double>(step) * stepSeconds_;
        }
        if (entry.value("ending", false) && !haveEnding) {
            haveEnding = true;
            endingStart_ = static_cast<double>(step) * stepSeconds_;
        }
        const Section& sec = si->second;
        const int sectionSteps = sec.bars * stepsPerBar;
        // Takes a step counted from the section's start. Bars beyond the chord list start it
        // again, and integer division picks the part of the bar: with two chords in 16 steps, step
        // 7 gives 7 * 2 / 16 = 0 and step 8 gives 1; with three, the changes fall on steps 6 and
        // 11.
        auto chordAt = [&](int s) -> const Chord& {
            const auto& bar = sec.chords[static_cast<size_t>(s / stepsPerBar) % sec.chords.size()];
            size_t part = static_cast<size_t>((s % stepsPerBar) * static_cast<int>(bar.size()) / stepsPerBar);
            return bar[part];
        };
        for (int r = 0; r < static_cast<int>(repeat); ++r, step += sectionSteps) {
            for (const std::string& pname : sec.play) {
                const Pattern& pat = patterns.find(pname)->second;
                // Drops a note that starts outside the section but does not shorten one that rings
                // past its end. Times are computed from the total step count rather than summed
                // up, so rounding does not build up over a long form.
                auto emit = [&](int at, double steps, float midi, float velocity) {
                    if (at < 0 || at >= sectionSteps) return;
                    notes_.push_back({static_cast<double>(step + at) * stepSeconds_, steps * stepSeconds_, pat.voice,
                                      midi, velocity});
                };
                for (int base = 0; base < sectionSteps; base += pat.steps) {
                    for (size_t i = 0; i < pat.hits.size(); ++i)
                        if (pat.hits[i] != '.') emit(base + static_cast<int>(i), 1, 60, pat.hits[i] == 'x' ? 1.0f : 0.55f);
                    for (const std::string& tok : pat.notes) {
                        auto f = split(tok, ':');
                        double at = 0, len = 0, vel = 1;
                        if (f.size() < 3 || f.size() > 4 || !number(f[1], at) || !number(f[2], len) || len <= 0 ||
                            (f.size() == 4 && (!number(f[3], vel) || vel < 0 || vel > 2))) {
                            error = fmt::format("pattern \"{}\": bad note \"{}\"", pname, tok);
                            return false;
                        }
                        // The start is cut to a whole step, while the length may be a fraction. A
                        // token past the section's end is left here, before its pitch is looked
                        // at.
                        int a = base + static_cast<int>(at);
                        if (a >= sectionSteps) continue;
                        int midi = 0, semis = 0;
                        const Chord& c = chordAt(std::min(a, sectionSteps - 1));
                        if (noteName(f[0], midi)) {
                        } else if (degree(f[0], c, semis)) {
                            // Only the root is moved to the octave above low and the degree is
                            // counted from there: with low 48, "5" over Am is 57 + 7 = 64. A note
                            // name, tried first, ignores both the chord and low.
                            midi = placeAbove(c.root, pat.low) + semis;
                        } else {
                            error = fmt::format("pattern \"{}\": bad pitch in \"{}\"", pname, tok);
                            return false;
                        }
                        emit(a, len, static_cast<float>(midi), static_cast<float>(vel));
                    }
                    for (const std::string& tok : pat.chordHits) {
                        auto f = split(tok, ':');
                        double at = 0, len = 0, vel = 1;
                        if (f.size() < 2 || f.size() > 3 || !number(f[0], at) || !number(f[1], len) || len <= 0 ||
                            (f.size() == 3 && (!number(f[2], vel) || vel < 0 || vel > 2))) {
                            error = fmt::format("pattern \"{}\": bad chord hit \"{}\"", pname, tok);
                            return false;
                        }
                        int a = base + static_cast<int>(at);
                        if (a >= sectionSteps) continue;
                        const Chord& c = chordAt(a);
                        // Each tone is placed on its own, so the chord stays within the octave
                        // from low: Am at 48 becomes 57, 48 and 52, an inversion rather than a
                        // stack on the root.
                        for (int iv : c.intervals)
                            emit(a, len, static_cast<float>(placeAbove(c.root + iv, pat.low)), static_cast<float>(vel));
                    }
                }
            }
        }
    }
    length_ = static_cast<double>(step) * stepSeconds_;
    // The order matters: without an ending mark the ending starts at the track's end and lasts 0
    // s, and the default half-match mark is then half of that start. With an ending at 56 s the
    // default is 28 s.
    if (!haveEnding) endingStart_ = length_;
    if (!haveHalf) halfMatch_ = endingStart_ / 2;
    // Notes were added pattern by pattern, so they can be out of time order. The stable sort keeps
    // simultaneous notes in a fixed order, which matters because MusicSynth seeds a note's noise
    // from its position in this list.
    std::stable_sort(notes_.begin(), notes_.end(), [](const ScoreNote& a, const ScoreNote& b) { return a.start < b.start; });
    return true;
}

}  // namespace bw
