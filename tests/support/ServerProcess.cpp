/*
 * Starts a program as a child with its output going to a file, and builds the test server on top
 * of that. Waiting for a text means reading the file again until it appears, which is how
 * ServerProcess learns that the server is listening and on which port.
 */
#include "ServerProcess.hpp"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bw::test {

ChildProcess::ChildProcess(std::string program, std::vector<std::string> args, std::string outputFile)
    : file_(std::move(outputFile)) {
    // Built before the fork, so the child only redirects its output and calls execv. The pointers
    // refer to program and args, which outlive the call, and execv needs the closing null.
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_ = fork();
    if (pid_ == 0) {
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (fd >= 0) ::close(fd);
}

ChildProcess::~ChildProcess() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        wait(5);
    }
}

bool ChildProcess::running() {
    if (pid_ <= 0 || reaped_) return false;
    pid_t r = waitpid(pid_, &status_, WNOHANG);
    // A reaped child's id can be reused by the system, so from here on nothing is signalled or
    // waited for again.
    if (r == pid_) reaped_ = true;
    return !reaped_;
}

void ChildProcess::signal(int sig) {
    if (running()) ::kill(pid_, sig);
}

int ChildProcess::wait(double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (running() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // -1 stands both for a child still running at the deadline and for one ended by a signal.
    if (!reaped_) return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

std::string ChildProcess::output() const {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool ChildProcess::waitFor(const std::string& fragment, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        if (output().find(fragment) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < until);
    // One more look, for text written during the last sleep.
    return output().find(fragment) != std::string::npos;
}

std::string ServerProcess::binary(const std::string& relative) { return std::string(BW_TEST_BINARY_DIR) + "/" + relative; }

ServerProcess::ServerProcess(std::vector<std::string> extraArgs, uint16_t port) {
    std::vector<std::string> args{"--bind", "127.0.0.1", "--port", std::to_string(port)};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    static_assert(sizeof(pid_t) <= sizeof(long));
    std::string out = std::filesystem::temp_directory_path().string() + "/bw-server-" + std::to_string(::getpid()) + "-" +
                      std::to_string(reinterpret_cast<uintptr_t>(this) % 100000) + ".log";
    proc_ = std::make_unique<ChildProcess>(binary("apps/server/brasswick-server"), args, out);
    // On a timeout port_ is left as it was.
    if (!proc_->waitFor("Listening on", 30)) return;
    std::smatch m;
    std::string text = proc_->output();
    if (std::regex_search(text, m, std::regex(R"(Listening on 127\.0\.0\.1:(\d+))"))) port_ = static_cast<uint16_t>(std::stoi(m[1]));
}

}  // namespace bw::test
