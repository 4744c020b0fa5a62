#include "core/Extensions.hpp"

#include <charconv>
#include <chrono>

#include "platform/engine/App.hpp"

namespace bw {

namespace {
struct ExtensionsState {
    bool created = false;
    Random rng;
};
}  // namespace

int Extensions::ToInt(std::string_view value, int errVal) {
    if (value.empty()) return errVal;
    std::string_view s = value;
    // Leading '+' is accepted like the platform parser does; whitespace around the number is too.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    const bool plus = !s.empty() && s.front() == '+';
    if (plus) s.remove_prefix(1);
    // One sign at most: from_chars would take the '-' of "+-5".
    if (s.empty() || (plus && s.front() == '-')) return errVal;
    int32_t out = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec != std::errc() || ptr != s.data() + s.size()) return errVal;
    return out;
}

Random& Extensions::rng() {
    App& app = App::current();
    auto& st = app.state<ExtensionsState>();
    if (!st.created) {
        st.created = true;
        // A headless App with a seed shuffles reproducibly; otherwise the seed is the clock, as on devices.
        uint32_t seed = app.config().seeded
                            ? app.config().seed * 2654435761u + 0x9E3779B9u
                            : static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
        st.rng.InitState(seed);
    }
    return st.rng;
}

}  // namespace bw
