#pragma once
#include <chrono>
#include <functional>

namespace bw::test {

// What a crash leaves behind: `work` runs in a forked child and is killed (SIGKILL) partway. `work(readyFd)`
// never returns; it calls tellReady(readyFd) once it has reached the part worth killing.
struct Killed {
    bool ready = false;     // it told it was ready before the kill (false when not waited for)
    bool bySignal = false;  // it died of the kill, not of its own accord
};

// Forks `work`, waits at most `readyTimeoutMs` for its ready byte (not at all when 0), lets it run `delay`
// more, then kills and reaps it.
Killed killPartway(const std::function<void(int readyFd)>& work, int readyTimeoutMs, std::chrono::microseconds delay);

// In the child: the parent starts the clock of the kill now. A parent that is gone ends the child.
void tellReady(int readyFd);

}  // namespace bw::test
