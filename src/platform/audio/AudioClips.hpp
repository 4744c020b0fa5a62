#pragma once
#include <string_view>

namespace bw {

class App;

// The lengths of the sound clips, from the asset table data/audio.json ({"clips": {"name": seconds, ...}}),
// and of the composed clips of data/music.json (see MusicTable).
// Logic that waits for a sound (a reload lasts as long as its sound) reads them here, so headless runs have
// them too. Loaded once per App, on first use.
class AudioClips {
public:
    // Seconds of the clip; 0 (and a warning, once per name) for a clip the table does not know.
    static float length(App& app, std::string_view clip);
    static bool has(App& app, std::string_view clip);
};

}  // namespace bw
