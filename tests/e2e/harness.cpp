/*
 * Starts a program as a child process, feeds its input and gathers its output within time limits.
 * RunQuelm is the one-shot way: a single poll loop writes the given input while reading both
 * outputs, then the child's end is reported. Session keeps a child running for a dialogue: Pump
 * moves waiting bytes into the buffers out and err, and cursor marks how far the waiting and
 * line-reading calls have consumed out. Both start the child through StartOnPipes and ExecChild,
 * except that a terminal run does its own fork. The other functions trim or mask output text and
 * manage temporary directories.
 */
#include "harness.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#ifndef QUELM_BINARY
#error "QUELM_BINARY must name the quelm binary under test"
#endif
#ifndef QUELM_TEST_DATA
#error "QUELM_TEST_DATA must name the tests/data directory"
#endif

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The read loops below end on EAGAIN; on a blocking descriptor they would hang past their
// deadline.
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A terminal that passes the bytes through as written: no echo, no CR/NL mapping, no output
// processing, but still line by line (canonical) like a console.
void MakePlainTerminal(int fd)
{
    termios t;
    tcgetattr(fd, &t);
    t.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL);
    // Only in canonical mode does the terminal turn Ctrl-D into an end of input, which RunQuelm
    // relies on.
    t.c_lflag |= ICANON;
    t.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR | IXON);
    t.c_oflag &= ~tcflag_t(OPOST);
    tcsetattr(fd, TCSANOW, &t);
}

[[noreturn]] void ExecChild(const RunOptions& o, const std::string& cwd)
{
    // An ignored signal stays ignored across exec, so the child would otherwise inherit the
    // SIG_IGN set by the test process.
    signal(SIGPIPE, SIG_DFL);
    // The exits here use _exit, so the forked copy does not flush the parent's stdio buffers or
    // run its exit handlers. The caller sees 126 for a bad directory and 127 for a program that
    // could not be started.
    if (chdir(cwd.c_str()) != 0)
        _exit(126);
    if (o.addressSpaceLimitMB > 0) {
        rlimit limit;
        // The shift turns megabytes into bytes: 256 becomes 268435456.
        limit.rlim_cur = limit.rlim_max = rlim_t(o.addressSpaceLimitMB) << 20;
        setrlimit(RLIMIT_AS, &limit);
    }
    std::string binary = o.binary.empty() ? QuelmBinary() : o.binary;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& a : o.args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // putenv keeps the pointer itself; the strings in o live until exec replaces the process. Only
    // the child's environment changes.
    for (const std::string& e : o.env)
        putenv(const_cast<char*>(e.c_str()));
    execvp(binary.c_str(), argv.data());
    _exit(127);
}

// Starts the program on three fresh pipes, in a process group of its own; the parent's ends are
// returned (its input, its output, its errors). -1 when the pipes cannot be made.
pid_t StartOnPipes(const RunOptions& o, const std::string& cwd, int& inFd, int& outFd, int& errFd)
{
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        // Parent and child both set the group, so it exists whichever runs first and a later
        // kill(-pid) finds it.
        setpgid(0, 0);
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // The child must drop its copy of the input pipe's write end, or it would never see the
        // end of its own input.
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        ExecChild(o, cwd);
    }
    setpgid(pid, pid);
    // With the parent's copies of the child's ends closed, a read returns 0 once the last writer
    // on the other side is gone.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    inFd = inPipe[1];
    outFd = outPipe[0];
    errFd = errPipe[0];
    return pid;
}

}  // namespace

std::string QuelmBinary()
{
    const char* env = getenv("QUELM_BINARY");
    // A variable that is set but empty counts as unset.
    return env != nullptr && *env != '\0' ? env : QUELM_BINARY;
}

std::string TestData(const std::string& relative) { return std::string(QUELM_TEST_DATA) + "/" + relative; }

bool WindowsProgram()
{
    const char* env = getenv("QUELM_WINDOWS_PROGRAM");
    return env != nullptr && *env != '\0';
}

RunResult RunQuelm(const RunOptions& o)
{
    // A child that stops reading must not end the test process.
    signal(SIGPIPE, SIG_IGN);

    // Declared outside the block so that the directory lasts until the function returns, after the
    // child has been waited for.
    std::unique_ptr<TempDir> scratch;
    std::string cwd = o.cwd;
    if (cwd.empty()) {
        scratch = std::make_unique<TempDir>();
        cwd = scratch->Path();
    }

    int inFd = -1, outFd = -1, errFd = -1;
    pid_t pid;
    if (o.terminal) {
        int errPipe[2];
        if (pipe(errPipe) != 0)
            return {};
        int master, slave;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            return {};
        MakePlainTerminal(slave);
        pid = fork();
        if (pid == 0) {
            // A process can take a controlling terminal only as a session leader without one, so
            // setsid must come before TIOCSCTTY.
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(errPipe[1], 2);
            close(master);
            close(slave);
            close(errPipe[0]);
            close(errPipe[1]);
            ExecChild(o, cwd);
        }
        close(slave);
        close(errPipe[1]);
        // One descriptor serves both directions here, so it must be closed only once and not while
        // output is still wanted.
        inFd = outFd = master;
        errFd = errPipe[0];
    } else {
        pid = StartOnPipes(o, cwd, inFd, outFd, errFd);
        if (pid < 0)
            return {};
    }

    std::string input = o.input;
    if (o.terminal && o.closeInput) {
        // Ctrl-D ends a pending partial line; a second one at a line start is the end of input.
        if (!input.empty() && input.back() != '\n')
            input += '\x04';
        input += '\x04';
    }

    RunResult r;
    SetNonBlocking(inFd);
    SetNonBlocking(outFd);
    SetNonBlocking(errFd);
    size_t written = 0;
    bool writing = true, outOpen = true, errOpen = true, reaped = false;
    int status = 0;
    auto deadline = Clock::now() + std::chrono::milliseconds(o.timeoutMs);
    // Ends the writing phase. On a pipe, closing the descriptor is what tells the child its input
    // has ended; a terminal got Ctrl-D in the text instead. The flag makes a repeated call
    // harmless, as a second close could hit a reused descriptor number.
    auto stopWriting = [&] {
        if (!writing)
            return;
        writing = false;
        if (!o.terminal && o.closeInput)
            close(inFd);
    };
    if (input.empty())
        stopWriting();

    // Exit alone does not end the loop: output may still be in the pipes, and a grandchild holding
    // them open keeps it going until the deadline.
    while (outOpen || errOpen || !reaped) {
        if (Clock::now() > deadline) {
            r.timedOut = true;
            // On pipes the negative pid reaches the child's whole process group, including what it
            // started itself.
            kill(o.terminal ? pid : -pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            reaped = true;
            break;
        }
        pollfd fds[3];
        int n = 0;
        // The terminal's single descriptor gets one entry that asks for both directions.
        if (outOpen)
            fds[n++] = {outFd, short(POLLIN | (writing && o.terminal ? POLLOUT : 0)), 0};
        if (errOpen)
            fds[n++] = {errFd, POLLIN, 0};
        if (writing && !o.terminal)
            fds[n++] = {inFd, POLLOUT, 0};
        // With every output closed only the exit is awaited: look again each millisecond.
        poll(n > 0 ? fds : nullptr, nfds_t(n), n > 0 ? 10 : 1);

        char buf[65536];
        if (outOpen) {
            // The poll results are not looked at: each open descriptor is simply tried, and EAGAIN
            // means nothing was there.
            ssize_t got = read(outFd, buf, sizeof buf);
            if (got > 0)
                r.out.append(buf, size_t(got));
            else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                outOpen = false;  // a terminal reports EIO once the child has closed its side
        }
        if (errOpen) {
            ssize_t got = read(errFd, buf, sizeof buf);
            if (got > 0)
                r.err.append(buf, size_t(got));
            else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                errOpen = false;
        }
        // Writing takes turns with reading. If all input were written first, a child blocked on a
        // full output pipe would stop reading and both sides would wait for each other.
        if (writing) {
            ssize_t put = write(inFd, input.data() + written, input.size() - written);
            if (put > 0)
                written += size_t(put);
            else if (put < 0 && errno != EAGAIN && errno != EINTR)
                stopWriting();  // the child is gone or closed its input
            if (written == input.size())
                stopWriting();
        }
        if (!reaped && waitpid(pid, &status, WNOHANG) == pid)
            reaped = true;
    }

    // Here the input is still open in three cases: the deadline cut the writing short, the caller
    // wanted it left open, or it is the terminal, whose one descriptor also served as outFd.
    if (writing || !o.closeInput || o.terminal)
        close(inFd);
    if (!o.terminal)
        close(outFd);
    close(errFd);

    // A child ended by a signal keeps exitCode at -1, the default.
    if (WIFEXITED(status))
        r.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    return r;
}

Session::Session(const std::vector<std::string>& args, const std::string& binary)
{
    signal(SIGPIPE, SIG_IGN);
    RunOptions o;
    o.args = args;
    o.binary = binary;
    pid = StartOnPipes(o, dir.Path(), inFd, outFd, errFd);
    if (pid < 0)
        abort();
    // The input descriptor stays blocking, so Send can wait for room in the pipe.
    SetNonBlocking(outFd);
    SetNonBlocking(errFd);
}

Session::~Session()
{
    // Once reaped, the pid may belong to another process, so it must not be signalled. The member
    // dir is removed after this body, when the program is already dead.
    if (!exited) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    for (int fd : {inFd, outFd, errFd})
        if (fd >= 0)
            close(fd);
}

void Session::Send(const std::string& text)
{
    size_t written = 0;
    while (inFd >= 0 && written < text.size()) {
        ssize_t put = write(inFd, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;  // the program has gone
        written += size_t(put);
    }
}

bool Session::Pump(int timeoutMs)
{
    pollfd fds[2];
    int n = 0;
    if (outFd >= 0)
        fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0)
        fds[n++] = {errFd, POLLIN, 0};
    if (n == 0)
        return false;
    poll(fds, nfds_t(n), timeoutMs);
    char buf[65536];
    // Both outputs are drained whichever one woke the poll. A descriptor at its end is closed and
    // set to -1, which later calls and the destructor skip.
    for (int* fd : {&outFd, &errFd}) {
        if (*fd < 0)
            continue;
        for (;;) {
            ssize_t got = read(*fd, buf, sizeof buf);
            if (got > 0) {
                (fd == &outFd ? out : err).append(buf, size_t(got));
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                close(*fd);
                *fd = -1;
            }
            break;
        }
    }
    return outFd >= 0 || errFd >= 0;
}

bool Session::WaitFor(const std::string& text, int timeoutMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t at = out.find(text, cursor);
        if (at != std::string::npos) {
            // The match is consumed. With "readyok\nreadyok\n" a first wait for "readyok" leaves
            // cursor at 7, and a second one finds the text at 8. On failure cursor stays, so the
            // unread text is still there for ReadLine or Rest.
            cursor = at + text.size();
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        // Pump may return early for standard error alone, hence the repeated short waits. If the
        // last bytes held the text, the next round picks it up.
        if (!Pump(int(left < 50 ? left : 50)) && out.find(text, cursor) == std::string::npos)
            return false;  // both outputs closed: nothing more will come
    }
}

std::optional<std::string> Session::ReadLine(int timeoutMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t end = out.find('\n', cursor);
        if (end != std::string::npos) {
            std::string line = out.substr(cursor, end - cursor);
            cursor = end + 1;
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Pumped once even when no time is left, so a timeout of 0 still picks up a line that is
        // already waiting.
        const bool open = Pump(int(left <= 0 ? 0 : left < 50 ? left : 50));
        if (out.find('\n', cursor) != std::string::npos)
            continue;
        // A last line without a line end is handed out only when both outputs have closed, since
        // until then more of it could come.
        if (!open && cursor < out.size()) {
            std::string rest = out.substr(cursor);
            cursor = out.size();
            return rest;
        }
        if (!open || left <= 0)
            return std::nullopt;
    }
}

std::optional<std::string> Session::WaitForLine(const std::string& prefix, int timeoutMs, std::string* seen)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // One deadline covers all the lines together. After it has passed, ReadLine is called with
        // 0, so lines already received are still searched.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        std::optional<std::string> line = ReadLine(int(left < 0 ? 0 : left));
        if (!line)
            return std::nullopt;
        if (seen != nullptr)
            *seen += *line + "\n";
        if (line->rfind(prefix, 0) == 0)
            return line;
    }
}

const std::string& Session::Errors()
{
    // The returned reference is to the session's own buffer, which later calls extend.
    Pump(0);
    return err;
}

const std::string& Session::Output()
{
    Pump(0);
    return out;
}

std::string Session::Rest()
{
    Pump(0);
    // Leaves cursor alone, so the same text can still be read or waited for.
    return out.substr(cursor);
}

void Session::CloseInput()
{
    if (inFd >= 0)
        close(inFd);
    // The -1 turns later Send calls into no-ops and keeps the destructor from closing the number
    // again.
    inFd = -1;
}

void Session::Signal(int sig) { kill(pid, sig); }

RunResult Session::Wait(int timeoutMs)
{
    RunResult r;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!exited) {
        // Reading goes on during the wait, as a program blocked on a full pipe could not exit. The
        // input is not closed here; a program that runs until end of input needs CloseInput first.
        Pump(10);
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        if (Clock::now() > deadline) {
            r.timedOut = true;
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            exited = true;
        }
    }
    // What is still in the pipes; a left-over child holding them open does not keep the test waiting.
    auto drain = Clock::now() + std::chrono::milliseconds(1000);
    while (Clock::now() < drain && Pump(10)) {}
    // The whole output since the start, whatever cursor has consumed.
    r.out = out;
    r.err = err;
    if (WIFEXITED(status))
        r.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    return r;
}

RunResult RunPipe(const std::string& input, const std::vector<std::string>& args)
{
    RunOptions o;
    o.input = input;
    o.args = args;
    return RunQuelm(o);
}

RunResult RunPty(const std::string& input, const std::vector<std::string>& args)
{
    RunOptions o;
    o.input = input;
    o.args = args;
    o.terminal = true;
    return RunQuelm(o);
}

std::string AfterStartup(const std::string& out)
{
    // For "seed = 42\n\nabc" the result is "abc". Text without a seed line comes back whole, and a
    // seed line not yet ended gives an empty result.
    size_t seed = out.find("seed = ");
    if (seed == std::string::npos)
        return out;
    size_t end = out.find('\n', seed);
    if (end == std::string::npos)
        return "";
    end++;
    if (end < out.size() && out[end] == '\n')
        end++;
    // A console's start-up ends with a hint for newcomers.
    if (out.compare(end, CONSOLE_HINT.size(), CONSOLE_HINT) == 0)
        end += CONSOLE_HINT.size();
    return out.substr(end);
}

std::string MaskSeed(const std::string& out)
{
    std::string masked;
    size_t from = 0;
    for (size_t at; (at = out.find("seed = ", from)) != std::string::npos;) {
        // Skips the 7 characters of "seed = ", then an optional minus sign and the digits: "seed =
        // -15 x" becomes "seed = N x".
        size_t end = at + 7;
        if (end < out.size() && out[end] == '-')
            end++;
        while (end < out.size() && out[end] >= '0' && out[end] <= '9')
            end++;
        masked.append(out, from, at - from).append("seed = N");
        from = end;
    }
    return masked.append(out, from);
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quelm-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        abort();
    path = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string TempDir::Read(const std::string& name) const
{
    std::ifstream in(File(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TempDir::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

void TempDir::Write(const std::string& name, const std::string& text) const
{
    std::ofstream out(File(name), std::ios::binary);
    out << text;
}
