#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace bw {

// The room service's own log: it runs outside any App (in the dedicated server, or beside the Apps of the
// in-process network). Keeps its newest lines so tests can read them.
class NetLog {
public:
    enum class Level : uint8_t { Info, Warning, Error };
    struct Line {
        Level level;
        std::string text;
    };

    explicit NetLog(std::string name = "room", bool echo = false, size_t capacity = 5000)
        : name_(std::move(name)), echo_(echo), capacity_(capacity) {}

    void write(Level level, std::string_view text);
    template <class... A>
    void info(fmt::format_string<A...> f, A&&... a) { write(Level::Info, fmt::format(f, std::forward<A>(a)...)); }
    template <class... A>
    void warning(fmt::format_string<A...> f, A&&... a) { write(Level::Warning, fmt::format(f, std::forward<A>(a)...)); }
    template <class... A>
    void error(fmt::format_string<A...> f, A&&... a) { write(Level::Error, fmt::format(f, std::forward<A>(a)...)); }

    const std::deque<Line>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;
    size_t count(std::string_view fragment) const;
    void clear() { lines_.clear(); }
    void setEcho(bool echo) { echo_ = echo; }
    // Also hands every line to `sink` (the offline room writes into its App's log).
    void setSink(std::function<void(Level, std::string_view)> sink) { sink_ = std::move(sink); }

private:
    std::string name_;
    bool echo_;
    size_t capacity_;
    std::deque<Line> lines_;
    std::function<void(Level, std::string_view)> sink_;
};

}  // namespace bw
