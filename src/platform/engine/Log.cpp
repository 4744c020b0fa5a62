#include "platform/engine/Log.hpp"

#include <spdlog/spdlog.h>

#include "platform/engine/App.hpp"

namespace bw {

Log::Log(std::string appName, bool echo, size_t capacity)
    : appName_(std::move(appName)), echo_(echo), capacity_(capacity) {}

void Log::write(LogLevel level, std::string_view text) {
    if (lines_.size() >= capacity_) lines_.pop_front();
    lines_.push_back({level, std::string(text)});
    if (!echo_) return;
    switch (level) {
        case LogLevel::Info: spdlog::info("[{}] {}", appName_, text); break;
        case LogLevel::Warning: spdlog::warn("[{}] {}", appName_, text); break;
        case LogLevel::Error: spdlog::error("[{}] {}", appName_, text); break;
    }
}

bool Log::contains(std::string_view fragment) const {
    for (auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

size_t Log::count(std::string_view fragment) const {
    size_t n = 0;
    for (auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

void Log::emit(LogLevel level, std::string_view text) {
    if (App* app = App::currentOrNull()) {
        app->log().write(level, text);
        return;
    }
    switch (level) {
        case LogLevel::Info: spdlog::info("{}", text); break;
        case LogLevel::Warning: spdlog::warn("{}", text); break;
        case LogLevel::Error: spdlog::error("{}", text); break;
    }
}

}  // namespace bw
