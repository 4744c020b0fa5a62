/*
 * Loads the table of music clips once per App and parses a clip's score the first time it is asked
 * for. Every public call goes through table(), which checks the JSON into a Table kept in the
 * App's state; score() then fills the matching Entry, and has() is score() tested for null.
 * Failures are logged once and remembered, so a broken table or score stays silent for as long as
 * the App lives.
 */
#include "platform/audio/MusicTable.hpp"

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/audio/MusicScore.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/JsonRead.hpp"

namespace bw {

namespace {

constexpr const char* kTableFile = "data/music.json";

struct Entry {
    std::string file;
    bool read = false;
    std::unique_ptr<MusicScore> score;  // null when the file is broken
};

struct Table {
    bool loaded = false;
    std::map<std::string, Entry, std::less<>> entries;
    MusicTable::Roles roles;
};

Table& table(App& app) {
    Table& t = app.state<Table>();
    if (t.loaded) return t;
    // Set before the file is read, so a missing or broken table stays empty and is neither read
    // nor logged again.
    t.loaded = true;
    auto path = app.assetsDir() / kTableFile;
    std::string error;
    auto read = readJsonTable(path, "scores", false, error);
    if (!read) {
        app.log().write(LogLevel::Warning, fmt::format("Music: {}; the game plays silent", error));
        return t;
    }
    nlohmann::json& doc = *read;
    for (auto& [name, file] : doc["scores"].items()) {
        // A value that is not a string becomes empty here and is refused below. The ".." test
        // matches anywhere, so "a..b.json" is refused too.
        std::string f = file.is_string() ? file.get<std::string>() : std::string();
        // Scores live under the assets folder; a path that climbs out of it is refused.
        if (f.empty() || f.find("..") != std::string::npos || f.front() == '/') {
            app.log().write(LogLevel::Warning, fmt::format("Music: the score of \"{}\" is not a file under assets; skipped", name));
            continue;
        }
        t.entries[name].file = f;
    }
    // A missing key leaves the role empty without a warning. A key that is present must name an
    // entry already kept, so the scores have to be filled in first.
    auto role = [&](const char* key, std::string& out) {
        if (!doc.contains(key)) return;
        if (doc[key].is_string() && t.entries.contains(doc[key].get<std::string>())) out = doc[key].get<std::string>();
        else app.log().write(LogLevel::Warning, fmt::format("Music: \"{}\" names no score of the table", key));
    };
    role("gameOver", t.roles.gameOver);
    role("tutorIntro", t.roles.tutorIntro);
    role("tutorMain", t.roles.tutorMain);
    role("tutorOutro", t.roles.tutorOutro);
    if (doc.contains("game") && doc["game"].is_array())
        for (auto& g : doc["game"]) {
            if (g.is_string() && t.entries.contains(g.get<std::string>())) t.roles.game.push_back(g.get<std::string>());
            else app.log().write(LogLevel::Warning, "Music: a game track names no score of the table; skipped");
        }
    return t;
}

}  // namespace

const MusicScore* MusicTable::score(App& app, std::string_view clip) {
    Table& t = table(app);
    auto it = t.entries.find(clip);
    if (it == t.entries.end()) return nullptr;
    Entry& e = it->second;
    if (!e.read) {
        // Marked before the attempt, so a failure is final: later calls return null without
        // touching the file again.
        e.read = true;
        std::string text, error;
        auto path = app.assetsDir() / e.file;
        auto s = std::make_unique<MusicScore>();
        if (!readRegularFile(path, text, error)) {
            app.log().write(LogLevel::Warning, fmt::format("Music: {}; \"{}\" is silent", error, clip));
        } else if (!s->parse(text, error)) {
            app.log().write(LogLevel::Warning, fmt::format("Music: {}: {}; \"{}\" is silent", path.string(), error, clip));
        } else {
            e.score = std::move(s);
        }
    }
    return e.score.get();
}

bool MusicTable::has(App& app, std::string_view clip) { return score(app, clip) != nullptr; }

const MusicTable::Roles& MusicTable::roles(App& app) { return table(app).roles; }

std::vector<std::string> MusicTable::names(App& app) {
    std::vector<std::string> out;
    for (auto& [name, e] : table(app).entries) out.push_back(name);
    return out;
}

}  // namespace bw
