/*
 * Adds the `music` command, which lists the composed clips as JSON lines or renders one of them to
 * a WAV file. Each subcommand builds its own App, enters an AppScope and asks MusicTable for
 * scores; rendering then passes the samples from MusicSynth to its WAV writer. The callbacks run
 * while CLI11 is still parsing and end the process with the worker's return value, so the code in
 * main after the parse never runs for them.
 */
#include "MusicCommand.hpp"

#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "platform/audio/MusicScore.hpp"
#include "platform/audio/MusicSynth.hpp"
#include "platform/audio/MusicTable.hpp"
#include "platform/engine/App.hpp"

namespace {

struct MusicArgs {
    std::string clip, out;
    int rate = 44100;
};

bw::AppConfig quietConfig() {
    bw::AppConfig c;
    c.name = "music";
    c.echoLog = true;
    return c;
}

int listClips() {
    bw::App app(quietConfig());
    bw::AppScope scope(app);
    const auto& game = bw::MusicTable::roles(app).game;
    for (const std::string& name : bw::MusicTable::names(app)) {
        const bw::MusicScore* s = bw::MusicTable::score(app, name);
        // A clip without a score still gets its own line, and the list goes on and returns 0.
        if (!s) {
            std::printf("{\"clip\":\"%s\",\"error\":\"unreadable\"}\n", name.c_str());
            continue;
        }
        // -1 stays for a clip outside the game role. Otherwise this is its index there, and the
        // last one wins for a repeated name: {a, b, a} gives a track 2.
        int track = -1;
        for (size_t i = 0; i < game.size(); ++i)
            if (game[i] == name) track = static_cast<int>(i);
        // Doubled braces are fmt's escape for literal ones. matchLength is what comes before the
        // ending: a length of 90 with an ending of 12 prints 78.000.
        std::printf("%s\n", fmt::format(R"({{"clip":"{}","track":{},"length":{:.3f},"halfMatch":{:.3f},"ending":{:.3f},"matchLength":{:.3f},"notes":{}}})",
                                        name, track, s->length(), s->halfMatchTime(), s->endingLength(),
                                        s->length() - s->endingLength(), s->notes().size())
                                .c_str());
    }
    return 0;
}

int renderClip(const MusicArgs& a) {
    bw::App app(quietConfig());
    bw::AppScope scope(app);
    const bw::MusicScore* s = bw::MusicTable::score(app, a.clip);
    if (!s) {
        std::fprintf(stderr, "brasswick-sim: no composed clip \"%s\" (see music list)\n", a.clip.c_str());
        return 1;
    }
    auto samples = bw::MusicSynth::render(*s, a.rate);
    if (!bw::MusicSynth::writeWav(a.out, samples, a.rate)) {
        std::fprintf(stderr, "brasswick-sim: %s cannot be written\n", a.out.c_str());
        return 1;
    }
    // The cast avoids integer division: 66150 samples at 44100 are 1.500 seconds, not 1.
    std::printf("%s\n", fmt::format(R"({{"clip":"{}","samples":{},"seconds":{:.3f},"rms":{:.4f},"peak":{:.4f}}})", a.clip,
                                    samples.size(), static_cast<double>(samples.size()) / a.rate,
                                    bw::MusicSynth::rms(samples), bw::MusicSynth::peak(samples))
                            .c_str());
    return 0;
}

}  // namespace

void addMusicCommand(CLI::App& app) {
    // Shared, because the options write into it and the callback reads it after this function has
    // returned.
    auto args = std::make_shared<MusicArgs>();
    CLI::App* music = app.add_subcommand("music", "the composed music and interface sounds");
    music->require_subcommand(1);
    music->add_subcommand("list", "every clip with its length, half-match mark and ending section")
        ->callback([] { std::exit(listClips()); });
    CLI::App* render = music->add_subcommand("render", "render a clip to a 16-bit mono WAV file");
    render->add_option("--clip", args->clip, "clip name")->required();
    render->add_option("--out", args->out, "WAV file to write")->required();
    render->add_option("--rate", args->rate, "samples per second")->check(CLI::Range(8000, 96000));
    render->callback([args] { std::exit(renderClip(*args)); });
}
