/*
 * Answers how long a sound clip is and whether it exists, looking first in the clip table and then
 * among the composed scores. The table is kept in the App's state and filled by the first call
 * that needs it.
 */
#include "platform/audio/AudioClips.hpp"

#include <cmath>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/audio/MusicScore.hpp"
#include "platform/audio/MusicTable.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/JsonRead.hpp"

namespace bw {

namespace {

constexpr const char* kTableFile = "data/audio.json";

struct ClipTable {
    bool loaded = false;
    std::map<std::string, float, std::less<>> lengths;
    std::set<std::string, std::less<>> warned;
};

ClipTable& table(App& app) {
    ClipTable& t = app.state<ClipTable>();
    if (t.loaded) return t;
    // Set before reading, so a missing or broken file is reported once and not read again on each
    // call.
    t.loaded = true;
    auto path = app.assetsDir() / kTableFile;
    std::string error;
    auto read = readJsonTable(path, "clips", false, error);
    if (!read) {
        app.log().write(LogLevel::Warning, fmt::format("Audio clips: {}; every clip has length 0", error));
        return t;
    }
    nlohmann::json& doc = *read;
    for (auto& [name, value] : doc["clips"].items()) {
        float seconds = 0;
        // One bad entry is skipped and the others still load; a length of 0 is accepted.
        if (!jsonNumber(value, seconds) || seconds < 0) {
            app.log().write(LogLevel::Warning,
                            fmt::format("Audio clips: the length of \"{}\" is not a number of seconds; skipped", name));
            continue;
        }
        t.lengths[name] = seconds;
    }
    return t;
}

}  // namespace

float AudioClips::length(App& app, std::string_view clip) {
    ClipTable& t = table(app);
    if (auto it = t.lengths.find(clip); it != t.lengths.end()) return it->second;
    // Composed clips are as long as their scores.
    if (const MusicScore* s = MusicTable::score(app, clip)) return static_cast<float>(s->length());
    // emplace reports true only when the name is new to the set, which limits the warning to once
    // per name. An empty name gives 0 without a warning.
    if (!clip.empty() && t.warned.emplace(clip).second)
        app.log().write(LogLevel::Warning, fmt::format("Audio clips: no clip \"{}\"", clip));
    return 0;
}

bool AudioClips::has(App& app, std::string_view clip) {
    return table(app).lengths.contains(clip) || MusicTable::has(app, clip);
}

}  // namespace bw
