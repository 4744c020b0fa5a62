#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace bw {

class App;
class MusicScore;

// The composed clips (music and the synthesised interface sounds), from the asset table data/music.json:
// {"scores": {"clip": "music/file.json", ...}, "game": [...], "gameOver": ..., "tutorIntro": ...,
// "tutorMain": ..., "tutorOutro": ...}. Scores are read on first use, once per App; a broken score is
// logged and reads as absent, so its clip is silent and 0 s long rather than wrong.
class MusicTable {
public:
    struct Roles {
        std::vector<std::string> game;  // the game tracks, in play order
        std::string gameOver, tutorIntro, tutorMain, tutorOutro;
    };
    static const MusicScore* score(App& app, std::string_view clip);
    static bool has(App& app, std::string_view clip);
    static const Roles& roles(App& app);
    // Every clip the table names, in name order.
    static std::vector<std::string> names(App& app);
};

}  // namespace bw
