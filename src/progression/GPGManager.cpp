/*
 * Records achievement grants and leaderboard scores in a state object held by the App, and logs
 * what it records. The reporting calls work on the current App and do nothing when there is none,
 * while the queries are handed the App to look in.
 */
#include "progression/GPGManager.hpp"

#include <algorithm>

#include "platform/engine/App.hpp"

namespace bw {

namespace {
struct GPGState {
    std::vector<std::string> grants;
    std::vector<std::pair<std::string, int64_t>> scores;
};
}  // namespace

void GPGManager::GetTheAchiv(std::string_view ID) {
    App* app = App::currentOrNull();
    if (!app) return;
    auto& g = app->state<GPGState>().grants;
    // A repeated grant stops here, before both the list and the log.
    if (std::find(g.begin(), g.end(), ID) != g.end()) return;
    g.emplace_back(ID);
    app->log().write(LogLevel::Info, fmt::format("Achievement granted: {}", ID));
}

void GPGManager::UpdateScoreLeaderboard(std::string_view ID, int64_t score) {
    App* app = App::currentOrNull();
    if (!app) return;
    auto& s = app->state<GPGState>().scores;
    auto it = std::find_if(s.begin(), s.end(), [&](const auto& e) { return e.first == ID; });
    if (it == s.end()) s.emplace_back(ID, score);
    else it->second = score;
    app->log().write(LogLevel::Info, fmt::format("Leaderboard {}: {}", ID, score));
}

std::optional<int64_t> GPGManager::lastScore(App& app, std::string_view ID) {
    const auto& s = app.state<GPGState>().scores;
    auto it = std::find_if(s.begin(), s.end(), [&](const auto& e) { return e.first == ID; });
    // Nothing, rather than 0, tells a board never reported to from a reported zero.
    if (it == s.end()) return std::nullopt;
    return it->second;
}

const std::vector<std::string>& GPGManager::grants(App& app) { return app.state<GPGState>().grants; }

bool GPGManager::granted(App& app, std::string_view ID) {
    const auto& g = grants(app);
    return std::find(g.begin(), g.end(), ID) != g.end();
}

}  // namespace bw
