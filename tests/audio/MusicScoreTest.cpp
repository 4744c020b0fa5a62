/*
 * Checks the way from a JSON score to sound samples. A small score held in the code is parsed and
 * its length, marks and notes are compared with values worked out by hand; broken copies of it
 * must be refused with a reason. The scores of the music table are then rendered in short pieces
 * and measured. The last tests go back to the small score to show that a piece matches the whole
 * and a repeat matches the first.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/audio/AudioClips.hpp"
#include "platform/audio/MusicScore.hpp"
#include "platform/audio/MusicSynth.hpp"
#include "platform/audio/MusicTable.hpp"
#include "platform/engine/App.hpp"

namespace bw {
namespace {

// Three bars of 2 s (120 beats a minute, 4/4): the half-match mark at the second entry, the last bar the ending.
constexpr const char* kSmall = R"({
  "tempo": 120, "beatsPerBar": 4, "stepsPerBeat": 4,
  "voices": { "bass": { "wave": "saw" }, "pad": { "wave": "triangle" }, "kick": { "drum": "kick" } },
  "patterns": {
    "bass": { "voice": "bass", "low": "E1", "notes": "r:0:4 3:4:4 5:8:4 r+:12:4" },
    "pad":  { "voice": "pad", "low": "E3", "chord": "0:16" },
    "kick": { "voice": "kick", "hits": "x...o..." }
  },
  "sections": { "a": { "bars": 1, "chords": "Am", "play": ["bass", "kick"] },
                "b": { "bars": 1, "chords": "F", "play": ["pad"] } },
  "form": [ { "section": "a" }, { "section": "a", "halfMatch": true }, { "section": "b", "ending": true } ]
})";

// One step is 0.125 s (0.5 s a beat, four steps to a beat), so a bar has 16 steps and lasts 2 s.
// Three bars give 6 s, and the mark on the second form entry falls after one bar, at 2 s.
TEST(MusicScore, LengthMarksAndPitchesFollowTheForm) {
    MusicScore s;
    std::string error;
    ASSERT_TRUE(s.parse(kSmall, error)) << error;
    EXPECT_DOUBLE_EQ(s.length(), 6.0);
    EXPECT_DOUBLE_EQ(s.halfMatchTime(), 2.0);
    EXPECT_DOUBLE_EQ(s.endingLength(), 2.0);
    // Per bar of "a": four bass notes and four kicks (the kick pattern is half a bar); "b" one chord of three.
    ASSERT_EQ(s.notes().size(), 2u * 8u + 3u);
    std::vector<float> bass, pad;
    for (const ScoreNote& n : s.notes()) {
        if (n.start >= 2.0) continue;
        if (s.voices()[n.voice].name == "bass") bass.push_back(n.midi);
        if (s.voices()[n.voice].name == "kick") {
            // The pattern is 8 steps, or 1 s, and repeats: x falls at 0 and 1 s with full
            // velocity, o at 0.5 and 1.5 s with 0.55. These times are exact in binary, so
            // comparing with == works.
            EXPECT_FLOAT_EQ(n.velocity, n.start == 0 || n.start == 1.0 ? 1.0f : 0.55f);
        }
    }
    for (const ScoreNote& n : s.notes())
        if (s.voices()[n.voice].name == "pad") pad.push_back(n.midi);
    EXPECT_EQ(bass, (std::vector<float>{33, 36, 40, 45}));  // A1 C2 E2 A2 over Am from E1
    EXPECT_EQ(pad, (std::vector<float>{53, 57, 60}));       // F3 A3 C4: F folded into E3..E4
}

TEST(MusicScore, BrokenScoresAreRefusedWithTheReason) {
    struct Case {
        const char* what;
        std::string from, to;
        const char* reason;
    };
    const std::string base = kSmall;
    const Case cases[] = {
        {"unknown chord", "\"Am\"", "\"Hm\"", "bad chord"},
        {"unknown voice", "\"voice\": \"pad\"", "\"voice\": \"organ\"", "unknown voice"},
        {"unknown section", "{ \"section\": \"b\", \"ending\": true }", "{ \"section\": \"c\" }", "unknown section"},
        {"bad note", "r:0:4 3:4:4", "r:0:4 3:4", "bad note"},
        {"bad pitch", "r:0:4 3:4:4", "r:0:4 H9:4:4", "bad pitch"},
        {"bad hits", "x...o...", "x..-o...", "hits are"},
        {"tempo out of range", "\"tempo\": 120", "\"tempo\": 1000", "tempo"},
        {"unknown wave", "\"wave\": \"saw\"", "\"wave\": \"organ\"", "wave"},
        {"no form", "\"form\": [", "\"forms\": [", "no form"},
        {"a number beyond a double", "\"tempo\": 120", "\"tempo\": 1e400", "the score: malformed JSON, number overflow"},
        {"chords not text", "\"chords\": \"F\"", "\"chords\": 7", "chords is not text"},
        {"ending not a flag", "\"ending\": true", "\"ending\": 1", "\"ending\" of a form entry must be true or false"},
    };
    for (const Case& c : cases) {
        std::string text = base;
        // Only the first match is replaced, so a from text must pick out the right place in
        // kSmall. The assertion also guards replace, which throws when given npos.
        auto at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        MusicScore s;
        std::string error;
        EXPECT_FALSE(s.parse(text, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    MusicScore s;
    std::string error;
    EXPECT_FALSE(s.parse("[1, 2", error));
}

// Every composed clip is as long as its score says, sounds where it is heard and stays under full scale.
// Long clips are checked by short sections (the whole of them would take seconds to render).
TEST(MusicSynth, EveryClipOfTheTableHasItsLengthAndSounds) {
    AppConfig cfg;
    cfg.echoLog = false;
    App app(cfg);
    AppScope scope(app);
    const auto names = MusicTable::names(app);
    // The minimum counts keep an empty table from passing, since the loop below would then check
    // nothing.
    ASSERT_GE(names.size(), 7u);
    const auto& roles = MusicTable::roles(app);
    ASSERT_GE(roles.game.size(), 3u);
    for (const std::string* role : {&roles.gameOver, &roles.tutorIntro, &roles.tutorMain, &roles.tutorOutro})
        EXPECT_TRUE(MusicTable::has(app, *role)) << *role;
    constexpr int kRate = 8000;
    constexpr double kSection = 0.75;
    for (const std::string& name : names) {
        const MusicScore* s = MusicTable::score(app, name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_FLOAT_EQ(AudioClips::length(app, name), static_cast<float>(s->length())) << name;
        EXPECT_EQ(MusicSynth::sampleCount(*s, kRate), static_cast<size_t>(std::llround(s->length() * kRate))) << name;
        const bool game = std::find(roles.game.begin(), roles.game.end(), name) != roles.game.end();
        // A clip is heard from its start, from its middle if it is longer than 1.5 s, and a game
        // track also from its half-match mark and the start of its ending.
        std::vector<double> from = {0};
        if (s->length() > 2 * kSection) from.push_back(s->length() / 2);
        if (game) from.insert(from.end(), {s->halfMatchTime(), s->length() - s->endingLength()});
        for (double at : from) {
            const double to = std::min(s->length(), at + kSection);
            auto samples = MusicSynth::render(*s, kRate, at, to);
            // Both ends are rounded on their own, so pieces that meet at a time share one boundary
            // index and leave no gap or overlap.
            EXPECT_EQ(samples.size(), static_cast<size_t>(std::llround(to * kRate) - std::llround(at * kRate)))
                << name << " at " << at;
            // Sound well above the floor (an intro starts softly); a hover blip is meant to be faint.
            EXPECT_GT(MusicSynth::rms(samples), s->length() > 5 ? 0.025 : 0.015) << name << " at " << at;
            EXPECT_LT(MusicSynth::peak(samples), 0.99f) << name << " at " << at;
        }
        // Music, not a burst and then silence: notes begin in every tenth of a game track.
        if (!game) continue;
        int tenths[10] = {};
        // A note at 29 s of a 60 s track gives 4.83 and counts in tenth 4. The clamp keeps a start
        // at the very end, which would give 10, inside the array.
        for (const ScoreNote& n : s->notes())
            ++tenths[std::clamp(static_cast<int>(n.start / s->length() * 10), 0, 9)];
        for (int part = 0; part < 10; ++part) EXPECT_GT(tenths[part], 8) << name << " part " << part;
    }
    EXPECT_FALSE(app.log().contains("Music:")) << "a score of the table did not load";
}

TEST(MusicSynth, ASectionSoundsAsTheWholeRenderThere) {
    MusicScore s;
    std::string error;
    ASSERT_TRUE(s.parse(kSmall, error)) << error;
    const auto whole = MusicSynth::render(s, 8000);
    ASSERT_EQ(whole.size(), 6u * 8000u);
    // Each row holds the times asked for, then the first sample and the count expected. Times
    // outside the score are cut to it: 5.5 to 9 stops at 6 s, -1 starts at 0, and 7 to 8 gives no
    // samples. The piece from 5.5 s begins inside the pad chord held since 4 s, so earlier notes
    // must still sound in it.
    const struct {
        double from, to;
        size_t first, count;
    } cases[] = {{3.0, 4.5, 24000, 12000}, {0, 0.5, 0, 4000}, {5.5, 9, 44000, 4000}, {7, 8, 0, 0}, {-1, 0.25, 0, 2000}};
    for (auto c : cases) {
        const auto part = MusicSynth::render(s, 8000, c.from, c.to);
        ASSERT_EQ(part.size(), c.count) << c.from;
        for (size_t i = 0; i < part.size(); ++i) ASSERT_NEAR(part[i], whole[c.first + i], 1e-4) << c.from << " sample " << i;
    }
}

TEST(MusicSynth, RenderingIsRepeatable) {
    MusicScore s;
    std::string error;
    ASSERT_TRUE(s.parse(kSmall, error)) << error;
    // No tolerance here: any noise or other state used in rendering must start the same on each
    // call.
    EXPECT_EQ(MusicSynth::render(s, 8000), MusicSynth::render(s, 8000));
}

}  // namespace
}  // namespace bw
