#pragma once

namespace CLI {
class App;
}

// `brasswick-sim music list`: every composed clip with its length, half-match mark and ending section.
// `brasswick-sim music render --clip NAME --out FILE.wav [--rate HZ]`: the clip as the client plays it.
void addMusicCommand(CLI::App& app);
