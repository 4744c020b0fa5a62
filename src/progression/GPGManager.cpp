#include "progression/GPGManager.hpp"

#include <algorithm>

#include "platform/engine/App.hpp"

namespace bw {

namespace {
struct GPGState {
    std::vector<std::string> grants;
};
}  // namespace

void GPGManager::GetTheAchiv(std::string_view ID) {
    App* app = App::currentOrNull();
    if (!app) return;
    auto& g = app->state<GPGState>().grants;
    if (std::find(g.begin(), g.end(), ID) != g.end()) return;
    g.emplace_back(ID);
    app->log().write(LogLevel::Info, fmt::format("Achievement granted: {}", ID));
}

const std::vector<std::string>& GPGManager::grants(App& app) { return app.state<GPGState>().grants; }

bool GPGManager::granted(App& app, std::string_view ID) {
    const auto& g = grants(app);
    return std::find(g.begin(), g.end(), ID) != g.end();
}

}  // namespace bw
