/*
 * Runs work in a forked child and kills it partway, so a test can look at what is left behind. The
 * child reports over a pipe with tellReady, and killPartway waits for that byte, then kills and
 * reaps.
 */
#include "support/KilledFork.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace bw::test {

namespace {

bool waitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    char c;
    return poll(&p, 1, timeoutMs) == 1 && read(fd, &c, 1) == 1;
}

}  // namespace

Killed killPartway(const std::function<void(int readyFd)>& work, int readyTimeoutMs, std::chrono::microseconds delay) {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe for the child";
        return {};
    }
    std::fflush(nullptr);  // nothing buffered is written twice
    pid_t pid = fork();
    if (pid == 0) {
        work(fds[1]);
        // Leaves without the exit handlers and stream buffers inherited from the parent. Work that
        // returns ends here normally, so bySignal stays false.
        _exit(0);
    }
    Killed k;
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
    } else {
        if (readyTimeoutMs > 0) k.ready = waitReadable(fds[0], readyTimeoutMs);
        usleep(static_cast<useconds_t>(delay.count()));
        kill(pid, SIGKILL);
        int status = 0;
        k.bySignal = waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    close(fds[0]);
    close(fds[1]);
    return k;
}

void tellReady(int readyFd) {
    char ready = 1;
    if (write(readyFd, &ready, 1) != 1) _exit(4);
}

}  // namespace bw::test
