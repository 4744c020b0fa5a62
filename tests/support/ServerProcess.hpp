#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bw::test {

// A program run as a child process with its output in a file; killed (SIGKILL) if still running when destroyed.
class ChildProcess {
public:
    ChildProcess(std::string program, std::vector<std::string> args, std::string outputFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running();
    void signal(int sig);
    // Waits at most `seconds` for it to end; its exit code, or -1 (still running, or ended by a signal).
    int wait(double seconds);
    // Everything it wrote so far (stdout and stderr).
    std::string output() const;
    // Waits at most `seconds` for `fragment` to appear in its output.
    bool waitFor(const std::string& fragment, double seconds);
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string file_;
    bool reaped_ = false;
    int status_ = 0;
};

// brasswick-server from this build on 127.0.0.1, on a port of its choosing; ready once listening.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> extraArgs = {}, uint16_t port = 0);
    bool ready() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    ChildProcess& process() { return *proc_; }

    static std::string binary(const std::string& relative);  // a program of this build

private:
    std::unique_ptr<ChildProcess> proc_;
    uint16_t port_ = 0;
};

}  // namespace bw::test
