#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace spdlog {
class logger;
}

namespace bw {

enum class LogLevel : uint8_t { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// The one log facility: an App's log, or a log of its own (the room service, which runs outside any App).
// Lines are kept (the newest `capacity`) so tests can assert them, and echoed to stderr through spdlog unless
// quiet. The static calls write to the current App's log; the instance calls to this one.
class Log {
public:
    using Level = LogLevel;
    using Line = LogLine;

    explicit Log(std::string appName, bool echo = true, size_t capacity = 20000);

    void write(LogLevel level, std::string_view text);
    template <class... A>
    void info(fmt::format_string<A...> f, A&&... a) { write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...)); }
    template <class... A>
    void warning(fmt::format_string<A...> f, A&&... a) {
        write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    void error(fmt::format_string<A...> f, A&&... a) { write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...)); }
    // Also hands every line to `forward` (the offline room writes into its App's log).
    void setSink(std::function<void(LogLevel, std::string_view)> forward) { forward_ = std::move(forward); }
    const std::deque<LogLine>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;
    size_t count(std::string_view fragment) const;
    void clear() { lines_.clear(); }
    // Warnings and errors written since the start (not only the kept lines): the server's health line counts them.
    uint64_t problemCount() const { return problems_; }
    void setEcho(bool echo) { echo_ = echo; }

    static void Info(std::string_view text) { emit(LogLevel::Info, text); }
    static void Warning(std::string_view text) { emit(LogLevel::Warning, text); }
    static void Error(std::string_view text) { emit(LogLevel::Error, text); }
    template <class A, class... R>
    static void Info(fmt::format_string<A, R...> f, A&& a, R&&... r) {
        emit(LogLevel::Info, fmt::format(f, std::forward<A>(a), std::forward<R>(r)...));
    }
    template <class A, class... R>
    static void Warning(fmt::format_string<A, R...> f, A&& a, R&&... r) {
        emit(LogLevel::Warning, fmt::format(f, std::forward<A>(a), std::forward<R>(r)...));
    }
    template <class A, class... R>
    static void Error(fmt::format_string<A, R...> f, A&& a, R&&... r) {
        emit(LogLevel::Error, fmt::format(f, std::forward<A>(a), std::forward<R>(r)...));
    }

private:
    static void emit(LogLevel level, std::string_view text);
    std::string appName_;
    bool echo_;
    size_t capacity_;
    std::deque<LogLine> lines_;
    uint64_t problems_ = 0;
    std::shared_ptr<spdlog::logger> sink_;  // stderr: standard output carries traces
    std::function<void(LogLevel, std::string_view)> forward_;
};

}  // namespace bw
