/*
 * Keeps the newest lines in memory, passes each new one to the sink if there is one, and repeats
 * it through spdlog when echo is on.
 */
#include "platform/net/NetLog.hpp"

#include <spdlog/spdlog.h>

namespace bw {

void NetLog::write(Level level, std::string_view text) {
    // At a capacity of 3, the fourth line pushes out the first.
    if (lines_.size() >= capacity_) lines_.pop_front();
    lines_.push_back({level, std::string(text)});
    if (sink_) sink_(level, text);
    if (!echo_) return;
    switch (level) {
        case Level::Info: spdlog::info("[{}] {}", name_, text); break;
        case Level::Warning: spdlog::warn("[{}] {}", name_, text); break;
        case Level::Error: spdlog::error("[{}] {}", name_, text); break;
    }
}

bool NetLog::contains(std::string_view fragment) const {
    for (auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

// Counts lines, not occurrences, among those still held.
size_t NetLog::count(std::string_view fragment) const {
    size_t n = 0;
    for (auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

}  // namespace bw
