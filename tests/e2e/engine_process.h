#pragma once
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "harness.h"

// An engine kept running through pipes, for conversations: write lines, read its answers as they
// come, each read bounded in time. The destructor kills what is still running, so a failing test
// leaves no process behind.
class EngineProcess {
public:
    explicit EngineProcess(const std::vector<std::string>& args = {}, const std::string& binary = "");
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    void Send(const std::string& text);
    void CloseInput();
    // The next line of standard output without its line end; nothing at the timeout or at the end.
    std::optional<std::string> ReadLine(int timeoutMs);
    // Reads lines until one begins with prefix and returns it; every line read is added to seen.
    std::optional<std::string> WaitFor(const std::string& prefix, int timeoutMs, std::string* seen = nullptr);
    // Waits for the exit: its status, or -1 when it ended by a signal or did not end in time.
    int Wait(int timeoutMs);
    // Whatever standard error received.
    std::string Errors();
    pid_t Pid() const { return pid; }
    bool Running();

private:
    TempDir dir;
    pid_t pid = -1;
    int inFd = -1, outFd = -1, errFd = -1;
    std::string pending, errors;
    bool reaped = false;
    int status = 0;
};
