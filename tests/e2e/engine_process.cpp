/*
 * Starts a program on three pipes in a process group and scratch directory of its own, then talks
 * to it line by line. ReadLine moves what both output pipes hold into two buffers, pending and
 * errors, and hands out lines from the first; WaitFor and Wait are built on it. Whichever of Wait
 * and Running sees the exit first reaps the child and keeps its status, which tells the destructor
 * whether a process is left to kill.
 */
#include "engine_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait forever".
int MillisecondsLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

}  // namespace

EngineProcess::EngineProcess(const std::vector<std::string>& args, const std::string& binary)
{
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
        return;
    std::string program = binary.empty() ? QuelmBinary() : binary;
    pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        setpgid(0, 0);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // The originals must go after dup2: a child still holding in[1] would keep its own input
        // open and never see its end.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        if (chdir(dir.Path().c_str()) != 0)
            _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // A bare name is looked up on PATH. A relative path with a slash is resolved after the
        // chdir, so against the scratch directory.
        if (program.find('/') == std::string::npos)
            execvp(program.c_str(), argv.data());
        else
            execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    inFd = in[1];
    outFd = out[0];
    errFd = err[0];
    // ReadLine and Errors read without knowing that data is there; an empty pipe must answer
    // EAGAIN instead of blocking.
    fcntl(outFd, F_SETFL, fcntl(outFd, F_GETFL) | O_NONBLOCK);
    fcntl(errFd, F_SETFL, fcntl(errFd, F_GETFL) | O_NONBLOCK);
}

EngineProcess::~EngineProcess()
{
    // A reaped pid may already belong to another process, hence the check. The second kill reaches
    // a child that has not yet got to its setpgid.
    if (pid > 0 && !reaped) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    for (int fd : {inFd, outFd, errFd})
        if (fd >= 0)
            close(fd);
}

void EngineProcess::Send(const std::string& text)
{
    size_t done = 0;
    while (inFd >= 0 && done < text.size()) {
        ssize_t n = write(inFd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

void EngineProcess::CloseInput()
{
    if (inFd >= 0)
        close(inFd);
    inFd = -1;
}

std::optional<std::string> EngineProcess::ReadLine(int timeoutMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Buffered lines come first, so they are returned even with a timeout of 0 or after the
        // output has closed.
        size_t end = pending.find('\n');
        if (end != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return line;
        }
        if (outFd < 0)
            return std::nullopt;
        pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        int left = MillisecondsLeft(deadline);
        if (poll(fds, errFd >= 0 ? 2 : 1, left) == 0 && left == 0)
            return std::nullopt;
        char buf[65536];
        if (errFd >= 0) {
            ssize_t e = read(errFd, buf, sizeof buf);
            if (e > 0)
                errors.append(buf, size_t(e));
        }
        ssize_t n = read(outFd, buf, sizeof buf);
        if (n > 0) {
            pending.append(buf, size_t(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            close(outFd);
            outFd = -1;
            // The output ended without a line end: the remainder counts as the last line.
            if (!pending.empty()) {
                std::string rest = pending;
                pending.clear();
                return rest;
            }
        }
        // A partial line stays in pending for the next call.
        if (MillisecondsLeft(deadline) == 0 && pending.find('\n') == std::string::npos)
            return std::nullopt;
    }
}

std::optional<std::string> EngineProcess::WaitFor(const std::string& prefix, int timeoutMs, std::string* seen)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::optional<std::string> line = ReadLine(MillisecondsLeft(deadline));
        if (!line)
            return std::nullopt;
        if (seen != nullptr)
            *seen += *line + "\n";
        if (line->rfind(prefix, 0) == 0)
            return line;
    }
}

// Lines read while waiting are dropped, so read the ones that matter before calling this. The
// status is kept, and a second call returns it again.
int EngineProcess::Wait(int timeoutMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!reaped) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            reaped = true;
            break;
        }
        if (MillisecondsLeft(deadline) == 0)
            return -1;
        // Keep the pipes drained so that a chatty engine cannot block on a full pipe.
        ReadLine(5);
    }
    Errors();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string EngineProcess::Errors()
{
    char buf[65536];
    ssize_t n;
    while (errFd >= 0 && (n = read(errFd, buf, sizeof buf)) > 0)
        errors.append(buf, size_t(n));
    return errors;
}

bool EngineProcess::Running()
{
    // With WNOHANG, waitpid returns 0 while the child still runs.
    if (!reaped && waitpid(pid, &status, WNOHANG) == pid)
        reaped = true;
    return !reaped;
}
