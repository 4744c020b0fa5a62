/*
 * Keeps recent log lines in memory, counts problems and echoes lines to standard error. Static
 * calls go through emit, which picks the current App's log and hands the line to the same write
 * that instance calls use. With no App, the line is printed directly and is neither kept nor
 * counted.
 */
#include "platform/engine/Log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "platform/engine/App.hpp"

#include <cstdio>

namespace bw {

Log::Log(std::string appName, bool echo, size_t capacity)
    : appName_(std::move(appName)),
      echo_(echo),
      capacity_(capacity),
      sink_(std::make_shared<spdlog::logger>(appName_, std::make_shared<spdlog::sinks::stderr_color_sink_st>())) {
    sink_->set_pattern("[%H:%M:%S.%e] [%n] [%l] %v");
}

void Log::write(LogLevel level, std::string_view text) {
    // Counted apart from the kept lines, so dropping old lines or clearing them leaves the total
    // intact.
    if (level != LogLevel::Info) ++problems_;
    if (lines_.size() >= capacity_) lines_.pop_front();
    lines_.push_back({level, std::string(text)});
    // Runs before the echo check, so a quiet log still forwards its lines.
    if (forward_) forward_(level, text);
    if (!echo_) return;
    switch (level) {
        // The text is passed as an argument, not as the format, so braces inside it print
        // literally.
        case LogLevel::Info: sink_->info("{}", text); break;
        case LogLevel::Warning: sink_->warn("{}", text); break;
        case LogLevel::Error: sink_->error("{}", text); break;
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
    // Outside any App (start-up, tools): plain standard error.
    std::fprintf(stderr, "[%s] %.*s\n", level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error",
                 static_cast<int>(text.size()), text.data());
}

}  // namespace bw
